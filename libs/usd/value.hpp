#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "base/bulk.hpp"

namespace kestrune::usd {

/// What a value is made of.
enum class Scalar : std::uint8_t {
    Bool,
    Int,
    Half,
    Float,
    Double,
    String,
    Token,
    Asset,
    /// `None`: hides every weaker opinion.
    Block,
    /// A type that no schema here reads. Its data is not kept.
    Other,
};

enum class Shape : std::uint8_t { Single, Vec2, Vec3, Vec4, Quaternion, Matrix2, Matrix3, Matrix4 };

/// Scalars to an element.
constexpr std::size_t width_of(Shape shape) {
    constexpr std::size_t widths[] = {1, 2, 3, 4, 4, 4, 9, 16};
    return widths[static_cast<int>(shape)];
}

/// Rows of a matrix; 0 for every other shape.
constexpr std::size_t rows_of(Shape shape) {
    return shape == Shape::Matrix2 ? 2 : shape == Shape::Matrix3 ? 3 : shape == Shape::Matrix4 ? 4 : 0;
}

/// How a value is stored. Roles are no part of it: `point3f` and `color3f` are both three floats.
struct ValueType {
    Scalar scalar = Scalar::Other;
    Shape shape = Shape::Single;
    bool is_array = false;

    constexpr ValueType array() const { return {scalar, shape, true}; }
    bool operator==(const ValueType&) const = default;
};

namespace types {
inline constexpr ValueType boolean{Scalar::Bool};
inline constexpr ValueType integer{Scalar::Int};
inline constexpr ValueType float1{Scalar::Float};
inline constexpr ValueType float2{Scalar::Float, Shape::Vec2};
inline constexpr ValueType float3{Scalar::Float, Shape::Vec3};
inline constexpr ValueType half3{Scalar::Half, Shape::Vec3};
inline constexpr ValueType quatf{Scalar::Float, Shape::Quaternion};
inline constexpr ValueType matrix4d{Scalar::Double, Shape::Matrix4};
inline constexpr ValueType string{Scalar::String};
inline constexpr ValueType token{Scalar::Token};
inline constexpr ValueType asset{Scalar::Asset};
}  // namespace types

/// The type that a name such as "point3f" stands for; `Scalar::Other` when it is not one that is kept.
ValueType value_type_named(std::string_view name);

/// The scalars of all elements, in the one list that fits the type: matrices row after row, quaternions as x, y, z, w.
struct Value {
    ValueType type;
    /// Bool and Int.
    Bulk<std::int32_t> ints;
    /// Half and Float.
    Bulk<float> floats;
    Bulk<double> doubles;
    /// String, Token and Asset. The layer owns the characters.
    std::vector<std::string_view> texts;

    /// The number of elements.
    std::size_t size() const {
        return (ints.size() + floats.size() + doubles.size() + texts.size()) / width_of(type.shape);
    }
    bool is_block() const { return type.scalar == Scalar::Block; }
    bool is_floating() const { return type.scalar >= Scalar::Half && type.scalar <= Scalar::Double; }
    /// Scalar `index` of a floating value of any precision.
    double real(std::size_t index) const { return type.scalar == Scalar::Double ? doubles[index] : floats[index]; }
};

/// Null stands for "no value".
using ValuePtr = std::shared_ptr<const Value>;

/// The number in a value that holds just one, of any numeric type.
std::optional<double> single_number(const Value& value);

/// The text in a value that holds just one string, token or asset path.
std::optional<std::string_view> single_text(const Value& value);

float half_from_bits(std::uint16_t bits);

/// The nearest value that 16 bits can hold.
float round_to_half(float value);

}  // namespace kestrune::usd
