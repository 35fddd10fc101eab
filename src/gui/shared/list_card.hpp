#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "framework/interaction.hpp"

namespace kestrune {

struct TagChips {
    /// The first chip, which has no cross.
    std::optional<std::string_view> leading;
    /// As stored; each is shown by its display name.
    std::span<const std::string> tags;
    bool removable = false;
    bool show_add_button = false;
};

struct TagChipEvents {
    /// As stored.
    std::optional<std::string> removed_tag;
    bool add_clicked = false;
    /// Where the add button is, while it is shown.
    std::optional<ui::Rect> add_button;
};

/// Adds the chips to the current row. Each cross is named "remove_tag:" and its tag, and the button "add_tag".
TagChipEvents tag_chip_row(const TagChips& chips);

/// A row of a list, across the available width. `background` paints the card, given what the user is doing to it, and
/// `content` is laid out over that inside the card's margin. Buttons in the content take their own clicks.
ui::Response list_card(std::string_view name, float height, FunctionRef<void(const ui::Response&)> background,
                       ui::Body content);

/// Leaves room at the right for the card's button and for a picture of `picture_width`.
void list_card_title(std::string_view title, float picture_width);

/// The chips along the bottom of the card's content. They take up to two lines, and scroll when they need more.
TagChipEvents list_card_tags(const TagChips& chips);

}  // namespace kestrune
