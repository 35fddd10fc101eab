#include "model-import/hierarchy.hpp"

#include <numeric>

#include "base/graph_walk.hpp"

namespace kestrune {

Result<std::vector<HierarchyNode>> build_hierarchy(std::span<const ImportedNode> nodes,
                                                   std::span<const std::size_t> roots) {
    // A walk counts its visits, but each visit here copies a name and a list of any length.
    constexpr std::size_t max_tree_bytes = std::size_t{512} << 20;

    HierarchyNode top;
    std::size_t bytes = 0;
    const auto children = [&](std::size_t node) -> const auto& { return nodes[node].children; };
    // Depth first, a parent's list grows only when nothing points into it any more.
    const auto visit = [&](WalkStep step, HierarchyNode* parent) -> std::optional<HierarchyNode*> {
        const auto& node = nodes[step.node];
        bytes += sizeof(HierarchyNode) + node.name.size() + node.meshes.size() * sizeof(std::size_t);
        if (bytes > max_tree_bytes) return std::nullopt;
        auto& shown =
            step.depth < max_hierarchy_depth ? parent->children.emplace_back(HierarchyNode{node.name}) : *parent;
        shown.meshes.insert(shown.meshes.end(), node.meshes.begin(), node.meshes.end());
        return &shown;
    };
    TRY(walk_graph(nodes.size(), roots, &top, children, visit));
    if (bytes > max_tree_bytes) return fail("the node tree is too large to show");
    return std::move(top.children);
}

std::vector<std::size_t> root_nodes_of(const ImportedScene& scene) {
    if (!scene.root_nodes.empty()) return scene.root_nodes;
    std::vector<std::size_t> every_node(scene.nodes.size());
    std::iota(every_node.begin(), every_node.end(), 0);
    return every_node;
}

Result<std::vector<HierarchyNode>> build_hierarchy(const ImportedScene& scene) {
    return build_hierarchy(scene.nodes, root_nodes_of(scene));
}

}  // namespace kestrune
