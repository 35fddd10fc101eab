#pragma once

#include "loaders/load_options.hpp"
#include "model-import/imported_model.hpp"
#include "scene/runtime_model.hpp"

namespace kestrune {

/// A plain file is drawn from its imported scene; one with skins, animations or compressed geometry from its source
/// document. Only a document with a skin plays its animations.
Result<RuntimeModel> load_gltf_model(ImportedModel imported, const LoadOptions& options);

}  // namespace kestrune
