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
    Vec3 normal;
    Vec3 color;
};

struct StaticVertex {
    Vec3 position;
    Vec3 normal;
    Vec3 color;
    Vec2 uv;
    /// w is the handedness, +1 or -1.
    Vec4 tangent;
};

struct SkinnedVertex {
    Vec3 position;
    Vec3 normal;
    Vec3 color;
    Vec2 uv;
    Vec4 tangent;
    UVec4 joints;
    Vec4 weights;
};

static_assert(sizeof(PointVertex) == 24 && sizeof(SimpleVertex) == 36);
static_assert(sizeof(StaticVertex) == 60 && sizeof(SkinnedVertex) == 92);

}  // namespace kestrune
