#pragma once

#include "model-import/fbx/meshes.hpp"

namespace kestrune::fbx {

/// All of the summary but what the file's header and settings say. `scene` is finished.
Result<ImportSummary> summarize_fbx(const ImportedScene& scene, const FbxDocumentIndex& index, const FbxMeshes& meshes);

}  // namespace kestrune::fbx
