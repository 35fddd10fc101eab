/*
 * Flattens the node graph into a list of visits with world matrices, each made from the parent's
 * placement that the walk hands down.
 */
#include "model-import/gltf/placement.hpp"

#include "base/graph_walk.hpp"

namespace kestrune::gltf {

Result<std::vector<Placement>> place_nodes(const Document& document) {
    // Children [0, 1, 2] are stored as [2, 1, 0]. The reversed lists are built ahead because
    // `children_of` returns references to them.
    const auto reversed = [](const std::vector<std::size_t>& list) { return std::vector(list.rbegin(), list.rend()); };
    std::vector<std::vector<std::size_t>> children;
    for (const auto& node : document.nodes) children.push_back(reversed(node.children));

    std::vector<Placement> placements;
    std::size_t primitives = 0;
    const auto visit = [&](WalkStep step, const std::optional<Placement>& parent) {
        const auto& node = document.nodes[step.node];
        // Counted per visit: a mesh of 10 primitives reached three times adds 30.
        if (node.mesh) primitives += document.meshes[*node.mesh].primitives.size();
        placements.push_back(parent ? Placement{step.node, parent->node, mat4_mul(parent->world, local_matrix(node))}
                                    : Placement{step.node, std::nullopt, local_matrix(node)});
        // The outer optional is the walk's, the inner one is empty only as the parent of a root.
        // The placement is copied, since `placements` may reallocate as it grows.
        return std::make_optional<std::optional<Placement>>(placements.back());
    };
    const auto children_of = [&](std::size_t node) -> const auto& { return children[node]; };
    TRY(walk_graph(children.size(), reversed(document.roots), std::optional<Placement>(), children_of, visit));
    if (primitives > document.nodes.size() + walk_budget) return fail("the scene draws too many primitives");
    return placements;
}

}  // namespace kestrune::gltf
