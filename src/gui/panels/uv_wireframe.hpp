#pragma once

#include "image/image.hpp"
#include "scene/uv_layout.hpp"

namespace kestrune {

/// Where a layout lies on a picture, in pixels.
struct UvPlacement {
    Vec2 picture_size{0};
    /// Of the unit square.
    Vec2 centre{0};
    float side = 0;
    float line_width = 1;

    /// v grows upwards.
    Vec2 place(Vec2 uv) const { return centre + side * Vec2(uv.x - 0.5f, 0.5f - uv.y); }

    bool operator==(const UvPlacement&) const = default;
};

/// The triangles' edges, white on a transparent ground. A very large layout is thinned to some 50,000 triangles.
Image draw_uv_wireframe(const UvLayout& layout, const UvPlacement& placement);

}  // namespace kestrune
