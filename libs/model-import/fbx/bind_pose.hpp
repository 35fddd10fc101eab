#pragma once

#include "model-import/fbx/budget.hpp"
#include "model-import/fbx/document_index.hpp"
#include "model-import/imported_scene.hpp"

namespace kestrune::fbx {

/// Gives each node that a BindPose lists its world matrix there, from the first such pose in ascending order of id.
Result<> read_fbx_bind_pose(const FbxDocumentIndex& index, std::span<ImportedNode> nodes, ExpansionBudget& budget);

}  // namespace kestrune::fbx
