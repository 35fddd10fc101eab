#pragma once

// Painting into the current area. Nothing here takes room in the layout.

#include <cstdint>
#include <span>

#include "framework/interaction.hpp"
#include "framework/texture.hpp"
#include "framework/theme.hpp"

namespace kestrune::ui {

/// Cuts what `body` paints and senses to `rect`.
void clipped(const Rect& rect, Body body);
/// Whether any of `rect` is inside the clip rectangle.
bool is_visible(const Rect& rect);

/// Rectangles snap to whole pixels, and their outline lies inside them.
void paint_rect(const Rect& rect, Corners corners, Color fill, Stroke outline = {});
void stroke_rect(const Rect& rect, Corners corners, Stroke outline);
void paint_vertical_gradient_rect(const Rect& rect, Corners corners, Color top, Color bottom);
void paint_shadow(const Rect& rect, Corners corners, const Shadow& shadow);

void paint_circle(Vec2 center, float radius, Color fill, Stroke outline = {});
void paint_triangle(Vec2 a, Vec2 b, Vec2 c, Color fill);

/// Horizontal and vertical lines snap to whole pixels.
void paint_line(Vec2 from, Vec2 to, Stroke stroke);
/// The first dash starts at `from`; the last is cut at `to`.
void paint_dashed_line(Vec2 from, Vec2 to, Stroke stroke, float dash, float gap);
void paint_polyline(std::span<const Vec2> points, Stroke stroke, bool closed = false);

/// The whole texture, multiplied by `tint`.
void paint_image(const Texture& texture, const Rect& rect, Color tint = white, Corners corners = {});

struct MeshVertex {
    Vec2 position;
    Vec2 uv{0};
    Color color = white;
};

/// Fills the cells between rows of `columns` vertices each, fewer than 65,536 in all. Untextured when `texture` is
/// empty.
void paint_grid(std::span<const MeshVertex> vertices, std::size_t columns, const Texture& texture = {});

}  // namespace kestrune::ui
