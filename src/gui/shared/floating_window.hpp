#pragma once

#include <string_view>

#include "framework/interaction.hpp"

namespace kestrune {

struct SizeLimits {
    Vec2 min, max;
};

/// A window above all drawers, with its title and a close button that clears `open`. Dragging its frame moves `rect`
/// within the screen, and dragging its bottom-right corner ("resize_corner") resizes it.
void floating_window(std::string_view name, std::string_view title, bool& open, ui::Rect& rect, SizeLimits limits,
                     ui::Body body);

/// A question in the middle of the screen, `width` wide inside its margin. Only its own buttons can dismiss it.
void modal_frame(std::string_view name, float width, ui::Body body);

}  // namespace kestrune
