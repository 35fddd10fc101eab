#pragma once

// One popup is open at a time. A press outside it or Escape closes it, and so does a frame that does not show it.

#include "framework/area.hpp"

namespace kestrune::ui {

bool is_popup_open(Id id);
/// For the body of a popup: whether this is the first frame that shows it.
bool popup_just_opened();
void toggle_popup(Id id);
/// Closes the open popup or menu, with its submenu.
void close_popup();

struct PopupOptions {
    /// The width that the content may use.
    float max_width = 360;
    /// Between the anchor and the popup.
    float gap = 2;
    /// Opens upwards. Either way the popup takes the other side when only that has room.
    bool above = false;
};

/// While `id` is open, shows `body` in a frame at the left edge of `anchor`. A press on the anchor is left to its
/// owner, who toggles the popup.
void popup(Id id, const Rect& anchor, const PopupOptions& options, Body body);

/// A popup as wide as its widest `menu_item`, and at least `min_width`.
void menu(Id id, const Rect& anchor, float min_width, Body body);

/// A menu that opens at the pointer on a secondary click anywhere on `owner`.
void context_menu(const Response& owner, Body body);

/// A row of a menu. A click closes the menu.
bool menu_item(std::string_view text, bool enabled = true);
/// A row of a menu that only informs.
void menu_label(std::string_view text);
/// A row that opens a further menu beside it.
void submenu(std::string_view text, Body body);

/// Shows `body` beside `owner` once the pointer has rested on it. After a press it stays away until the pointer has
/// left.
void tooltip(const Response& owner, Body body);

/// For a column of buttons, where a tooltip below one would cover the next. Holds for the rest of the region.
void place_tooltips_at_right();

}  // namespace kestrune::ui
