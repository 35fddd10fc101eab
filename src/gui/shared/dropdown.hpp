#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "framework/area.hpp"
#include "framework/layout.hpp"

namespace kestrune {

/// The pill is for the bottom of the screen: its list opens upwards.
enum class DropdownVariant : std::uint8_t { Regular, Compact, Pill };

/// A list scrolls beyond this height.
inline constexpr float default_list_height = 220;

/// The height of a list of `rows` items, all in view.
float list_height(std::size_t rows);

/// The open list of a dropdown.
struct ListSize {
    /// Choices that the list widens to show whole, as far as the window allows. Without them it is as wide as the face.
    std::span<const std::string> shown_whole;
    /// It scrolls beyond this.
    float max_height = default_list_height;
};

/// A face of `size` showing `text`, which opens a list below or, for the pill, above it. `rows` adds one
/// `dropdown_item` per choice.
ui::Response dropdown_combo(std::string_view name, Vec2 size, std::string_view text, DropdownVariant variant,
                            ui::Body rows, const ListSize& list = {});

/// The regular one of the drawers: across the available width, 36 points high.
inline ui::Response wide_dropdown(std::string_view name, std::string_view text, ui::Body rows,
                                  const ListSize& list = {}) {
    return dropdown_combo(name, {ui::available_width(), 36}, text, DropdownVariant::Regular, rows, list);
}

/// Paints only the face.
void dropdown(const ui::Rect& face, std::string_view text, bool open, bool hovered, DropdownVariant variant);

/// A row of the open list; a click closes the list, and the list opens with the `selected` row in view. With `truncate`
/// a long text is fitted by `truncate_to_width` and shown whole in a card while the row is hovered.
ui::Response dropdown_item(bool selected, std::string_view text, bool truncate = false);

struct FittedText {
    std::string text;
    float size;
    /// The text or its size is not what was asked for.
    bool changed = false;
    /// It still does not fit.
    bool overflow = false;
};

/// Shrinks the text in half points down to 9, and then, if allowed, cuts it and ends it in "...".
FittedText truncate_to_width(std::string_view text, bool may_truncate, float max_width, float preferred_size);

/// A small framed text that floats above everything and ignores the pointer.
void card_frame(std::string_view name, const ui::Placement& placement, std::string_view text);

}  // namespace kestrune
