/*
 * Paints a library card's picture as a grid of colored vertices, so that one mesh gives both the
 * fade and the rounded corners at the right. The picture is placed first and cut to the region at
 * the card's right; rows of vertices then follow the corner curve, each with an opacity of its
 * own. Proportions come from the shared thumbnail view settings.
 */
#include "gui/panels/card_thumbnail.hpp"

#include <algorithm>

#include "framework/paint.hpp"
#include "render/thumbnail.hpp"

namespace kestrune {
namespace {

constexpr const ThumbnailView& look = current_thumbnail_view;
constexpr std::size_t column_count = 25;

/// The heights of the mesh's rows: evenly spread for the fade, and closer in the corners for their curve.
std::vector<float> row_heights(const ui::Rect& inner, float radius) {
    constexpr int bands = 8, corner_bands = 6;
    std::vector<float> rows;
    // For a height of 80 and a radius of 12, the bands give 0, 10, 20 up to 80 and the corners add
    // 2, 4, 6, 8, 10 and their mirror images from the bottom.
    for (int k = 0; k <= bands; ++k) rows.push_back(std::lerp(inner.min.y, inner.max.y, static_cast<float>(k) / bands));
    for (int k = 1; k < corner_bands; ++k) {
        const float depth = radius * static_cast<float>(k) / corner_bands;
        rows.insert(rows.end(), {inner.min.y + depth, inner.max.y - depth});
    }
    std::ranges::sort(rows);
    // Drops rows that all but coincide, such as the two at 10 in that case, which would make
    // slivers of no height. It compares neighbors, so the rows must be sorted first.
    rows.erase(std::unique(rows.begin(), rows.end(), [](float a, float b) { return b - a < 0.01f; }), rows.end());
    return rows;
}

float right_edge_at(float y, const ui::Rect& inner, float radius) {
    // How far the row lies inside a corner's height: 0 between the corners, the full radius at the
    // very top or bottom. With a right edge of 100 and a radius of 12, the result runs from 100
    // down to 88.
    const float into_corner = std::max({inner.min.y + radius - y, y - (inner.max.y - radius), 0.0f});
    return inner.max.x - radius + std::sqrt(std::max(radius * radius - into_corner * into_corner, 0.0f));
}

float fade(float distance, float length, float exponent) {
    return std::pow(std::clamp(distance / length, 0.0f, 1.0f), exponent);
}

float opacity_at(Vec2 point, const ui::Rect& region) {
    const float from_edge = look.fade_at_bottom ? region.max.y - point.y : point.y - region.min.y;
    // The fades multiply, so a point at the region's left edge is fully transparent whatever its
    // height.
    return fade(point.x - region.min.x, look.horizontal_fade_fraction * region.width(), look.horizontal_fade_exponent) *
           fade(from_edge, look.vertical_fade_fraction * region.height(), look.vertical_fade_exponent);
}

}  // namespace

void paint_card_thumbnail(const CardPicture& picture, const ui::Rect& inner, float corner_radius) {
    const float side = look.picture_scale * inner.height();
    const Vec2 center{inner.max.x - std::max(look.picture_right_inset, side / 2), inner.center().y};
    const auto whole = ui::Rect::centered(center, Vec2(side * picture.zoom));
    const auto region = inner.shrunk({.left = (1 - look.picture_region_fraction) * inner.width()});
    const auto shown = whole.intersection(region);
    if (!picture.texture || picture.alpha <= 0 || shown.empty()) return;

    // Capping the radius at the visible width keeps every row's right end from falling left of its
    // start.
    const float radius = std::min({corner_radius, inner.height() / 2, shown.width()});
    std::vector<ui::MeshVertex> vertices;
    for (const float y : row_heights(inner, radius)) {
        const float right = std::min(shown.max.x, right_edge_at(y, inner, radius));
        for (std::size_t column = 0; column < column_count; ++column) {
            // Each row spreads its 25 points up to its own right end, so the columns draw together
            // in the corners. Dividing by 24 puts the last point exactly on the edge.
            const Vec2 point{std::lerp(shown.min.x, right, static_cast<float>(column) / (column_count - 1)), y};
            const auto color = ui::faded(ui::white, picture.alpha * opacity_at(point, region));
            // Texture coordinates are relative to the whole picture, so cutting it to the region
            // crops it without squeezing.
            vertices.push_back({point, (point - whole.min) / whole.size(), color});
        }
    }
    ui::paint_grid(vertices, column_count, picture.texture);
}

}  // namespace kestrune
