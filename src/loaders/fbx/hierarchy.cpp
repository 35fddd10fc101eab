#include "loaders/fbx/hierarchy.hpp"

#include <algorithm>
#include <unordered_set>

namespace kestrune::fbx {
namespace {

/// Of the skins that deform the node's meshes, in their order.
std::vector<std::size_t> joints_deforming(const ImportedNode& node, const ImportedScene& scene) {
    std::vector<std::size_t> joints;
    std::unordered_set<std::size_t> seen_skins;
    for (const auto mesh : node.meshes) {
        for (const auto& primitive : scene.meshes[mesh].primitives) {
            if (!primitive.skin || !seen_skins.insert(*primitive.skin).second) continue;
            const auto& skin = scene.skins[*primitive.skin];
            joints.insert(joints.end(), skin.joints.begin(), skin.joints.end());
        }
    }
    return joints;
}

std::optional<std::size_t> lowest_node_above(const std::vector<std::size_t>& joints, const NodeTree& tree) {
    if (joints.empty()) return std::nullopt;
    // A subtree is one run of ranks, so a node above the first and the last joint is above them all.
    const auto [first, last] =
        std::ranges::minmax(joints, {}, [&](std::size_t node) { return tree.forest.rank[node]; });
    auto node = tree.parents[first];
    while (node && !tree.forest.is_above(*node, last)) node = tree.parents[*node];
    return node;
}

std::size_t root_of(std::size_t node, const NodeTree& tree) {
    while (tree.parents[node]) node = *tree.parents[node];
    return node;
}

}  // namespace

Result<std::vector<HierarchyNode>> build_fbx_hierarchy(const ImportedScene& scene, const NodeTree& tree,
                                                       const NodeDrawUnits& draw_units) {
    ImportedScene shown{.nodes = scene.nodes};
    // A root that has taken in another stays: two that moved below each other would both vanish.
    std::unordered_set<std::size_t> hosts;
    for (const auto root : scene.root_nodes) {
        const auto holder = lowest_node_above(joints_deforming(scene.nodes[root], scene), tree);
        if (holder) hosts.insert(root_of(*holder, tree));
        (holder && !hosts.contains(root) ? shown.nodes[*holder].children : shown.root_nodes).push_back(root);
    }
    return build_runtime_hierarchy(shown, draw_units);
}

}  // namespace kestrune::fbx
