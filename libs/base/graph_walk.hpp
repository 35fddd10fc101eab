#pragma once

#include <cstddef>
#include <iterator>
#include <optional>
#include <utility>
#include <vector>

#include "base/result.hpp"

namespace kestrune {

/// Visits that one walk may make beyond one per node. Children shared a few dozen levels deep would need 2^n.
inline constexpr std::size_t walk_budget = 1'000'000;

/// Where a walk stands.
struct WalkStep {
    std::size_t node;
    /// 0 for a root.
    std::size_t depth;
};

/// Walks a file's node graph depth first, parents before children, without recursion.
///
/// `children(node)` gives a reference to, or a span of, the node's child indices. `visit(step, inherited)` gets what
/// the parent's visit returned (`at_root` for a root) and returns what the node's children inherit, or nothing to
/// leave them out. A node is visited once for every path that leads to it; an index that is out of range or names an
/// ancestor is skipped. Fails when the budget is spent.
template <class Inherited, class Roots, class Children, class Visit>
Result<> walk_graph(std::size_t node_count, const Roots& roots, const Inherited& at_root, Children&& children,
                    Visit&& visit) {
    struct Frame {
        std::size_t node;
        std::size_t next_child;
        Inherited inherited;
    };
    std::vector<Frame> path;
    std::vector<bool> on_path(node_count);
    const auto enter = [&](std::size_t node) {
        if (node >= node_count || on_path[node]) return;
        std::optional<Inherited> own =
            visit(WalkStep{node, path.size()}, path.empty() ? at_root : path.back().inherited);
        if (!own) return;
        on_path[node] = true;
        path.push_back({node, 0, *std::move(own)});
    };

    std::size_t steps = 0;
    for (const auto root : roots) {
        enter(static_cast<std::size_t>(root));
        while (!path.empty()) {
            auto& frame = path.back();
            const auto& list = children(frame.node);
            if (frame.next_child == std::size(list)) {
                on_path[frame.node] = false;
                path.pop_back();
                continue;
            }
            if (++steps > node_count + walk_budget) return fail("the node graph is too large or shares too many nodes");
            enter(static_cast<std::size_t>(list[frame.next_child++]));
        }
    }
    return {};
}

}  // namespace kestrune
