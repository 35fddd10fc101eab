#pragma once

#include <optional>
#include <span>
#include <vector>

namespace kestrune {

/// Nodes with at most one parent each, numbered so that no question of ancestry has to walk up a chain.
struct NodeForest {
    /// Every node, depth first and parents before their children.
    std::vector<std::size_t> order;

    // One to a node.
    /// Its position in `order`.
    std::vector<std::size_t> rank;
    std::vector<std::size_t> depth;
    std::vector<std::size_t> descendant_count;

    /// Some nodes hang from no root. They were taken as roots until none was left.
    bool has_cycle = false;

    bool is_above(std::size_t ancestor, std::size_t node) const {
        return rank[node] > rank[ancestor] && rank[node] <= rank[ancestor] + descendant_count[ancestor];
    }
};

/// `parents` has an entry for each node, and names no node outside itself.
NodeForest build_node_forest(std::span<const std::optional<std::size_t>> parents);

}  // namespace kestrune
