#pragma once

#include "usd/stage.hpp"

// The composed properties of a prim, by name.

namespace kestrune::usd {

/// A property's spec in one of the prim's opinions.
struct PropertyOpinion {
    const PropertySpec* spec = nullptr;
    const Opinion* owner = nullptr;

    explicit operator bool() const { return spec != nullptr; }
};

/// The strongest opinion on the property that `accepts`.
template <class Accepts>
PropertyOpinion strongest_opinion(const Prim& prim, std::string_view name, Accepts&& accepts) {
    for (const auto& opinion : prim.opinions) {
        if (const auto* spec = opinion.spec->find(name); spec && accepts(*spec)) return {spec, &opinion};
    }
    return {};
}

/// The strongest value of a metadata field.
template <class T>
std::optional<T> property_field(const Prim& prim, std::string_view name, std::optional<T> PropertySpec::*field) {
    const auto opinion =
        strongest_opinion(prim, name, [&](const PropertySpec& spec) { return (spec.*field).has_value(); });
    return opinion ? opinion.spec->*field : std::nullopt;
}

/// The strongest spec of the property, which says what kind it is; null when nothing declares it.
const PropertySpec* find_attribute(const Prim& prim, std::string_view name);
const PropertySpec* find_relationship(const Prim& prim, std::string_view name);

/// Those that begin with `prefix`, in the prim's order.
std::vector<std::string_view> property_names(const Prim& prim, std::string_view prefix);

bool has_api_schema(const Prim& prim, std::string_view schema);

/// The value at the default time, at which time samples don't count. Null when there is none or it is blocked.
ValuePtr default_value(const Prim& prim, std::string_view name);
/// Null also when the value has another type: nothing is converted.
ValuePtr default_value(const Prim& prim, std::string_view name, ValueType type);
std::optional<std::string_view> default_token(const Prim& prim, std::string_view name);
/// Empty when there is none.
std::vector<std::string_view> default_tokens(const Prim& prim, std::string_view name);

struct AssetPath {
    std::string_view authored;
    /// Empty when nothing is there.
    std::string resolved;
};

/// Resolved against the layer that authored it.
std::optional<AssetPath> default_asset(Stage& stage, const Prim& prim, std::string_view name);

/// Whether the attribute has time samples or a default that is not blocked.
bool has_value(const Prim& prim, std::string_view name);

/// A relationship's targets or an attribute's connections, as paths of the stage.
std::vector<Path> targets(const Prim& prim, std::string_view name);
/// A relationship's targets, with those that are relationships replaced by their own.
std::vector<Path> forwarded_targets(Stage& stage, const Prim& prim, std::string_view name);

}  // namespace kestrune::usd
