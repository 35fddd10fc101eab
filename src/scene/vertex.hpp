#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

#include "base/math.hpp"

// Plain records, laid out as the shaders read them. They have no default values, so that a large list is not filled
// twice.

namespace kestrune {

struct PointVertex {
    Vec3 position;
    Vec3 color;
};

struct SimpleVertex {
    Vec3 position;
    /// (0, 0, 0) to shade with the normal of each face.
    Vec3 normal;
    Vec3 color;
};

/// A normal in three 16-bit signed normalized numbers, and two bytes that keep the next field aligned: 8 bytes in place
/// of 12, and a step of 1/32767. (Ten bits a coordinate, in 4 bytes, moved the highlights of a creased surface by more
/// than a tenth of a percent of the picture.) Set and read as a `Vec3`; (0, 0, 0), which asks for the normal of each
/// face, is kept exactly.
class PackedNormal {
public:
    PackedNormal() = default;
    // NOLINTNEXTLINE(google-explicit-constructor): a record's normal is set as the vector it stands for
    PackedNormal(Vec3 normal) {
        constexpr float most = 32767.0f;
        const Vec3 kept = is_finite(normal) ? glm::clamp(normal, -1.0f, 1.0f) : Vec3(0.0f);
        for (int i = 0; i < 3; ++i) numbers_[i] = static_cast<std::int16_t>(std::lround(kept[i] * most));
        numbers_[3] = 0;
    }
    // NOLINTNEXTLINE(google-explicit-constructor): and read as one, by the rule of current devices
    operator Vec3() const { return Vec3(numbers_[0], numbers_[1], numbers_[2]) / 32767.0f; }

private:
    std::array<std::int16_t, 4> numbers_;
};

/// What most files give for a corner. A static model whose corners have no colour that is drawn and no second set of
/// texture coordinates has these, at less than half the bytes of a `StaticVertex`, or `TangentVertex` where a normal
/// map needs tangents.
struct PlainVertex {
    Vec3 position;
    PackedNormal normal;
    Vec2 uv;
};

/// A plain vertex with the tangent that a normal map needs: what a static model has that lacks only the tangents.
struct TangentVertex {
    Vec3 position;
    PackedNormal normal;
    Vec2 uv;
    /// `pack_tangent`'s form, which the shader takes as four numbers.
    std::uint32_t tangent;
};

struct StaticVertex {
    Vec3 position;
    Vec3 normal;
    /// The alpha counts where the material blends.
    Vec4 color;
    Vec2 uv;
    /// w is the handedness, +1 or -1. Computed only for models that have a normal map.
    Vec4 tangent;
    /// The second set of texture coordinates, which some textures read instead of the first.
    Vec2 second_uv;
};

struct SkinnedVertex {
    Vec3 position;
    Vec3 normal;
    Vec4 color;
    Vec2 uv;
    Vec4 tangent;
    Vec2 second_uv;
    UVec4 joints;
    Vec4 weights;
};

// What stands in for an attribute that a file lacks.
inline const Vec3 default_vertex_color{0.8f};
inline const Vec4 default_tangent{1.0f, 0.0f, 0.0f, 1.0f};
/// The weights of a vertex that follows its first joint alone.
inline const Vec4 rigid_weights{1.0f, 0.0f, 0.0f, 0.0f};

/// x, y and z of a unit tangent as 10-bit signed normalized numbers from the lowest bits up, and its handedness in the
/// top two: a step of 1/511, which shading with a normal map does not show, in 4 bytes in place of 16. The handedness
/// is kept as 1 or -1, which both of the rules that devices follow for such numbers read with their sign.
inline std::uint32_t pack_tangent(Vec4 tangent) {
    const auto field = [](float value, int bits, int shift) {
        const auto most = static_cast<float>((1 << (bits - 1)) - 1);
        const float scaled = value * most + (value < 0.0f ? -0.5f : 0.5f);
        const auto level =
            std::clamp(saturating_cast<std::int32_t>(scaled), -(1 << (bits - 1)) + 1, (1 << (bits - 1)) - 1);
        return (static_cast<std::uint32_t>(level) & ((1u << bits) - 1)) << shift;
    };
    return field(tangent.x, 10, 0) | field(tangent.y, 10, 10) | field(tangent.z, 10, 20) |
           field(tangent.w < 0.0f ? -1.0f : 1.0f, 2, 30);
}

/// The tangent that `pack_tangent` made the bits of, by the rule of current devices.
inline Vec4 unpack_tangent(std::uint32_t packed) {
    const auto field = [&](int bits, int shift) {
        const auto level = static_cast<std::int32_t>(packed << (32 - bits - shift)) >> (32 - bits);
        return static_cast<float>(level) / static_cast<float>((1 << (bits - 1)) - 1);
    };
    return {field(10, 0), field(10, 10), field(10, 20), field(2, 30)};
}

static_assert(sizeof(PointVertex) == 24 && sizeof(SimpleVertex) == 36 && sizeof(PlainVertex) == 28 &&
              sizeof(TangentVertex) == 32);
static_assert(sizeof(StaticVertex) == 72 && sizeof(SkinnedVertex) == 104);

}  // namespace kestrune
