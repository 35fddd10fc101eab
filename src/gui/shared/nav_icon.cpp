/*
 * Turns `NavIcon` values into textures and draws icon buttons with them. An icon is found by the
 * name at its enumerator's index, which also gives its embedded file's name. `nav_icon_widget` is
 * the general button and `icon_button` its plain form, while `nav_icon_button` uses the bolder
 * textures of `control_texture`. The caller passes in the selection and acts on the click.
 */
#include "gui/shared/nav_icon.hpp"

#include <algorithm>
#include <array>

#include "base/embedded.hpp"
#include "framework/ui.hpp"

namespace kestrune {

EmbeddedFiles icon_files();

namespace {

// The entries follow the order of the enumerators. The assertion below compares counts alone, so a
// swapped pair would still compile, and it relies on `Logs` being the last enumerator.
constexpr auto icon_names = std::to_array<std::string_view>(
    {"file",      "mesh",          "hierarchy",    "settings",   "message-square", "eye",         "sun",
     "animation", "play",          "pause",        "repeat",     "skeleton",       "rest-pose",   "close",
     "info",      "sparkles",      "chevron-down", "chevron-up", "wrench",         "scan-search", "download",
     "update",    "sidebar-right", "blender",      "logs"});
static_assert(icon_names.size() == static_cast<std::size_t>(NavIcon::Logs) + 1);

constexpr float control_icon_side = 16;
constexpr ui::Themed disabled_tint{ui::gray(95), {186, 186, 192}};

std::string_view name_of(NavIcon icon) { return icon_names[static_cast<std::size_t>(icon)]; }

/// Widens every stroke without letting the glyph grow beyond its own box.
ui::Texture thickened(const ui::Texture& plain) {
    const ui::Rect box = visible_pixels(plain);
    if (box.empty()) return plain;
    const auto& source = *plain.pixels();
    const glm::ivec2 size(plain.size()), first(box.min), end(box.max);
    // A 96-pixel icon gets a reach of 96 / 48 = 2 pixels on either side of a stroke; small ones
    // still get 1.
    const int reach = std::max(std::min(size.x, size.y) / 48, 1);
    const auto offset = [&](int x, int y) { return static_cast<std::size_t>(y * size.x + x) * 4; };
    const auto strongest_around = [&](int x, int y) {
        std::uint8_t alpha = 0;
        for (int v = std::max(y - reach, 0); v <= std::min(y + reach, size.y - 1); ++v) {
            for (int u = std::max(x - reach, 0); u <= std::min(x + reach, size.x - 1); ++u)
                alpha = std::max(alpha, source.bytes[offset(u, v) + 3]);
        }
        return alpha;
    };

    // Reading the source while writing to a copy keeps widened pixels from spreading again.
    Image bold{source.width, source.height, source.bytes};
    for (int y = first.y; y < end.y; ++y) {
        // `fill_n` returns the position after the three white colour bytes, which is the pixel's
        // alpha.
        for (int x = first.x; x < end.x; ++x) *std::fill_n(&bold.pixels[offset(x, y)], 3, 255) = strongest_around(x, y);
    }
    return ui::Texture(bold);
}

ui::Texture control_texture(NavIcon icon) {
    if (icon == NavIcon::Play || icon == NavIcon::Pause) return nav_icon_texture(icon);
    return ui::cached_texture(std::string(name_of(icon)) + "_bold_control",
                              [&] { return thickened(nav_icon_texture(icon)); });
}

}  // namespace

ui::Texture nav_icon_texture(NavIcon icon) {
    return ui::icon_texture(name_of(icon), find_embedded(icon_files(), std::string(name_of(icon)) + ".png"));
}

ui::Color nav_icon_tint(NavIconStyle style, bool selected, bool hovered) {
    if (style == NavIconStyle::Pulse) return ui::pulse_color(hovered, ui::weak_tint, ui::strong_tint);
    if (!selected && !hovered) return ui::weak_tint;
    return style == NavIconStyle::Plain ? ui::accent_text() : ui::strong_tint;
}

// Leaves 4 points on each side within the limits: a 24-point button gets 16, and one of 40 is held
// at 20.
float nav_icon_side(float button_size) { return std::clamp(button_size - 8, 12.0f, 20.0f); }

bool nav_icon_widget(std::string_view id, std::string_view tooltip, bool selected, NavIconStyle style,
                     const ui::Texture& icon, float size) {
    // Without a texture no widget is added, so the button takes up no room either.
    if (!icon) return false;
    const auto button = ui::widget(id, Vec2(size)).tooltip(tooltip);
    ui::paint_icon(icon, button.rect.center(), nav_icon_side(size), nav_icon_tint(style, selected, button.hovered));
    return button.clicked;
}

bool icon_button(std::string_view id, NavIcon icon, std::string_view tooltip, bool selected, float size) {
    return nav_icon_widget(id, tooltip, selected, NavIconStyle::Plain, nav_icon_texture(icon), size);
}

ui::Response nav_icon_button(std::string_view tooltip, NavIcon icon, const NavButtonOptions& options) {
    // A disabled button senses hovering alone, so it reports no click but can still show its
    // tooltip.
    const auto button =
        ui::widget(name_of(icon), Vec2(options.size), options.enabled ? ui::Sense::Click : ui::Sense::Hover);
    if (options.framed) ui::paint_widget_background(button, options.corner_radii);
    const ui::Color tint =
        options.enabled ? nav_icon_tint(NavIconStyle::Plain, options.selected, button.hovered) : disabled_tint;
    ui::paint_icon(control_texture(icon), button.rect.center(), control_icon_side, tint);
    return button.tooltip(tooltip);
}

ui::Rect visible_pixels(const ui::Texture& icon) {
    if (!icon) return {};
    const auto& image = *icon.pixels();
    // The box starts inside out, so the first visible pixel sets both corners, and without one it
    // stays inverted and counts as empty. The added 1 makes the far edge exclusive: a lone pixel
    // at (3, 5) gives (3, 5) to (4, 6).
    ui::Rect box{icon.size(), {0, 0}};
    for (std::size_t i = 0; i < image.bytes.size() / 4; ++i) {
        const Vec2 pixel(i % image.width, i / image.width);
        if (image.bytes[i * 4 + 3] != 0) box = {glm::min(box.min, pixel), glm::max(box.max, pixel + 1.0f)};
    }
    return box;
}

}  // namespace kestrune
