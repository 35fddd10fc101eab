#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "framework/ui.hpp"
#include "utils/translate.hpp"

// The widgets that all panels share, so that sizes and colours are the same everywhere.

namespace kestrune {

using ui::toggle_row;

/// Veils for fields and quiet buttons, which lighten whatever drawer they lie on.
inline constexpr ui::Themed field_fill{{75, 75, 75, 18}, {170, 170, 170, 102}};
inline constexpr ui::Themed field_hover_fill{{99, 99, 99, 32}, {203, 203, 203, 153}};
inline constexpr ui::Themed field_outline{{110, 110, 110, 40}, {0, 0, 0, 36}};
inline constexpr ui::Themed error_text{{220, 80, 70}, {190, 55, 45}};

/// The colour of a text that stands out while it is `active`.
std::optional<ui::Color> accent_if(bool active);

void hint_label(std::string_view text);
void error_label(std::string_view text);
ui::Response link_label(std::string_view text);
/// In the plain text colour unless one is given.
ui::Response color_label(std::string_view text, std::optional<ui::Color> color);
void spinner_label(std::string_view text);
/// Centred in all the room that is left.
void empty_state_label(std::string_view text);

/// Followed by 6 points of space.
ui::Response section_heading(std::string_view text, std::optional<ui::Color> color = {},
                             ui::Sense sense = ui::Sense::Hover);
ui::Response muted_section_heading(std::string_view text);
/// The step from one section of a panel to the next.
void section_separator();

/// A small label at the left and its value at the right, which is cut when it is too long.
void info_row(std::string_view label, std::string_view value);

/// Paints one line of text in the middle of `rect`'s height, at its left edge, centre or right edge (`pivot`).
void paint_widget_text(const ui::Rect& rect, Vec2 pivot, std::string_view text, const ui::TextStyle& style);

struct WideButtonColors {
    ui::Color fill, hover_fill, text;
    ui::Stroke outline;
};

/// A button across the available width, 30 points high: in the accent colour, in that of a field, or in colours of the
/// caller's.
inline constexpr float wide_button_height = 30;

ui::Response wide_button(std::string_view text, bool enabled = true, float height = wide_button_height);
ui::Response quiet_wide_button(std::string_view text, float height = wide_button_height);
ui::Response paint_wide_button(std::string_view text, bool enabled, const WideButtonColors& colors,
                               float height = wide_button_height);

/// One of several choices, across the available width.
ui::Response choice_chip(std::string_view text, bool selected);
/// Chips in rows of two. Returns the index of the one that was clicked, selected or not.
std::optional<std::size_t> choice_chips(std::span<const std::string_view> texts, std::optional<std::size_t> selected);

ui::TextFieldResponse multiline_text_edit(std::string& text, std::string_view hint);

/// Small text tabs, one below the other, across the available width. Returns the index of the one that was clicked.
std::optional<std::size_t> text_tab_strip(std::span<const std::string> texts, std::size_t current);

struct ImageTile {
    ui::Texture texture;
    Vec2 size{0};
    std::optional<std::string> top_caption;
    std::optional<std::string> corner_caption;
};

void image_tile(const ImageTile& tile);

void thin_progress_bar(float progress);

/// "1023 B", "1.00 KB", and so on up to "GB".
std::string format_byte_size(std::uint64_t bytes);

}  // namespace kestrune
