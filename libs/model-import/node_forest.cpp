/*
 * Numbers nodes by a depth-first walk from the roots down, then counts descendants by reading that
 * order backwards. The rank doubles as the mark of a node already entered.
 */
#include "model-import/node_forest.hpp"

#include "base/graph_walk.hpp"

namespace kestrune {

NodeForest build_node_forest(std::span<const std::optional<std::size_t>> parents) {
    constexpr auto unranked = static_cast<std::size_t>(-1);
    const auto count = parents.size();

    std::vector<std::vector<std::size_t>> children(count);
    std::vector<std::size_t> starts;
    for (std::size_t node = 0; node < count; ++node)
        (parents[node] ? children[*parents[node]] : starts).push_back(node);
    // Every node is a start once more, after the roots. `visit` turns away those already ranked,
    // so only nodes that no root reaches begin a walk here.
    for (std::size_t node = 0; node < count; ++node) starts.push_back(node);

    NodeForest forest;
    forest.rank.assign(count, unranked);
    forest.depth.resize(count);
    const auto visit = [&](WalkStep step, bool) -> std::optional<bool> {
        if (forest.rank[step.node] != unranked) return std::nullopt;
        // A start with a parent was reached from no root, so its chain of parents runs into a
        // cycle.
        forest.has_cycle |= step.depth == 0 && parents[step.node];
        forest.rank[step.node] = forest.order.size();
        forest.depth[step.node] = step.depth;
        forest.order.push_back(step.node);
        return true;
    };
    // No node is entered twice, so the walk stays within its budget.
    walk_graph(
        count, starts, true, [&](std::size_t node) -> const auto& { return children[node]; }, visit);

    forest.descendant_count.resize(count);
    // Backwards, a node's count is complete before it goes to the parent: a chain of three gets 2,
    // 1, 0. Skipping depth 0 keeps a cycle from feeding back into itself.
    for (auto node = forest.order.rbegin(); node != forest.order.rend(); ++node) {
        if (forest.depth[*node] > 0) forest.descendant_count[*parents[*node]] += forest.descendant_count[*node] + 1;
    }
    return forest;
}

}  // namespace kestrune
