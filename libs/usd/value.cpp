/*
 * Maps type names to storage types, takes lone numbers and texts out of values, and converts to
 * and from the precision of 16-bit halves. Name lookup tries whole names first, then splits off
 * the last character and looks the rest up as a stem. The functions keep no state.
 */
#include "usd/value.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace kestrune::usd {
namespace {

struct NamedType {
    std::string_view name;
    ValueType type;
};

/// The capitalised names are those of the format's first years, which old files still use.
constexpr NamedType whole_names[] = {
    {"float", {Scalar::Float}},
    {"token", {Scalar::Token}},
    {"int", {Scalar::Int}},
    {"bool", {Scalar::Bool}},
    {"double", {Scalar::Double}},
    {"half", {Scalar::Half}},
    {"string", {Scalar::String}},
    {"asset", {Scalar::Asset}},
    {"Point", {Scalar::Double, Shape::Vec3}},
    {"Normal", {Scalar::Double, Shape::Vec3}},
    {"Vector", {Scalar::Double, Shape::Vec3}},
    {"Color", {Scalar::Double, Shape::Vec3}},
    {"PointFloat", types::float3},
    {"NormalFloat", types::float3},
    {"VectorFloat", types::float3},
    {"ColorFloat", types::float3},
    {"Transform", types::matrix4d},
    {"Frame", types::matrix4d},
};

/// Names that end in the number of components: "float3".
constexpr std::pair<std::string_view, Scalar> vector_stems[] = {
    {"float", Scalar::Float}, {"double", Scalar::Double}, {"half", Scalar::Half}, {"int", Scalar::Int}};

/// Names that end in a letter for the precision: "point3f".
constexpr std::pair<std::string_view, Shape> role_stems[] = {
    {"point3", Shape::Vec3},     {"normal3", Shape::Vec3},    {"vector3", Shape::Vec3},    {"color3", Shape::Vec3},
    {"color4", Shape::Vec4},     {"texCoord2", Shape::Vec2},  {"texCoord3", Shape::Vec3},  {"quat", Shape::Quaternion},
    {"matrix2", Shape::Matrix2}, {"matrix3", Shape::Matrix3}, {"matrix4", Shape::Matrix4}, {"frame4", Shape::Matrix4},
    {"Vec2", Shape::Vec2},       {"Vec3", Shape::Vec3},       {"Vec4", Shape::Vec4},       {"Quat", Shape::Quaternion},
    {"Matrix2", Shape::Matrix2}, {"Matrix3", Shape::Matrix3}, {"Matrix4", Shape::Matrix4},
};

// Normal halves start at 2^-14; below that the spacing stays at 2^(-14 - 10) = 2^-24.
constexpr int half_fraction_bits = 10;
constexpr int half_min_exponent = -14;
constexpr float half_max = 65504.0f;
constexpr float infinity = std::numeric_limits<float>::infinity();

}  // namespace

ValueType value_type_named(std::string_view name) {
    for (const auto& known : whole_names) {
        if (known.name == name) return known.type;
    }
    if (name.empty()) return {};
    const auto stem = name.substr(0, name.size() - 1);
    const char last = name.back();
    for (const auto& [known, scalar] : vector_stems) {
        if (known != stem || last < '2' || last > '4') continue;
        return {scalar, last == '2' ? Shape::Vec2 : last == '3' ? Shape::Vec3 : Shape::Vec4};
    }
    // "point3f" splits into the stem "point3" and 'f', which gives three floats. A known stem with
    // another last letter ends at the default type, `Scalar::Other`.
    for (const auto& [known, shape] : role_stems) {
        if (known != stem) continue;
        if (last == 'd') return {Scalar::Double, shape};
        if (last == 'f') return {Scalar::Float, shape};
        if (last == 'h') return {Scalar::Half, shape};
    }
    return {};
}

std::optional<double> single_number(const Value& value) {
    if (value.type.is_array || value.type.shape != Shape::Single) return std::nullopt;
    // Bools and ints share `ints`, so a true bool can be read as a number too. A block is neither
    // here nor floating, so it yields nothing.
    if (!value.ints.empty()) return value.ints[0];
    return value.is_floating() ? std::optional(value.real(0)) : std::nullopt;
}

std::optional<std::string_view> single_text(const Value& value) {
    return value.type.is_array || value.texts.empty() ? std::nullopt : std::optional(value.texts[0]);
}

float half_from_bits(std::uint16_t bits) {
    constexpr int implied_one = 1 << half_fraction_bits;
    constexpr int not_finite = 31;
    const int exponent = (bits >> half_fraction_bits) & not_finite;
    const int fraction = bits & (implied_one - 1);
    float magnitude = fraction ? std::numeric_limits<float>::quiet_NaN() : infinity;
    if (exponent != not_finite) {
        // An exponent field of 0 has no implied one but shares the scale of field 1, hence the
        // `max`. 0x3C00 has field 15 and fraction 0: 1024 * 2^(14 - 14 - 10) = 1.
        magnitude = std::ldexp(static_cast<float>(exponent ? implied_one + fraction : fraction),
                               std::max(exponent - 1, 0) + half_min_exponent - half_fraction_bits);
    }
    return bits & 0x8000 ? -magnitude : magnitude;
}

float round_to_half(float value) {
    if (value == 0.0f || !std::isfinite(value)) return value;
    const int last_place = std::max(std::ilogb(value), half_min_exponent) - half_fraction_bits;
    // Scaling turns the last kept bit into the units digit for `nearbyint`, which takes ties to
    // even in the default rounding mode. 0.1 has `last_place` -14: 1638.4 becomes 1638, which
    // scales back to about 0.099976.
    const float rounded = std::ldexp(std::nearbyint(std::ldexp(value, -last_place)), last_place);
    // Rounding can carry out of range: 65520 / 32 = 2047.5 goes to 2048, that is 65536, and
    // becomes infinity, while 65519 gives 65504.
    return std::abs(rounded) > half_max ? std::copysign(infinity, value) : rounded;
}

}  // namespace kestrune::usd
