#pragma once

#include "loaders/load_options.hpp"
#include "scene/runtime_model.hpp"

// The last step of a loader, for a model that has its vertices, indices (all in range), draw units and materials.
// Tangents are computed only when some material has a normal map: nothing else reads them, and then a vertex that
// triangles turned both ways in the texture share becomes two. Vertices that are the same bytes become one, where the
// loader has not already let its corners share.

namespace kestrune {

/// Marks the draw units whose back cannot be seen from outside (`SubMesh::encloses_volume`). The steps below do it
/// themselves.
void find_closed_surfaces(RuntimeModel& model);

/// Whether the steps below give the model's vertices tangents.
bool makes_tangents(const RuntimeModel& model);

/// For plain or static vertices that stand in the world: fits them into the unit box if the options say so, and gives
/// them tangents and the model its bounds. Plain vertices become `TangentVertex` where tangents are needed.
void finish_static_model(RuntimeModel& model, const LoadOptions& options);

/// For skinned vertices, with the scene graphs at rest: turns joints outside their skin or the palette into 0, and
/// gives the vertices tangents and the model its bounds and matrix. That is `source_axis`, then the fit of the rest
/// pose into the unit box if the options say so.
void finish_skinned_model(RuntimeModel& model, const Mat4& source_axis, const LoadOptions& options);

}  // namespace kestrune
