#pragma once

#include <unordered_map>
#include <utility>
#include <vector>

#include "usd/stage.hpp"

namespace kestrune::usd {

/// What prims take from the prims above them, worked out once for each prim. The namespace may be deep, so the prims
/// that are not known yet are collected first and then filled in from the top.
template <class Value>
class InheritedValues {
public:
    /// What the pseudo-root passes down.
    explicit InheritedValues(Value at_root) { known_.emplace(nullptr, std::move(at_root)); }

    /// `derive(prim, parent_value)` gives a prim's value from its parent's.
    template <class Derive>
    const Value& of(const Prim& prim, Derive&& derive) {
        std::vector<const Prim*> unknown;
        for (const Prim* above = &prim; !known_.contains(above); above = above->parent) unknown.push_back(above);
        for (; !unknown.empty(); unknown.pop_back()) {
            const Prim& next = *unknown.back();
            known_.emplace(&next, derive(next, known_.at(next.parent)));
        }
        return known_.at(&prim);
    }

private:
    std::unordered_map<const Prim*, Value> known_;
};

}  // namespace kestrune::usd
