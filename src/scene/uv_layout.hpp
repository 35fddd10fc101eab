#pragma once

#include "scene/runtime_model.hpp"

namespace kestrune {

/// A model's triangles in texture space.
struct UvLayout {
    /// As in a modelling program, v grows from a texture's bottom row. In a vertex it grows from the top one.
    Bulk<Vec2> uvs;
    /// Three to a triangle.
    Bulk<std::uint32_t> indices;
};

/// Empty for point clouds and for models whose vertices have no texture coordinates.
UvLayout build_uv_layout(const RuntimeModel& model);

}  // namespace kestrune
