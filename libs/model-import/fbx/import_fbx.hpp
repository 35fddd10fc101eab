#pragma once

#include "model-import/import_model.hpp"

namespace kestrune {

/// Little-endian binary FBX from version 7100 on. Positions stay in their geometry's space: the nodes and
/// `parsed_coordinate_transform` place them.
Result<ImportedModel, ImportError> import_fbx(const std::string& path);

}  // namespace kestrune
