#pragma once

#include "model-import/imported_model.hpp"

namespace kestrune {

/// A mesh and a root node for each object with triangles, in its own coordinates and its base material's colour.
Result<ImportedModel> import_3mf(const std::string& path);

}  // namespace kestrune
