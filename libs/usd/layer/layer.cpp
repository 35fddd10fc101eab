/*
 * Stores single texts and numbers in the members of metadata, prims and properties that match the
 * field's name. The kind of the value is tested before the name, so a known name with the wrong
 * kind of value changes nothing.
 */
#include "usd/layer/layer.hpp"

#include "base/math.hpp"

namespace kestrune::usd {

void set_plain_field(LayerMetadata& metadata, std::string_view name, const Value& value) {
    if (const auto text = single_text(value)) {
        if (name == "defaultPrim") metadata.default_prim = *text;
        if (name == "upAxis") metadata.up_axis = *text;
    } else if (const auto number = single_number(value); number && value.type.scalar == Scalar::Double) {
        // Some exporters write a float, which other readers take as no value at all.
        if (name == "metersPerUnit") metadata.meters_per_unit = number;
        // Kept apart from `framesPerSecond`, so that `rate` can prefer it whichever field comes
        // first.
        if (name == "timeCodesPerSecond") metadata.time_codes_per_second = number;
        if (name == "framesPerSecond") metadata.frames_per_second = number;
        if (name == "startTimeCode") metadata.start_time_code = number;
        if (name == "endTimeCode") metadata.end_time_code = number;
        if (name == "startFrame") metadata.start_frame = number;
        if (name == "endFrame") metadata.end_frame = number;
    }
}

void set_plain_field(PrimSpec& prim, std::string_view name, const Value& value) {
    if (const auto number = single_number(value)) {
        // Any number but zero counts as true. Without the field the member stays unset, which
        // differs from false.
        if (name == "active") prim.active = *number != 0.0;
        if (name == "instanceable") prim.instanceable = *number != 0.0;
    }
}

void set_plain_field(PropertySpec& property, std::string_view name, const Value& value) {
    if (const auto text = single_text(value)) {
        if (name == "interpolation") property.interpolation = text;
        if (name == "bindMaterialAs") property.bind_material_as = text;
    } else if (const auto number = single_number(value)) {
        // A plain cast of a double outside the 32-bit range would be undefined behavior.
        if (name == "elementSize") property.element_size = saturating_cast<std::int32_t>(*number);
    }
}

}  // namespace kestrune::usd
