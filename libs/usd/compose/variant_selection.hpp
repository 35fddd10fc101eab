#pragma once

#include "usd/compose/prim_index.hpp"

namespace kestrune::usd {

/// An arc that waits for the index of its target. A target below the top level needs an index of its own first,
/// because the arcs of its ancestors count for it.
struct WaitingArc {
    const PrimIndex& index;
    /// Not in `index` yet.
    const IndexNode& node;
    /// The arc that waits for `index` in turn, or null.
    const WaitingArc* outer;
    std::size_t nesting;
};

/// The variant of `set` that holds at a node: the one already chosen for that prim, else the strongest selection in
/// the whole tree and in those that wait for it. Empty when there is none.
std::string_view select_variant(const PrimIndex& index, NodeId node, std::string_view set, const WaitingArc* waiting);

}  // namespace kestrune::usd
