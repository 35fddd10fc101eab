#pragma once

#include "model-import/fbx/budget.hpp"
#include "model-import/fbx/document_index.hpp"
#include "model-import/imported_scene.hpp"

namespace kestrune::fbx {

/// One clip to an AnimationStack, in ascending order of id. A channel has a key wherever one of its curves has one,
/// and the layers of a stack follow each other unblended. Malformed parts are left out; only the budget can fail it.
Result<std::vector<ImportedAnimation>> read_fbx_animation(const FbxDocumentIndex& index, ExpansionBudget& budget);

}  // namespace kestrune::fbx
