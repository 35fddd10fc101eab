#pragma once

#include "loaders/load_options.hpp"
#include "loaders/static_scene.hpp"
#include "model-import/imported_model.hpp"
#include "scene/runtime_model.hpp"

namespace kestrune {

/// A plain file is drawn from its imported scene; one with skins, animations or compressed geometry from its source
/// document. A document whose clips move nodes plays them, whether or not it has a skin.
Result<RuntimeModel> load_gltf_model(ImportedModel imported, const LoadOptions& options);

/// The model as it stands before any clip plays, drawn from its source document, so that nothing of it moves. A skinned
/// document has no such pose to draw, and fails.
Result<RuntimeModel> load_gltf_at_rest(const ImportedModel& imported, const LoadOptions& options);

/// For a glTF file whose import filled its scene, the materials that the parts use, made from its document as on its
/// other roads, with the images of the scene's textures, which a thumbnail may have made smaller. Empty for any other
/// file, whose materials come from its scene.
MaterialUpload gltf_material_upload(const ImportedModel& imported);

}  // namespace kestrune
