#pragma once

#include "usd/stage.hpp"

namespace kestrune::usd {

inline bool is_material(const Prim& prim) { return prim.type_name == "Material"; }

/// Finds the materials that prims are bound to for all purposes. What the prims of one stage share is read once.
class MaterialBindings {
public:
    explicit MaterialBindings(Stage& stage) : stage_(stage) {}

    /// By the bindings on the prim and its ancestors, direct or through collections. Null when there is none.
    const Prim* bound_material(const Prim& prim);

private:
    struct Binding {
        Path material;
        /// Empty for a direct binding.
        Path collection;
        bool beats_descendants;
    };

    enum class Rule { Excluded, PrimOnly, WithDescendants };
    using Membership = std::unordered_map<Path, Rule>;

    /// The direct binding first.
    const std::vector<Binding>& bindings_on(const Prim& prim);
    const Membership& membership(Path collection, std::size_t nesting);
    bool is_member(Path prim, Path collection);

    Stage& stage_;
    std::unordered_map<const Prim*, std::vector<Binding>> bindings_;
    std::unordered_map<Path, Membership> collections_;
};

}  // namespace kestrune::usd
