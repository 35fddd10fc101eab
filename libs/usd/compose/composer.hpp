#pragma once

#include "usd/compose/prim_index.hpp"

namespace kestrune::usd {

/// Bounds the work on one stage, since a few lines of arcs can multiply into any number of prims.
class CompositionBudget {
public:
    /// A step is about one look at a node, a layer or a list item.
    Result<> spend(std::uint64_t steps) {
        if (steps > steps_left_) return fail("the stage is too large to compose");
        steps_left_ -= steps;
        return {};
    }

    /// What something costs that takes memory: a node, a path, an opinion.
    static constexpr std::uint64_t allocation = 16;

private:
    std::uint64_t steps_left_ = 500'000'000;
};

/// Turns the index of a prim into that of its child, with every arc followed that is authored there. An arc that leads
/// nowhere or round in a circle is dropped.
Result<> compose_child(PrimIndex& index, std::string_view name, LayerCache& layers, CompositionBudget& budget);

}  // namespace kestrune::usd
