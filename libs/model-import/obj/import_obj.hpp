#pragma once

#include "model-import/imported_model.hpp"

namespace kestrune {

/// A mesh and a root node for each object that has a face, with the materials of the file's libraries.
Result<ImportedModel> import_obj(const std::string& path);

}  // namespace kestrune
