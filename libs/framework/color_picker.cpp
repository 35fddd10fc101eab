/*
 * Shows a colour swatch whose popup holds a field for saturation and value and a bar for hue.
 * Picking works in HSV over sRGB, while the caller's colour is linear. It is converted back only
 * in frames where a field is held, so merely opening the picker does not alter it. Both fields
 * share one routine, which asks a callback for the colour at each point.
 */
#include <imgui.h>

#include "framework/context_state.hpp"
#include "framework/paint.hpp"
#include "framework/popup.hpp"
#include "framework/widgets.hpp"

namespace kestrune::ui {
namespace {

constexpr Vec2 swatch_size{40, interact_height};
constexpr Vec2 shade_field_size{180, 130}, hue_bar_size{180, 14};

/// Hue, saturation and value of the sRGB colour, each 0 to 1.
Vec3 to_hsv(Vec3 linear) {
    Vec3 hsv;
    ImGui::ColorConvertRGBtoHSV(linear_to_srgb(linear.r), linear_to_srgb(linear.g), linear_to_srgb(linear.b), hsv.x,
                                hsv.y, hsv.z);
    return hsv;
}

Vec3 to_srgb(Vec3 hsv) {
    Vec3 rgb;
    ImGui::ColorConvertHSVtoRGB(hsv.x, hsv.y, hsv.z, rgb.r, rgb.g, rgb.b);
    return rgb;
}

Color to_color(Vec3 hsv) {
    // The clamp comes before the conversion to bytes, which is undefined for floats out of range.
    const glm::vec<3, std::uint8_t> bytes(glm::round(glm::clamp(to_srgb(hsv), 0.0f, 1.0f) * 255.0f));
    return {bytes.r, bytes.g, bytes.b};
}

/// A field of colours that moves `position` (0 to 1 both ways) while it is held, and says so.
bool pick_in_field(std::string_view name, Vec2 size, Vec2& position, FunctionRef<Vec3(Vec2)> hsv_at) {
    constexpr int cells = 12, side = cells + 1;
    const auto field = widget(name, size);
    // While the field is held but the pointer is outside the window, there is no position to read
    // and the old one stays.
    const bool picking = field.held && input().pointer;
    // The pointer may leave the field while holding it, so the fraction is clamped: 90 of 180
    // gives 0.5, and 200 gives 1.
    if (picking) position = glm::clamp((*input().pointer - field.rect.min) / size, 0.0f, 1.0f);

    std::vector<MeshVertex> vertices;
    for (int i = 0; i < side * side; ++i) {
        // Twelve cells need thirteen vertices a side for the fractions to run from 0 to 1. Vertex
        // 20 is column 7 of row 1, at (7/12, 1/12).
        const Vec2 fraction = Vec2(i % side, i / side) / float{cells};
        vertices.push_back({.position = field.rect.at(fraction), .color = to_color(hsv_at(fraction))});
    }
    paint_grid(vertices, side);

    // The bar has no vertical meaning, so its marker stays in the middle.
    const Vec2 marker = field.rect.at({position.x, size == hue_bar_size ? 0.5f : position.y});
    paint_circle(marker, 6, to_color(hsv_at(position)), {1, black});
    paint_circle(marker, 5, transparent, {1.5f, white});
    return picking;
}

bool show_picker(Vec3& hsv) {
    set_spacing_y(8);
    // Value grows upwards while y grows downwards, hence the flip here and back again below.
    Vec2 shade{hsv.y, 1 - hsv.z}, hue{hsv.x, 0};
    bool picking =
        pick_in_field("shade", shade_field_size, shade, [&](Vec2 at) { return Vec3(hsv.x, at.x, 1 - at.y); });
    // Both fields must run in each frame to be painted, so the results are joined without
    // short-circuiting.
    picking |= pick_in_field("hue", hue_bar_size, hue, [](Vec2 at) { return Vec3(at.x, 1, 1); });
    hsv = {hue.x, shade.x, 1 - shade.y};
    return picking;
}

}  // namespace

Response color_edit_button(std::string_view name, Vec3& linear_rgb) {
    auto swatch = widget(name, swatch_size);
    paint_rect(swatch.rect, 4, to_color(to_hsv(linear_rgb)),
               swatch.hovered ? visuals().hovered.outline : visuals().noninteractive.outline);

    // Greys have no hue and black has no saturation, so an open picker works on its own copy.
    auto& hsv = current().popup.picked_hsv;
    // The copy is refreshed only on this click. If `linear_rgb` changes elsewhere while the picker
    // is open, the swatch follows but the picker does not.
    if (swatch.clicked) {
        toggle_popup(swatch.id);
        hsv = to_hsv(linear_rgb);
    }
    popup(swatch.id, swatch.rect, {}, [&] { swatch.changed = show_picker(hsv); });
    if (swatch.changed) {
        const Vec3 rgb = to_srgb(hsv);
        linear_rgb = {srgb_to_linear(rgb.r), srgb_to_linear(rgb.g), srgb_to_linear(rgb.b)};
    }
    return swatch;
}

}  // namespace kestrune::ui
