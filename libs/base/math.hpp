#pragma once

#include <cmath>
#include <concepts>
#include <cstdint>
#include <glm/common.hpp>
#include <glm/ext/quaternion_float.hpp>
#include <glm/geometric.hpp>
#include <glm/mat3x3.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>
#include <limits>
#include <numbers>

namespace kestrune {

using Vec2 = glm::vec2;
using Vec3 = glm::vec3;
using Vec4 = glm::vec4;
using UVec4 = glm::uvec4;
/// Matrices are column-major and act on column vectors.
using Mat3 = glm::mat3;
using Mat4 = glm::mat4;
using Quat = glm::quat;

inline constexpr float pi = std::numbers::pi_v<float>;
inline const Mat4 identity_matrix{1.0f};
inline const Quat identity_rotation{1.0f, 0.0f, 0.0f, 0.0f};

/// The world is Z-up: +90 degrees about X takes a Y-up source into it.
inline const Mat4 y_up_to_z_up{1, 0, 0, 0, 0, 0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1};

constexpr float radians(float degrees) { return degrees * (pi / 180.0f); }
constexpr float degrees(float radians) { return radians * (180.0f / pi); }

/// The sRGB transfer function and its inverse, for one channel from 0 to 1.
inline float srgb_to_linear(float c) { return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f); }
inline float linear_to_srgb(float c) { return c <= 0.0031308f ? c * 12.92f : 1.055f * std::pow(c, 1 / 2.4f) - 0.055f; }

/// Files store x, y, z, w, while glm's constructor takes w first.
inline Quat quat_from_xyzw(Vec4 v) { return {v.w, v.x, v.y, v.z}; }
inline Vec4 quat_to_xyzw(Quat q) { return {q.x, q.y, q.z, q.w}; }

/// a x b, so b acts first. The additions are grouped left to right: the bits are the same wherever it is formed.
inline Mat4 mat4_mul(const Mat4& a, const Mat4& b) {
    const auto column = [&](Vec4 c) { return ((a[0] * c.x + a[1] * c.y) + a[2] * c.z) + a[3] * c.w; };
    return {column(b[0]), column(b[1]), column(b[2]), column(b[3])};
}

inline Vec3 transform_vector(const Mat4& m, Vec3 v) { return (Vec3(m[0]) * v.x + Vec3(m[1]) * v.y) + Vec3(m[2]) * v.z; }
inline Vec3 transform_point(const Mat4& m, Vec3 p) { return transform_vector(m, p) + Vec3(m[3]); }

Mat4 translation_matrix(Vec3 translation);
Mat4 rotation_matrix(Quat rotation);
Mat4 scale_matrix(Vec3 scale);
/// Scales, then rotates, then translates.
Mat4 trs_matrix(Vec3 translation, Quat rotation, Vec3 scale);

/// The transposed inverse of the upper 3x3, which carries normals. Not finite for a singular matrix.
Mat3 normal_matrix(const Mat4& m);
/// Whether the matrix turns right-handed into left-handed, and so the winding of triangles.
bool is_mirroring(const Mat4& m);

inline bool is_finite(Vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
inline bool is_finite(const Mat4& m) {
    return is_finite(Vec3(m[0])) && is_finite(Vec3(m[1])) && is_finite(Vec3(m[2])) && is_finite(Vec3(m[3])) &&
           std::isfinite(m[0].w) && std::isfinite(m[1].w) && std::isfinite(m[2].w) && std::isfinite(m[3].w);
}

/// The unit vector, or `fallback` when the length is zero or not finite.
inline Vec3 normalize_or(Vec3 v, Vec3 fallback) {
    const float scale = 1.0f / glm::length(v);
    return std::isfinite(scale) && scale > 0.0f ? v * scale : fallback;
}
inline Vec3 normalize_or_zero(Vec3 v) { return normalize_or(v, Vec3(0.0f)); }

/// Truncates towards zero. A value out of range gives the nearest limit, and NaN gives 0.
template <std::integral To, std::floating_point From>
constexpr To saturating_cast(From value) {
    using Limits = std::numeric_limits<To>;
    if (value != value) return 0;  // NOLINT(misc-redundant-expression): std::isnan is not constexpr
    if (value <= static_cast<From>(Limits::min())) return Limits::min();
    if (value >= static_cast<From>(Limits::max())) return Limits::max();
    return static_cast<To>(value);
}

/// A count as 32 bits, or the largest such number.
constexpr std::uint32_t saturating_u32(std::uint64_t count) {
    return count > UINT32_MAX ? UINT32_MAX : static_cast<std::uint32_t>(count);
}

/// An axis-aligned box, empty until a point is added. A NaN coordinate is passed over.
struct Aabb {
    Vec3 min{std::numeric_limits<float>::infinity()};
    Vec3 max{-std::numeric_limits<float>::infinity()};

    void add(Vec3 point) { add({point, point}); }
    // Written out, so that it is inlined into the loops over vertices. A coordinate that is not a number is ignored.
    void add(const Aabb& other) {
        min = {other.min.x < min.x ? other.min.x : min.x, other.min.y < min.y ? other.min.y : min.y,
               other.min.z < min.z ? other.min.z : min.z};
        max = {other.max.x > max.x ? other.max.x : max.x, other.max.y > max.y ? other.max.y : max.y,
               other.max.z > max.z ? other.max.z : max.z};
    }

    bool is_empty() const { return !(min.x <= max.x && min.y <= max.y && min.z <= max.z); }
    Vec3 centre() const { return (min + max) * 0.5f; }
    Vec3 size() const { return max - min; }
    float largest_extent() const { return glm::max(size().x, glm::max(size().y, size().z)); }
    /// Of the sphere through the corners.
    float radius() const { return glm::length(size()) * 0.5f; }

    bool operator==(const Aabb&) const = default;
};

}  // namespace kestrune
