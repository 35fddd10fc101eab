#pragma once

#include "model-import/fbx/budget.hpp"
#include "model-import/fbx/document_index.hpp"
#include "model-import/imported_scene.hpp"

namespace kestrune::fbx {

/// One clip to an AnimationStack, in ascending order of id, and one channel to each property that its layers animate,
/// with the curves of every layer, to be evaluated at any time. A channel has a key wherever one of its curves has one.
/// Malformed parts are left out; only the budget can fail it.
Result<std::vector<ImportedAnimation>> read_fbx_animation(const FbxDocumentIndex& index, ExpansionBudget& budget);

}  // namespace kestrune::fbx
