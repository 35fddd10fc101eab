#pragma once

#include <cstddef>
#include <string_view>

#include "framework/layout.hpp"

namespace kestrune::ui {

/// The room that a scroll bar takes beside the content. The bar is faint until the pointer enters the area, and
/// absent while the content fits.
inline constexpr float scroll_bar_room = 12;

struct ScrollOptions {
    /// Without it the area takes all the height that is left and always leaves room for its bar. With it the area
    /// shrinks to its content and leaves that room only while the content overflows.
    std::optional<float> max_height;
    /// While the area shows the end of its content, it follows what is added there.
    bool stick_to_end = false;
};

/// Scrolls `body` vertically, across the available width.
Rect scroll_area(std::string_view name, Body body);
Rect scroll_area(std::string_view name, const ScrollOptions& options, Body body);

/// Scrolls `body` sideways. The area is as high as its content, which may be of any width.
Rect horizontal_scroll_area(std::string_view name, Body body);

/// Takes room for `count` rows of `row_height`, spaced like other items, and lays out only those in view: `body` is
/// called with each one's index, in a column of the row's size.
void visible_rows(std::size_t count, float row_height, FunctionRef<void(std::size_t)> body);

/// Makes the vertical scroll area that the caller is in bring `rect` into view.
void scroll_to(const Rect& rect);

}  // namespace kestrune::ui
