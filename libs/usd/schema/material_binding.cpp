/*
 * Resolves which material a prim gets. `bound_material` climbs from the prim to the root and
 * weighs the bindings that `bindings_on` reads from each owner, asking `is_member` whether a
 * collection covers the prim. Bindings and flattened collections are cached in maps whose elements
 * stay in place as they grow, so the pointers and references held meanwhile remain valid.
 */
#include "usd/schema/material_binding.hpp"

#include "usd/property.hpp"

namespace kestrune::usd {
namespace {

constexpr std::string_view direct_binding = "material:binding";
constexpr std::string_view collection_binding_prefix = "material:binding:collection:";
constexpr std::size_t max_collection_nesting = 32;

bool is_collection(Path path) { return path.is_property() && path.name().starts_with("collection:"); }

}  // namespace

const Prim* MaterialBindings::bound_material(const Prim& prim) {
    const Binding* winner = nullptr;
    const Prim* winner_owner = nullptr;
    for (const Prim* owner = &prim; owner->parent; owner = owner->parent) {
        const auto& bindings = bindings_on(*owner);
        // Each binding may cost a climb up the prim's whole path in `is_member`. A spent budget
        // leaves the prim unbound.
        if (!prim.budget->spend(bindings.size() * prim.path.depth())) return nullptr;
        for (const auto& binding : bindings) {
            // A binding nearer the prim wins unless this one is stronger than descendants. The
            // owner test lets a collection replace the direct binding of the same prim, which
            // comes first in the list.
            if (winner && winner_owner != owner && !binding.beats_descendants) continue;
            if (binding.collection && !is_member(prim.path, binding.collection)) continue;
            winner = &binding;
            winner_owner = owner;
            if (binding.collection) break;
        }
    }
    const Prim* material = winner ? stage_.prim_at(winner->material) : nullptr;
    return material && is_material(*material) ? material : nullptr;
}

const std::vector<MaterialBindings::Binding>& MaterialBindings::bindings_on(const Prim& prim) {
    const auto [entry, is_new] = bindings_.try_emplace(&prim);
    auto& bindings = entry->second;
    if (!is_new) return bindings;

    const auto beats_descendants = [&](std::string_view name) {
        return property_field(prim, name, &PropertySpec::bind_material_as) == "strongerThanDescendants";
    };
    if (find_relationship(prim, direct_binding)) {
        const auto paths = forwarded_targets(stage_, prim, direct_binding);
        // Anything but a single prim is no usable direct binding.
        if (paths.size() == 1 && paths[0].is_prim()) {
            bindings.push_back({paths[0], {}, beats_descendants(direct_binding)});
        }
    }
    for (const auto name : property_names(prim, collection_binding_prefix)) {
        // A further colon marks a purpose: "material:binding:collection:wood" is taken,
        // "material:binding:collection:full:wood" is not.
        const bool has_purpose = name.find(':', collection_binding_prefix.size()) != name.npos;
        if (has_purpose || !find_relationship(prim, name)) continue;
        auto paths = forwarded_targets(stage_, prim, name);
        if (paths.size() != 2) continue;
        // The collection and the material may be listed in either order.
        if (paths[0].is_prim()) std::swap(paths[0], paths[1]);
        if (is_collection(paths[0]) && paths[1].is_prim()) {
            bindings.push_back({paths[1], paths[0], beats_descendants(name)});
        }
    }
    return bindings;
}

const MaterialBindings::Membership& MaterialBindings::membership(Path collection, std::size_t nesting) {
    const auto [entry, is_new] = collections_.try_emplace(collection);
    auto& members = entry->second;
    const Prim* owner = stage_.prim_at(collection.parent());
    // The entry exists before it is filled, so a cycle of collections gets what is gathered so far
    // instead of recursing for ever.
    if (!is_new || !owner || nesting > max_collection_nesting) return members;

    const std::string prefix(collection.name());
    const auto rule =
        default_token(*owner, prefix + ":expansionRule") == "explicitOnly" ? Rule::PrimOnly : Rule::WithDescendants;
    const auto includes_root = default_value(*owner, prefix + ":includeRoot", types::boolean);
    if (includes_root && includes_root->ints[0]) members[collection.root()] = rule;
    for (const auto path : targets(*owner, prefix + ":includes")) {
        if (!is_collection(path)) {
            members[path] = rule;
        } else if (path != collection) {
            for (const auto& [member, its_rule] : membership(path, nesting + 1)) members[member] = its_rule;
        }
    }
    // Last, so that an exclusion overrides an inclusion of the same path.
    for (const auto path : targets(*owner, prefix + ":excludes")) members[path] = Rule::Excluded;
    return members;
}

bool MaterialBindings::is_member(Path prim, Path collection) {
    const auto& members = membership(collection, 0);
    for (Path path = prim; path; path = path.parent()) {
        const auto found = members.find(path);
        // The nearest entry decides: with /World included and /World/Car excluded, /World/Car/Body
        // is out and /World/Tree is in. An ancestor's `PrimOnly` entry says nothing about this
        // prim, so the climb goes on.
        if (found == members.end() || (found->second == Rule::PrimOnly && path != prim)) continue;
        return found->second != Rule::Excluded;
    }
    return false;
}

}  // namespace kestrune::usd
