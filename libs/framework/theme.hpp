#pragma once

#include <string_view>

#include "framework/color.hpp"
#include "framework/geometry.hpp"

namespace kestrune::ui {

inline constexpr float body_text_size = 12.5f;
inline constexpr float heading_text_size = 18;
/// The height of a plain row or button.
inline constexpr float interact_height = 18;
inline constexpr Vec2 item_spacing{8, 4};
inline constexpr Vec2 button_padding{4, 1};
inline constexpr float window_corner_radius = 6;
inline constexpr Margin window_margin = Margin::all(6);

struct Stroke {
    float width = 0;
    Color color = transparent;
};

struct Shadow {
    Vec2 offset{0};
    float blur = 0;
    float spread = 0;
    Color color = transparent;
};

/// How a standard widget looks in one interaction state.
struct WidgetVisuals {
    Color fill;
    Stroke outline;
    Color text;
    /// How far the background reaches beyond the widget.
    float expansion = 0;
};

struct Visuals {
    bool dark_mode = true;
    /// `noninteractive.text` is the colour of plain text and its outline that of separators.
    WidgetVisuals noninteractive, inactive, hovered, active;
    Color accent;
    Color selection_fill;
    Color strong_text;
    Color weak_text;
    /// Behind text fields and the tracks of bars.
    Color extreme_background;
    Color window_fill;
    Stroke window_stroke;
    Stroke text_cursor;
    Shadow window_shadow, popup_shadow;
};

/// The visuals of the current context.
Visuals& visuals();

inline Color accent() { return visuals().accent; }
/// The accent for text, deepened in the light look, where a bright colour could not be read.
Color accent_text();

/// Icons and glyphs at rest, and under the pointer.
inline constexpr Themed weak_tint{gray(176), {113, 113, 122}};
inline constexpr Themed strong_tint{gray(242), {39, 39, 42}};
/// Values and titles, and the labels and hints that go with them.
inline constexpr Themed primary_text{white, {30, 32, 40}};
inline constexpr Themed secondary_text{gray(160), {95, 95, 105}};

/// False only for "dark", in any letter case and with any white space around it.
bool is_light_palette_name(std::string_view name);

/// Replaces the visuals with the stock light or dark set.
void apply_theme_visuals(bool light);

/// Tints the pressed state, selections and links.
void apply_theme_accent(Color accent);

/// Sets the window and popup shadows for the look in use.
void apply_theme_spacing();

}  // namespace kestrune::ui
