/*
 * Composes a prim's properties from its opinions, which run from strongest to weakest. Single
 * values come from the first opinion that has one, so those searches run forwards. Lists are built
 * by edits, so `targets` and `has_api_schema` run backwards and let stronger opinions edit what
 * weaker ones left. Listing names, applying edits and reading defaults draw on the prim's read
 * budget, so an empty or null answer can also mean that it is spent.
 */
#include "usd/property.hpp"

#include "base/text.hpp"

namespace kestrune::usd {
namespace {

const PropertySpec* find_property(const Prim& prim, std::string_view name, bool is_relationship) {
    const auto* spec = strongest_opinion(prim, name, [](const PropertySpec&) { return true; }).spec;
    // The strongest spec alone settles the kind: if it is of the other kind, a weaker match is not
    // looked for.
    return spec && spec->is_relationship == is_relationship ? spec : nullptr;
}

PropertyOpinion strongest_default(const Prim& prim, std::string_view name) {
    // Specs that state no default are passed over, but a blocked default counts as one and so
    // hides weaker values.
    return strongest_opinion(prim, name, [](const PropertySpec& spec) { return spec.default_value.has_value(); });
}

template <class T>
bool may_apply(const Prim& prim, const ListOp<T>& edits, std::size_t list_size) {
    std::uint64_t items = 0;
    // Each edit is charged for its own items and for the list it goes through: edits of 3 and 5
    // items on a list of 10 cost 13 + 15 = 28 names.
    for (const auto& edit : edits) items += edit.items.size() + list_size;
    return prim.budget->spend(ReadBudget::name * items);
}

/// Sorts as a dictionary does: blind to case, and with runs of digits as numbers.
std::string dictionary_key(std::string_view name) {
    std::string key;
    while (!name.empty()) {
        const auto digits = std::min(name.find_first_not_of("0123456789"), name.size());
        if (digits == 0) {
            key += to_ascii_lower(name.front());
        } else {
            const auto zeros = std::min(name.find_first_not_of('0'), digits);
            // The count of significant digits goes first, so that plain text order is numeric
            // order: "st9" becomes "st00019" and sorts before "st10", which becomes "st000210".
            key += fmt::format("{:04}{}", digits - zeros, name.substr(zeros, digits - zeros));
        }
        name.remove_prefix(std::max<std::size_t>(digits, 1));
    }
    return key;
}

}  // namespace

const PropertySpec* find_attribute(const Prim& prim, std::string_view name) { return find_property(prim, name, false); }

const PropertySpec* find_relationship(const Prim& prim, std::string_view name) {
    return find_property(prim, name, true);
}

std::vector<std::string_view> property_names(const Prim& prim, std::string_view prefix) {
    // The name is part of the entry because keys can coincide: "a1" and "a01" share one and both
    // must stay. A name found in several opinions is kept once.
    std::set<std::pair<std::string, std::string_view>> sorted;
    const std::vector<std::string_view>* order = nullptr;
    for (const auto& opinion : prim.opinions) {
        const auto& properties = opinion.spec->properties;
        for (auto at = properties.lower_bound(prefix); at != properties.end() && at->first.starts_with(prefix); ++at) {
            if (!prim.budget->spend(ReadBudget::name + at->first.size())) return {};
            sorted.emplace(dictionary_key(at->first), at->first);
        }
        // The strongest opinion that states an order supplies all of it; orders are not merged.
        if (!order && !opinion.spec->property_order.empty()) order = &opinion.spec->property_order;
    }
    std::vector<std::string_view> names;
    names.reserve(sorted.size());
    for (const auto& entry : sorted) names.push_back(entry.second);
    if (!order || !prim.budget->spend(ReadBudget::name * order->size())) return names;

    std::vector<std::string_view> named_first;
    // The order may name properties that don't exist or lack the prefix, and these must not get
    // into the result.
    std::copy_if(order->begin(), order->end(), std::back_inserter(named_first), [&](std::string_view name) {
        return sorted.contains({dictionary_key(name), name});
    });
    apply_list_edit(names, ListEditKind::Prepend, std::move(named_first));
    return names;
}

bool has_api_schema(const Prim& prim, std::string_view schema) {
    std::vector<std::string_view> schemas;
    for (auto opinion = prim.opinions.rbegin(); opinion != prim.opinions.rend(); ++opinion) {
        if (!may_apply(prim, opinion->spec->api_schemas, schemas.size())) return false;
        apply_list_op(schemas, opinion->spec->api_schemas);
    }
    return std::find(schemas.begin(), schemas.end(), schema) != schemas.end();
}

ValuePtr default_value(const Prim& prim, std::string_view name) {
    const auto opinion = strongest_default(prim, name);
    if (!opinion || prim.budget->is_spent()) return nullptr;
    auto value = opinion.owner->layer->values->value(*opinion.spec->default_value);
    // Charged after the read, since the size is not known sooner. This value is still returned
    // even if it overspends; the check above stops the next one.
    prim.budget->spend(value->ints.size() + value->floats.size() + value->doubles.size() +
                       ReadBudget::name * value->texts.size());
    return value->is_block() ? nullptr : value;
}

ValuePtr default_value(const Prim& prim, std::string_view name, ValueType type) {
    auto value = default_value(prim, name);
    // A strongest default of another type gives null, even if a weaker opinion has the right type.
    return value && value->type == type ? value : nullptr;
}

std::optional<std::string_view> default_token(const Prim& prim, std::string_view name) {
    const auto value = default_value(prim, name, types::token);
    return value ? single_text(*value) : std::nullopt;
}

std::vector<std::string_view> default_tokens(const Prim& prim, std::string_view name) {
    const auto value = default_value(prim, name, types::token.array());
    return value ? value->texts : std::vector<std::string_view>();
}

std::optional<AssetPath> default_asset(Stage& stage, const Prim& prim, std::string_view name) {
    const auto value = default_value(prim, name, types::asset);
    if (!value) return std::nullopt;
    // Repeats the search that `default_value` made, because the value itself doesn't tell which
    // layer it came from.
    const auto& anchor = strongest_default(prim, name).owner->layer->location;
    return AssetPath{value->texts[0], stage.resolver().resolve(value->texts[0], anchor)};
}

bool has_value(const Prim& prim, std::string_view name) {
    for (const auto& opinion : prim.opinions) {
        const auto* spec = opinion.spec->find(name);
        if (!spec) continue;
        const auto& store = *opinion.layer->values;
        // Samples are tested before the default, so they count even beside a blocked default in
        // the same opinion. A default, blocked or not, ends the search, so samples in weaker
        // opinions don't count.
        if (spec->time_samples && !store.time_samples(*spec->time_samples).empty()) return true;
        if (spec->default_value) return !store.is_block(*spec->default_value);
    }
    return false;
}

std::vector<Path> targets(const Prim& prim, std::string_view name) {
    std::vector<Path> list;
    for (auto opinion = prim.opinions.rbegin(); opinion != prim.opinions.rend(); ++opinion) {
        const auto* spec = opinion->spec->find(name);
        if (!spec) continue;
        if (!may_apply(prim, spec->targets, list.size())) return {};
        apply_list_op(list, spec->targets, [&](Path authored) {
            // Targets are written in the opinion's own namespace. Those that have no counterpart
            // on the stage are dropped.
            const auto mapped = authored ? opinion->paths->to_target(authored.without_variants()) : Path();
            return mapped ? std::optional(mapped) : std::nullopt;
        });
    }
    return list;
}

std::vector<Path> forwarded_targets(Stage& stage, const Prim& prim, std::string_view name) {
    std::vector<Path> found;
    std::unordered_set<Path> seen;
    auto pending = targets(prim, name);
    // `pending` is a stack, so lists go in reversed to come out in order. If the targets are [b,
    // /X] and the relationship b has [/Y, /Z], the result is /Y, /Z, /X.
    std::reverse(pending.begin(), pending.end());
    while (!pending.empty()) {
        const auto path = pending.back();
        pending.pop_back();
        // Ends cycles between relationships and drops repeated targets.
        if (!seen.insert(path).second) continue;

        const Prim* owner = path.is_property() ? stage.prim_at(path.parent()) : nullptr;
        if (owner && find_relationship(*owner, path.name())) {
            const auto further = targets(*owner, path.name());
            pending.insert(pending.end(), further.rbegin(), further.rend());
        } else {
            found.push_back(path);
        }
    }
    return found;
}

}  // namespace kestrune::usd
