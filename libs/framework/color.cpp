/*
 * Converts between premultiplied and straight colours, and changes or mixes colours in their
 * straight form. Alpha is applied and removed in linear light, so a channel goes from sRGB to
 * linear and back, with a rounding to bytes that costs precision at low alpha.
 */
#include "framework/color.hpp"

#include <algorithm>
#include <cmath>

#include "base/math.hpp"
#include "framework/theme.hpp"

namespace kestrune::ui {
namespace {

std::uint8_t to_byte(float value) { return saturating_cast<std::uint8_t>(std::round(value)); }

std::uint8_t scale_light(std::uint8_t channel, float factor) {
    // Dividing by alpha can overshoot 1, because the stored bytes were rounded; the cap absorbs
    // that.
    return to_byte(255 * linear_to_srgb(std::min(srgb_to_linear(channel / 255.0f) * factor, 1.0f)));
}

Color premultiply(StraightColor c) {
    if (c.a == 255) return {c.r, c.g, c.b};
    const float alpha = c.a / 255.0f;
    return {scale_light(c.r, alpha), scale_light(c.g, alpha), scale_light(c.b, alpha), c.a};
}

}  // namespace

Themed::operator Color() const { return visuals().dark_mode ? dark : light; }

StraightColor to_straight(Color c) {
    // Alpha 0 would divide by zero, and alpha 255 changes nothing.
    if (c.a == 255 || c.a == 0) return {c.r, c.g, c.b, c.a};
    const float factor = 255.0f / c.a;
    return {scale_light(c.r, factor), scale_light(c.g, factor), scale_light(c.b, factor), c.a};
}

// A colour at alpha 0 has lost its hue, so raising the alpha of `transparent` gives black.
Color with_alpha(Color color, std::uint8_t alpha) {
    const auto straight = to_straight(color);
    return premultiply({straight.r, straight.g, straight.b, alpha});
}

Color faded(Color color, float opacity) { return with_alpha(color, to_byte(color.a * opacity)); }

Color mix(Color from, Color to, float weight) {
    const auto a = to_straight(from), b = to_straight(to);
    // Blends the sRGB bytes as they are: halfway from 0 to 255 is 127.5, which rounds to 128.
    const auto blend = [t = std::clamp(weight, 0.0f, 1.0f)](float x, float y) { return to_byte(x + (y - x) * t); };
    return premultiply({blend(a.r, b.r), blend(a.g, b.g), blend(a.b, b.b), blend(a.a, b.a)});
}

}  // namespace kestrune::ui
