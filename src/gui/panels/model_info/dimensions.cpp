/*
 * Turns the sizes that an import has found into one line of text. The parts of a 3MF model are
 * brought to a common unit and merged before they are written, and an STL size, written without a
 * unit, is used when the 3MF parts yield none.
 */
#include "gui/panels/model_info/dimensions.hpp"

#include <fmt/core.h>

#include "base/decimal.hpp"
#include "base/text.hpp"

namespace kestrune::model_info {
namespace {

struct LengthUnit {
    std::string_view name, symbol;
    double millimeters;
};

constexpr LengthUnit length_units[] = {{"micron", "µm", 0.001}, {"millimeter", "mm", 1}, {"centimeter", "cm", 10},
                                       {"meter", "m", 1000},    {"inch", "in", 25.4},    {"foot", "ft", 304.8}};

const LengthUnit* find_unit(std::string_view name) {
    for (const auto& unit : length_units) {
        // Units are matched by name and not by symbol: " Inch " is found, "in" is not.
        if (equals_ignore_ascii_case(trim(name), unit.name)) return &unit;
    }
    return nullptr;
}

/// Each part is taken to start at the origin, so together they are as large as the largest along each axis.
std::optional<std::string> three_mf_dimensions(const std::vector<Model3mfInfo>& parts) {
    if (parts.empty()) return std::nullopt;
    const auto* shown_unit = find_unit(parts.front().unit);
    std::optional<Vec3> largest;
    for (const auto& part : parts) {
        if (!part.dimensions) continue;
        const auto* unit = find_unit(part.unit);
        // For a first part in centimetres and another in inches this is 25.4 / 10 = 2.54. If
        // either unit is unknown, the size is taken as it stands.
        const double factor = unit && shown_unit ? unit->millimeters / shown_unit->millimeters : 1;
        const Vec3 size(glm::dvec3(*part.dimensions) * factor);
        // Works axis by axis: 10 × 2 × 1 and 4 × 8 × 1 give 10 × 8 × 1.
        largest = glm::max(largest.value_or(size), size);
    }
    if (!largest) return std::nullopt;
    return format_dimensions(*largest, shown_unit ? shown_unit->symbol : "");
}

}  // namespace

std::string format_dimension_value(float value) {
    if (value == 0) return "0";
    // Outside this range two decimals do not serve: 0.004 would be written as "0.00".
    const bool suits_two_decimals = std::abs(value) >= 0.01f && std::abs(value) < 100'000;
    if (!suits_two_decimals) return plain_decimal(value);
    auto text = fmt::format("{:.2f}", value);
    // "12.50" becomes "12.5". "100.00" becomes "100.", as the point stops the trimming, and then
    // loses the point too.
    text.erase(text.find_last_not_of('0') + 1);
    if (text.ends_with('.')) text.pop_back();
    return text;
}

std::string format_dimensions(Vec3 size, std::string_view unit) {
    return fmt::format("{} × {} × {}{}{}", format_dimension_value(size.x), format_dimension_value(size.y),
                       format_dimension_value(size.z), unit.empty() ? "" : " ", unit);
}

std::optional<std::string> dimensions_text(const ModelFacts& facts) {
    if (auto text = three_mf_dimensions(facts.three_mf_models)) return text;
    if (facts.stl && facts.stl->dimensions) return format_dimensions(*facts.stl->dimensions, "");
    return std::nullopt;
}

}  // namespace kestrune::model_info
