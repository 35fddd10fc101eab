#pragma once

#include "model-import/imported_model.hpp"

namespace kestrune {

/// One mesh, or a point cloud when the file has no face. Gaussian splats are points in their base colours.
Result<ImportedModel> import_ply(const std::string& path);

}  // namespace kestrune
