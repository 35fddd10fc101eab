#pragma once

#include "loaders/load_options.hpp"
#include "model-import/imported_model.hpp"
#include "scene/runtime_model.hpp"

namespace kestrune {

/// A plain file is drawn from its imported scene; one with skins, animations or compressed geometry from its source
/// document. A document whose clips move nodes plays them, whether or not it has a skin.
Result<RuntimeModel> load_gltf_model(ImportedModel imported, const LoadOptions& options);

/// The model as it stands before any clip plays, drawn from its source document, so that nothing of it moves. A skinned
/// document has no such pose to draw, and fails.
Result<RuntimeModel> load_gltf_at_rest(const ImportedModel& imported, const LoadOptions& options);

}  // namespace kestrune
