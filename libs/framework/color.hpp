#pragma once

#include <cstdint>

namespace kestrune::ui {

/// sRGB bytes whose alpha was already applied in linear light: {75, 75, 75, 18} is white at alpha 18.
struct Color {
    std::uint8_t r = 0, g = 0, b = 0, a = 255;

    bool operator==(const Color&) const = default;
};

constexpr Color gray(std::uint8_t level) { return {level, level, level}; }

inline constexpr Color white = gray(255);
inline constexpr Color black = gray(0);
inline constexpr Color transparent{0, 0, 0, 0};

/// One colour for each look. It converts to the colour of the look in use.
struct Themed {
    Color dark, light;

    operator Color() const;
};

/// sRGB bytes with a separate alpha, which is how draw lists blend.
struct StraightColor {
    std::uint8_t r, g, b, a;
};

StraightColor to_straight(Color color);

/// The same hue at another alpha.
Color with_alpha(Color color, std::uint8_t alpha);

/// The same hue with its alpha multiplied by `opacity`.
Color faded(Color color, float opacity);

/// Interpolates hue and alpha separately; `weight` is clamped to 0..1.
Color mix(Color from, Color to, float weight);

}  // namespace kestrune::ui
