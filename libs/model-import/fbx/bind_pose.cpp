/*
 * Matches the entries of bind poses to imported nodes through the index's map of model ids, and
 * stores their matrices on those nodes.
 */
#include "model-import/fbx/bind_pose.hpp"

namespace kestrune::fbx {

Result<> read_fbx_bind_pose(const FbxDocumentIndex& index, std::span<ImportedNode> nodes, ExpansionBudget& budget) {
    for (const auto* pose : index.objects_of({"Pose", "BindPose"})) {
        // Spent before the entries are searched; no other step here can fail.
        TRY(budget.spend(search_cost(*pose->record)));
        for (const auto& entry : pose->record->children) {
            if (entry.name != "PoseNode") continue;
            const auto* node_id = find_child(entry, "Node");
            const auto id = node_id ? property_as_int(*node_id, 0) : std::nullopt;
            const auto model = id ? index.model_index.find(*id) : index.model_index.end();
            if (model == index.model_index.end() || model->second >= nodes.size()) continue;
            auto& bind_matrix = nodes[model->second].bind_matrix;
            if (bind_matrix) continue;
            const auto matrix = child_matrix(entry, "Matrix");
            // A missing or non-finite matrix leaves the node unset, so a later entry or pose can
            // still fill it.
            if (matrix && is_finite(*matrix)) bind_matrix = matrix;
        }
    }
    return {};
}

}  // namespace kestrune::fbx
