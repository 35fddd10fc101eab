/*
 * Draws shapes into the draw list of the current scope's window. Callers give points; the shapes
 * are converted to pixels here, and edges of rectangles are snapped so that they stay sharp.
 * Rounded shapes are first traced as a path, which a fill or stroke then consumes and clears, so
 * nothing else may add to the path in between. Colours pass through draw_color, which applies the
 * scope's opacity, while shadows and other meshes are built as vertex grids.
 */
#include "framework/paint.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <array>
#include <cmath>

#include "framework/context_state.hpp"

namespace kestrune::ui {
namespace {

constexpr float quarter_turn = pi / 2;
/// A ring of a shadow ends on the point that it starts from.
constexpr std::size_t arc_points = 6, ring_points = 4 * arc_points + 1;

ImVec2 to_imgui(Vec2 v) { return {v.x, v.y}; }

ImVec2 to_pixel(Vec2 point) { return to_imgui(point * pixels_per_point()); }

Rect snapped_pixels(const Rect& rect) {
    // Rounds each edge rather than the size, so two rectangles that share an edge in points share
    // it in pixels too. At a scale of 1.5 an edge at 3 lies at 4.5 and goes to 5.
    const float scale = pixels_per_point();
    return {glm::floor(rect.min * scale + 0.5f), glm::floor(rect.max * scale + 0.5f)};
}

bool shows(const Stroke& stroke) { return stroke.width > 0 && stroke.color.a > 0; }

/// Calls `visit` with the centre, radius and first angle of each corner's arc, clockwise from the top left. The radii
/// are in points and are changed by `growth` pixels.
void for_each_corner(const Rect& pixels, const Corners& corners, float growth,
                     FunctionRef<void(Vec2, float, float)> visit) {
    const std::array radii{corners.top_left, corners.top_right, corners.bottom_right, corners.bottom_left};
    constexpr std::array places{anchor::top_left, anchor::top_right, anchor::bottom_right, anchor::bottom_left};
    // A radius stops at half the shorter side, so an oversized one gives round ends: in 32 by 16
    // pixels a radius of 20 becomes 8.
    const float limit = std::max(std::min(pixels.width(), pixels.height()) / 2, 0.0f);
    for (std::size_t i = 0; i < places.size(); ++i) {
        const float radius = std::clamp(radii[i] * pixels_per_point() + growth, 0.0f, limit);
        // Angles grow clockwise because y points down. The top left arc starts at half a turn, its
        // leftmost point, and each further corner a quarter turn later.
        visit(pixels.shrunk(radius).at(places[i]), radius, static_cast<float>(i + 2) * quarter_turn);
    }
}

void trace_rect(const Rect& pixels, const Corners& corners, float growth = 0) {
    auto& list = draw_list();
    for_each_corner(pixels, corners, growth, [&](Vec2 center, float radius, float angle) {
        // The radius is in pixels, so large corners get more segments: a radius of 9 gives 2 + 6 =
        // 8.
        const int segments = 2 + static_cast<int>(std::sqrt(radius) * 2);
        list.PathArcTo(to_imgui(center), radius, angle, angle + quarter_turn, segments);
    });
    // The arcs of a fully round end meet in one point, and a segment of no length would break the edge's smoothing.
    const auto same = [](ImVec2 a, ImVec2 b) { return std::abs(a.x - b.x) + std::abs(a.y - b.y) < 0.01f; };
    auto& path = list._Path;
    path.resize(static_cast<int>(std::unique(path.begin(), path.end(), same) - path.begin()));
    if (path.Size > 1 && same(path.front(), path.back())) path.pop_back();
}

/// Fills a rounded rectangle and returns its vertices.
std::span<ImDrawVert> fill_rect(const Rect& pixels, const Corners& corners, Color color) {
    auto& list = draw_list();
    // Remembered as an index because the buffer may move when it grows. For the same reason the
    // returned span holds only until the next drawing call.
    const int first = list.VtxBuffer.Size;
    trace_rect(pixels, corners);
    list.PathFillConvex(draw_color(color));
    return {list.VtxBuffer.begin() + first, list.VtxBuffer.end()};
}

/// A line thinner than a pixel is drawn one pixel wide and fainter.
void stroke_path(float pixel_width, Color color, bool closed) {
    // A width of 0.4 pixels is drawn one pixel wide at 40 percent of the colour.
    if (pixel_width < 1) color = faded(color, pixel_width);
    draw_list().PathStroke(draw_color(color), closed ? ImDrawFlags_Closed : 0, std::max(pixel_width, 1.0f));
}

void append_ring(std::vector<MeshVertex>& vertices, const Rect& rect, const Corners& corners, float growth,
                 Color color) {
    const float scale = pixels_per_point();
    const auto first = vertices.size();
    const auto append_arc = [&](Vec2 center, float radius, float first_angle) {
        for (std::size_t i = 0; i < arc_points; ++i) {
            // Dividing by one less than the number of points puts a point on both ends of the
            // quarter turn.
            const float angle = first_angle + quarter_turn * static_cast<float>(i) / (arc_points - 1);
            // The corners are worked out in pixels, but mesh vertices are in points, as paint_grid
            // scales them again.
            vertices.push_back(
                {.position = (center + radius * Vec2(std::cos(angle), std::sin(angle))) / scale, .color = color});
        }
    };
    for_each_corner(snapped_pixels(rect).grown(growth * scale), corners, growth * scale, append_arc);
    vertices.push_back(vertices[first]);
}

void with_texture(const Texture& texture, Body body) {
    // The draw list keeps only a bare pointer and is rendered after this call, so the frame holds
    // on to the pixels as well.
    current().frame.textures.push_back(texture.pixels());
    draw_list().PushTextureID(texture.pixels().get());
    body();
    draw_list().PopTextureID();
}

}  // namespace

ImDrawList& draw_list() { return *current().scope.window->DrawList; }

std::uint32_t draw_color(Color color) {
    const auto straight = to_straight(color);
    // ImGui blends with straight alpha, so the colour is converted first and the opacity changes
    // the alpha alone.
    return IM_COL32(straight.r, straight.g, straight.b, std::lround(straight.a * current().scope.opacity));
}

void paint_sprite(const Sprite& sprite, Vec2 pixel, std::uint32_t color) {
    if (sprite.pixels.empty()) return;
    const Rect rect = sprite.pixels.moved(pixel);
    // The reservation has to match what PrimRectUV writes: two triangles with 6 indices over 4
    // vertices.
    draw_list().PrimReserve(6, 4);
    draw_list().PrimRectUV(to_imgui(rect.min), to_imgui(rect.max), to_imgui(sprite.uv.min), to_imgui(sprite.uv.max),
                           color);
}

void paint_behind(Body body, Body background) {
    auto& list = draw_list();
    // Channel 0 is merged below channel 1, whatever the order of recording. A splitter of its own
    // for each call lets frames nest, which the one built into the draw list does not support.
    ImDrawListSplitter layers;
    layers.Split(&list, 2);
    layers.SetCurrentChannel(&list, 1);
    body();
    layers.SetCurrentChannel(&list, 0);
    background();
    layers.Merge(&list);
}

void clipped(const Rect& rect, Body body) {
    const ScopeGuard guard;
    auto& clip = current().scope.clip;
    // The narrowed clip also limits is_visible and where widgets in the body can be hit, not just
    // what is drawn.
    clip = clip.intersection(rect);
    const Rect pixels = snapped_pixels(clip);
    draw_list().PushClipRect(to_imgui(pixels.min), to_imgui(pixels.max));
    body();
    draw_list().PopClipRect();
}

bool is_visible(const Rect& rect) { return !rect.intersection(current().scope.clip).empty(); }

void paint_rect(const Rect& rect, Corners corners, Color fill, Stroke outline) {
    const Rect pixels = snapped_pixels(rect);
    if (pixels.empty() || !is_visible(rect)) return;
    if (fill.a > 0) fill_rect(pixels, corners, fill);
    stroke_rect(rect, corners, outline);
}

void stroke_rect(const Rect& rect, Corners corners, Stroke outline) {
    if (!shows(outline) || !is_visible(rect)) return;
    const float width = outline.width * pixels_per_point();
    // A stroke is centred on its path. Moving the path in by half the width, and reducing the
    // radii by as much, keeps the outline inside the rectangle with its outer edge on a pixel
    // border: a line of one pixel runs 0.5 pixels inside.
    const float inset = std::max(width, 1.0f) / 2;
    trace_rect(snapped_pixels(rect).shrunk(inset), corners, -inset);
    stroke_path(width, outline.color, true);
}

void paint_vertical_gradient_rect(const Rect& rect, Corners corners, Color top, Color bottom) {
    const Rect pixels = snapped_pixels(rect);
    if (pixels.empty()) return;
    // The white fill only supplies the geometry; its vertices are recoloured by their height.
    for (auto& vertex : fill_rect(pixels, corners, white)) {
        const bool on_fringe = (vertex.col & IM_COL32_A_MASK) == 0;
        vertex.col = draw_color(mix(top, bottom, (vertex.pos.y - pixels.min.y) / pixels.height()));
        // The outer vertices of the smoothed edge have no alpha. They must stay that way, or the
        // edge would turn hard and the shape grow.
        if (on_fringe) vertex.col &= ~IM_COL32_A_MASK;
    }
}

void paint_shadow(const Rect& rect, Corners corners, const Shadow& shadow) {
    if (shadow.color.a == 0 || rect.empty()) return;
    // Rounded rings from the solid core outwards, whose alphas follow the edge of a blurred step.
    constexpr std::array ring_alphas{1.0f, 0.84f, 0.5f, 0.16f, 0.0f};
    const Rect outline = rect.moved(shadow.offset);
    // The first row of the grid repeats the centre once for each ring point, so the cells up to
    // the innermost ring form a fan that fills the core.
    std::vector<MeshVertex> vertices(ring_points, {.position = outline.center(), .color = shadow.color});
    for (std::size_t ring = 0; ring < ring_alphas.size(); ++ring) {
        // Runs from -0.5 to 0.5. With a blur of 16 and no spread the rings lie at -8, -4, 0, 4 and
        // 8 points, so the half-strength ring falls on the rectangle's own edge.
        const float position = static_cast<float>(ring) / (ring_alphas.size() - 1) - 0.5f;
        append_ring(vertices, outline, corners, shadow.spread + shadow.blur * position,
                    faded(shadow.color, ring_alphas[ring]));
    }
    paint_grid(vertices, ring_points);
}

void paint_circle(Vec2 center, float radius, Color fill, Stroke outline) {
    const float scale = pixels_per_point();
    // Not snapped, so a circle can move by fractions of a pixel. The radius goes to the fill and
    // the trace in points, because the corner code scales it.
    const Rect pixels = Rect::centered(center * scale, Vec2(2 * radius * scale));
    if (pixels.empty()) return;
    if (fill.a > 0) fill_rect(pixels, radius, fill);
    if (!shows(outline)) return;
    // Unlike in stroke_rect, the outline is centred on the edge, and half of it lies outside the
    // radius.
    trace_rect(pixels, radius);
    stroke_path(outline.width * scale, outline.color, true);
}

void paint_triangle(Vec2 a, Vec2 b, Vec2 c, Color fill) {
    // The smoothed edge lies outside only for a clockwise outline.
    if ((b.x - a.x) * (c.y - a.y) < (b.y - a.y) * (c.x - a.x)) std::swap(b, c);
    draw_list().AddTriangleFilled(to_pixel(a), to_pixel(b), to_pixel(c), draw_color(fill));
}

void paint_line(Vec2 from, Vec2 to, Stroke stroke) {
    if (!shows(stroke)) return;
    const float scale = pixels_per_point();
    const float width = stroke.width * scale;
    for (int axis = 0; axis < 2; ++axis) {
        if (from[axis] != to[axis]) continue;
        const float half = std::max(width, 1.0f) / 2;
        // A horizontal or vertical line is moved so that its sides fall on pixel borders. At scale
        // 1 and width 1, a line at 10 moves to 10.5 and fills the pixel from 10 to 11; with width
        // 2 it stays at 10.
        from[axis] = to[axis] = (std::floor(from[axis] * scale - half + 0.5f) + half) / scale;
    }
    paint_polyline(std::array{from, to}, stroke);
}

void paint_dashed_line(Vec2 from, Vec2 to, Stroke stroke, float dash, float gap) {
    const float length = glm::distance(from, to);
    for (float start = 0; start < length; start += dash + gap) {
        // The last dash is cut at the end of the line: a length of 10 with dashes of 4 and gaps of
        // 2 gives 0 to 4 and 6 to 10. The sum of dash and gap must be positive for the loop to
        // advance. A line of no length skips the loop and with it the division by the length.
        const float end = std::min(start + dash, length);
        paint_line(from + (to - from) * (start / length), from + (to - from) * (end / length), stroke);
    }
}

void paint_polyline(std::span<const Vec2> points, Stroke stroke, bool closed) {
    if (!shows(stroke)) return;
    // A point equal to the one before it is dropped, since a segment of no length has no direction
    // to smooth along.
    for (const Vec2 point : points) draw_list().PathLineToMergeDuplicate(to_pixel(point));
    stroke_path(stroke.width * pixels_per_point(), stroke.color, closed);
}

void paint_image(const Texture& texture, const Rect& rect, Color tint, Corners corners) {
    const Rect pixels = snapped_pixels(rect);
    if (!texture || pixels.empty() || !is_visible(rect)) return;
    with_texture(texture, [&] {
        // The fill points its vertices at a white pixel; replacing their coordinates stretches the
        // whole texture over the rectangle, while the rounded corners stay.
        for (auto& vertex : fill_rect(pixels, corners, tint))
            vertex.uv = to_imgui((Vec2(vertex.pos.x, vertex.pos.y) - pixels.min) / pixels.size());
    });
}

void paint_grid(std::span<const MeshVertex> vertices, std::size_t columns, const Texture& texture) {
    const auto write = [&] {
        auto& list = draw_list();
        // The vertices come row by row, in full rows of at least two columns, and there must be at
        // least one row. A shadow has 6 rows of 25, which makes 5 * 24 = 120 cells and 720
        // indices.
        const auto cells = (vertices.size() / columns - 1) * (columns - 1);
        list.PrimReserve(static_cast<int>(6 * cells), static_cast<int>(vertices.size()));
        for (std::size_t cell = 0; cell < cells; ++cell) {
            // The last vertex of a row starts no cell, and the division skips it: with 25 columns,
            // cell 24 begins at vertex 25. The base index is read after PrimReserve, which may
            // reset it, and before the vertices are written, which moves it on.
            const auto above = list._VtxCurrentIdx + cell + cell / (columns - 1), below = above + columns;
            for (const auto corner : {above, above + 1, below, above + 1, below + 1, below})
                list.PrimWriteIdx(static_cast<ImDrawIdx>(corner));
        }
        for (const auto& vertex : vertices) {
            // Without a texture the font atlas is bound, and its white pixel leaves the vertex
            // colours as they are.
            const ImVec2 uv = texture ? to_imgui(vertex.uv) : list._Data->TexUvWhitePixel;
            list.PrimWriteVtx(to_pixel(vertex.position), uv, draw_color(vertex.color));
        }
    };
    texture ? with_texture(texture, write) : write();
}

}  // namespace kestrune::ui
