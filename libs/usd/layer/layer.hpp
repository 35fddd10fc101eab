#pragma once

#include <cmath>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>

#include "usd/layer/list_op.hpp"
#include "usd/path.hpp"
#include "usd/value.hpp"

// What one file says, whatever its encoding. Every string_view points into the layer's `ValueStore`.

namespace kestrune::usd {

/// outer time = offset + scale x inner time
struct TimeOffset {
    double offset = 0.0;
    double scale = 1.0;

    double operator()(double inner_time) const { return offset + scale * inner_time; }
    TimeOffset operator*(const TimeOffset& inner) const { return {(*this)(inner.offset), scale * inner.scale}; }
    bool operator==(const TimeOffset&) const = default;
    bool is_invertible() const { return std::isfinite(offset) && std::isnormal(scale); }
};

/// A reference, a payload or a sublayer.
struct LayerLink {
    /// Empty for a link inside the same layer stack.
    std::string_view asset;
    /// Empty for the default prim.
    Path prim;
    TimeOffset time;
};

/// Names a value, or a list of time samples, to the store of its layer.
using ValueId = std::uint64_t;

struct TimeSample {
    double time;
    ValueId value;
};

/// Holds a layer's texts and attribute values, and may decode them only when asked.
class ValueStore {
public:
    virtual ~ValueStore() = default;
    /// Never null: what cannot be decoded is a value of `Scalar::Other`.
    virtual ValuePtr value(ValueId id) const = 0;
    /// Whether the value is `None`. No array is decoded to tell.
    virtual bool is_block(ValueId id) const = 0;
    virtual std::vector<TimeSample> time_samples(ValueId id) const = 0;
};

/// An attribute or a relationship.
struct PropertySpec {
    bool is_relationship = false;
    /// Without the "[]" of an array.
    std::string_view type_name;
    bool is_array = false;
    std::optional<ValueId> default_value;
    std::optional<ValueId> time_samples;
    /// A relationship's targets or an attribute's connections.
    ListOp<Path> targets;
    std::optional<std::string_view> interpolation;
    std::optional<std::string_view> bind_material_as;
    std::optional<std::int32_t> element_size;
};

enum class Specifier { Def, Over, Class };

/// A prim, a variant of one, or the layer's root.
struct PrimSpec {
    Specifier specifier = Specifier::Over;
    std::string_view type_name;
    std::optional<bool> active;
    std::optional<bool> instanceable;
    ListOp<std::string_view> api_schemas;

    ListOp<Path> inherits;
    ListOp<Path> specializes;
    ListOp<LayerLink> references;
    ListOp<LayerLink> payloads;
    ListOp<std::string_view> variant_sets;
    std::map<std::string_view, std::string_view> variant_selections;

    std::vector<std::string_view> children;
    std::vector<std::string_view> child_order;
    std::map<std::string_view, PropertySpec> properties;
    std::vector<std::string_view> property_order;

    const PropertySpec* find(std::string_view property) const {
        const auto found = properties.find(property);
        return found == properties.end() ? nullptr : &found->second;
    }
};

struct LayerMetadata {
    std::vector<LayerLink> sublayers;
    std::string_view default_prim;
    std::string_view up_axis;
    std::optional<double> meters_per_unit;
    std::optional<double> time_codes_per_second;
    std::optional<double> frames_per_second;
    std::optional<double> start_time_code;
    std::optional<double> end_time_code;
    std::optional<double> start_frame;
    std::optional<double> end_frame;

    /// Time codes to a second.
    double rate() const { return time_codes_per_second.value_or(frames_per_second.value_or(24.0)); }
};

struct Layer {
    /// The resolved asset path, at which the layer's own asset paths are anchored.
    std::string location;
    LayerMetadata metadata;
    std::unordered_map<Path, PrimSpec> prims;
    std::unique_ptr<ValueStore> values;

    const PrimSpec* find(Path path) const {
        const auto found = prims.find(path);
        return found == prims.end() ? nullptr : &found->second;
    }

    /// Empty when the layer names none.
    Path default_prim(Path root) const {
        const auto path = parse_path(metadata.default_prim, root);
        return path && path.is_prim() ? path : Path();
    }
};

/// Fields whose value is one number or one text have the same names in both encodings. These keep the ones that are
/// read and pass over the rest.
void set_plain_field(LayerMetadata& metadata, std::string_view name, const Value& value);
void set_plain_field(PrimSpec& prim, std::string_view name, const Value& value);
void set_plain_field(PropertySpec& property, std::string_view name, const Value& value);

}  // namespace kestrune::usd
