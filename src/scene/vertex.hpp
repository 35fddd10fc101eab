#pragma once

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

/// What most files give for a corner. A static model whose corners have no colour that is drawn and no second set of
/// texture coordinates has these, at less than half the bytes of a `StaticVertex`, or `TangentVertex` where a normal
/// map needs tangents.
struct PlainVertex {
    Vec3 position;
    Vec3 normal;
    Vec2 uv;
};

/// A plain vertex with the tangent that a normal map needs: what a static model has that lacks only the tangents.
struct TangentVertex {
    Vec3 position;
    Vec3 normal;
    Vec2 uv;
    /// w is the handedness, +1 or -1.
    Vec4 tangent;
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

static_assert(sizeof(PointVertex) == 24 && sizeof(SimpleVertex) == 36 && sizeof(PlainVertex) == 32 &&
              sizeof(TangentVertex) == 48);
static_assert(sizeof(StaticVertex) == 72 && sizeof(SkinnedVertex) == 104);

}  // namespace kestrune
