#include "gui/panels/sun_dial.hpp"

#include <algorithm>
#include <array>

#include "framework/ui.hpp"

namespace kestrune {
namespace {

constexpr float smallest_side = 72, full_side = 176, smallest_scale = 0.72f;
/// Near the centre the slightest move would swing the sun right round.
constexpr float dead_zone_radius = 44;

// At the full side.
constexpr float ring_inset = 19.6f, ring_clearance = 26.75f, disc_radius = 40;
constexpr float sun_radius = 10, ray_start = 12.8f, ray_end = 17.6f;

/// On the screen, where y grows downwards.
Vec2 direction_of(float azimuth) { return {std::cos(azimuth), -std::sin(azimuth)}; }

/// The ring stops `clearance` short of the sun on either side.
void paint_open_ring(Vec2 center, float radius, float azimuth, float clearance, ui::Color color) {
    constexpr std::size_t segments = 96;
    const float half_gap = 2 * std::asin(std::min(clearance / (2 * radius), 1.0f));
    const float step = 2 * (pi - half_gap) / segments;
    std::array<Vec2, segments + 1> points;
    for (std::size_t i = 0; i < points.size(); ++i)
        points[i] = center + radius * direction_of(azimuth + half_gap + step * static_cast<float>(i));
    ui::paint_polyline(points, {1.25f, color});
}

void paint_sun(Vec2 center, float scale, ui::Color color) {
    constexpr int ray_count = 8;
    const ui::Stroke stroke{1.5f * std::max(scale, 0.85f), color};
    ui::paint_circle(center, sun_radius * scale, ui::transparent, stroke);
    for (int i = 0; i < ray_count; ++i) {
        const Vec2 ray = scale * direction_of(2 * pi * static_cast<float>(i) / ray_count);
        // As a polyline, so that the upright rays do not jump from pixel to pixel while the others glide.
        ui::paint_polyline(std::array{center + ray * ray_start, center + ray * ray_end}, stroke);
    }
}

void paint_dial(const ui::Rect& rect, float azimuth, bool active) {
    const float scale = std::max(rect.width() / full_side, smallest_scale);
    const float radius = rect.width() / 2 - ring_inset * scale;
    const ui::Color ring = ui::faded(ui::secondary_text, active ? 1 : 0.8f);
    paint_open_ring(rect.center(), radius, azimuth, ring_clearance * scale, ring);
    ui::paint_circle(rect.center(), disc_radius * scale, ui::faded(ring, 0.28f), {1.35f, ring});
    paint_sun(rect.center() + radius * direction_of(azimuth), scale, ui::faded(ui::primary_text, active ? 1 : 0.82f));
}

}  // namespace

ui::Response sun_dial(float& azimuth) {
    const float side = std::clamp(ui::available_width(), smallest_side, full_side);
    const Vec2 center = ui::allocate({ui::available_width(), side}).center();
    const auto dial = ui::interact("sun_dial", ui::Rect::centered(center, Vec2(side)));
    if (const auto pointer = ui::input().pointer; pointer && (dial.held || dial.clicked)) {
        const Vec2 offset = *pointer - center;
        if (glm::length(offset) >= dead_zone_radius) azimuth = -std::atan2(offset.y, offset.x);
    }
    paint_dial(dial.rect, azimuth, dial.hovered || dial.held);
    return dial.cursor(dial.held ? ui::Cursor::Grabbing : ui::Cursor::Grab);
}

}  // namespace kestrune
