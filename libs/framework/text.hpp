#pragma once

#include <string_view>

#include "framework/interaction.hpp"
#include "framework/text_layout.hpp"

namespace kestrune::ui {

Vec2 text_size(std::string_view text, const TextStyle& style = {});
inline float text_width(std::string_view text, const TextStyle& style = {}) { return text_size(text, style).x; }

/// Paints text whose `pivot` (one of `anchor`) lies at `position`, and returns its rectangle.
Rect paint_text(Vec2 position, Vec2 pivot, std::string_view text, const TextStyle& style = {});
void paint_text_layout(Vec2 top_left, const TextLayout& layout, const TextStyle& style);

/// Text in the layout: `label(name, {.size = 11, .color = primary_text})`. A label that was cut shows all of its text
/// in a tooltip.
Response label(std::string_view text, const TextStyle& style = {});

/// A label that takes clicks and shows the pointing hand. It has `hover_color`, if given, under the pointer.
Response clickable_label(std::string_view text, const TextStyle& style = {}, std::optional<Color> hover_color = {});

/// Text centred both ways in a box of `size`, which grows if the wrapped text is taller.
Response centered_label(Vec2 size, std::string_view text, const TextStyle& style = {});

}  // namespace kestrune::ui
