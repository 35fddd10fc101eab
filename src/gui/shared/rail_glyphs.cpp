/*
 * Draws three icons as vector strokes whose proportions come from an icon texture.
 * `measure_rail_glyph` reads the texture's visible box and stroke width as fractions, and
 * `paint_rail_glyph` applies them to the icon's box on the screen. `has_rail_glyph` tells which
 * icons can be drawn this way; for the others painting does nothing. The page and the bubble are
 * traced with `Outline`, and the gear is computed point by point.
 */
#include "gui/shared/rail_glyphs.hpp"

#include <vector>

#include "framework/paint.hpp"

namespace kestrune {
namespace {

/// An outline in fractions of the rectangle that it is drawn in.
class Outline {
public:
    Outline(const ui::Rect& rect, Vec2 start) : rect_(rect), points_{rect.at(start)} {}

    Outline& line_to(Vec2 point) {
        points_.push_back(rect_.at(point));
        return *this;
    }

    /// A cubic Bézier segment.
    Outline& curve_to(Vec2 first_control, Vec2 second_control, Vec2 end) {
        // The start is copied, because adding points may move the vector's storage. It is already
        // in the list, so sampling begins at 0.25.
        const Vec2 a = points_.back(), b = rect_.at(first_control), c = rect_.at(second_control), d = rect_.at(end);
        for (const float t : {0.25f, 0.5f, 0.75f, 1.0f}) {
            const float s = 1 - t;
            points_.push_back(s * s * s * a + 3 * s * s * t * b + 3 * s * t * t * c + t * t * t * d);
        }
        return *this;
    }

    void paint_open(ui::Stroke stroke) const { ui::paint_polyline(points_, stroke); }
    void paint_closed(ui::Stroke stroke) const { ui::paint_polyline(points_, stroke, true); }

private:
    ui::Rect rect_;
    // Already converted through `rect_`, and never empty, since `curve_to` continues from the last
    // point.
    std::vector<Vec2> points_;
};

void paint_page(const ui::Rect& rect, ui::Stroke stroke) {
    // The corner is cut at 45 degrees on the screen, whatever the page's proportions.
    const float aspect = rect.width() / rect.height(), fold = 0.36f * aspect;
    Outline(rect, {0.64f, 0})
        .line_to({1, fold})
        .line_to({1, 0.88f})
        .curve_to({1, 0.95f}, {0.95f, 1}, {0.88f, 1})
        .line_to({0.12f, 1})
        .curve_to({0.05f, 1}, {0, 0.95f}, {0, 0.88f})
        .line_to({0, 0.12f})
        .curve_to({0, 0.05f}, {0.05f, 0}, {0.12f, 0})
        .paint_closed(stroke);
    Outline(rect, {0.64f, 0})
        .line_to({0.64f, 0.26f * aspect})
        .curve_to({0.64f, 0.32f * aspect}, {0.68f, fold}, {0.74f, fold})
        .line_to({1, fold})
        .paint_open(stroke);
}

void paint_gear(const ui::Rect& rect, ui::Stroke stroke) {
    constexpr int point_count = 32;
    constexpr float root_radius = 0.38f, tooth_radius = 0.5f, hub_radius = 0.19f;
    std::vector<Vec2> points;
    float reach = 0;
    for (int i = 0; i < point_count; ++i) {
        const float angle = static_cast<float>(i) * 2 * pi / point_count;
        // Two of every four points lie at the root and two at the tip, which makes 32 / 4 = 8
        // teeth.
        const float radius = i % 4 == 0 || i % 4 == 3 ? root_radius : tooth_radius;
        points.push_back(radius * Vec2(std::cos(angle), std::sin(angle)));
        reach = std::max(reach, std::abs(points.back().x));
    }
    // No tip point lies on an axis, so the gear reaches only 0.5 * cos(11.25°), about 0.49.
    // Dividing by that reach makes it fill the rectangle from edge to edge.
    for (auto& point : points) point = rect.at(point / (2 * reach) + 0.5f);
    ui::paint_polyline(points, stroke, true);
    ui::paint_circle(rect.center(), hub_radius * rect.width(), ui::transparent, stroke);
}

void paint_speech_bubble(const ui::Rect& rect, ui::Stroke stroke) {
    Outline(rect, {0.88f, 0})
        .curve_to({0.95f, 0}, {1, 0.05f}, {1, 0.12f})
        .line_to({1, 0.64f})
        .curve_to({1, 0.71f}, {0.95f, 0.76f}, {0.88f, 0.76f})
        .line_to({0.24f, 0.76f})
        .line_to({0, 1})
        .line_to({0, 0.12f})
        .curve_to({0, 0.05f}, {0.05f, 0}, {0.12f, 0})
        .paint_closed(stroke);
}

}  // namespace

std::optional<RailGlyphMetrics> measure_rail_glyph(const ui::Texture& reference) {
    const ui::Rect box = visible_pixels(reference);
    if (box.empty()) return std::nullopt;
    const auto& image = *reference.pixels();
    // The stroke is the first run of pixels on the middle row with an alpha of at least 128, so
    // faint edges do not count. A run of 6 in a box 64 wide gives about 0.094.
    const auto row = static_cast<std::size_t>(box.center().y), end = static_cast<std::size_t>(box.max.x);
    const auto is_solid = [&](std::size_t x) { return image.bytes[(row * image.width + x) * 4 + 3] >= 128; };

    auto x = static_cast<std::size_t>(box.min.x);
    while (x < end && !is_solid(x)) ++x;
    float run = 0;
    for (; x < end && is_solid(x); ++x) ++run;
    if (run == 0) return std::nullopt;
    return RailGlyphMetrics{{box.min / reference.size(), box.max / reference.size()}, run / box.width()};
}

bool has_rail_glyph(NavIcon icon) {
    return icon == NavIcon::File || icon == NavIcon::Settings || icon == NavIcon::MessageSquare;
}

void paint_rail_glyph(NavIcon icon, const RailGlyphMetrics& metrics, const ui::Rect& icon_box, ui::Color tint) {
    const ui::Rect box{icon_box.at(metrics.box.min), icon_box.at(metrics.box.max)};
    const ui::Stroke stroke{metrics.stroke_fraction * box.width(), tint};
    // A stroke lies half on either side of its path, so this inset puts its outer edge on the box.
    const float inset = stroke.width / 2;
    // The page takes its width and centre from the measured box, but spans the icon's whole
    // height.
    if (icon == NavIcon::File)
        paint_page(ui::Rect::centered(box.center(), {box.width(), icon_box.height()}).shrunk(inset), stroke);
    if (icon == NavIcon::Settings) paint_gear(box.shrunk(inset), stroke);
    if (icon == NavIcon::MessageSquare) paint_speech_bubble(box.shrunk(inset), stroke);
}

}  // namespace kestrune
