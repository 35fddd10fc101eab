#pragma once

#include "model-import/fbx/meshes.hpp"

namespace kestrune::fbx {

/// The Skin deformers that bind a mesh to at least one joint, in ascending order of id, each with its parent joints
/// before their children. Gives the primitives of those meshes their skin and the four strongest joints of every
/// vertex; of two skins on one mesh the later counts.
Result<std::vector<ImportedSkin>> read_fbx_skin(const FbxDocumentIndex& index, FbxMeshes& meshes,
                                                ExpansionBudget& budget);

}  // namespace kestrune::fbx
