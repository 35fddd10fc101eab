#pragma once

#include "loaders/triangle_mesh.hpp"

namespace kestrune {

/// The positions of the instances that are points, where they are placed.
Result<Bulk<PointVertex>> place_points(const InstanceList& list, const LoadOptions& options);

/// Every position of the instances as a point. A point cloud keeps its size: it is not fitted into the unit box.
Result<RuntimeModel> load_point_cloud(const InstanceList& list, ImportSummary summary, const LoadOptions& options);

}  // namespace kestrune
