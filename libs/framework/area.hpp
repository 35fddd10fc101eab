#pragma once

// Everything is shown inside an area: a rectangle of the window that keeps the pointer from whatever lies below it.

#include <string_view>

#include "framework/layout.hpp"

namespace kestrune::ui {

/// Bottom to top. Within a layer, later areas lie above earlier ones.
enum class Layer {
    Panels,
    Foreground,
    Dialogs,
    Floating,
    Popups,
    /// Ignores the pointer.
    Overlay,
};

/// An area at `rect` whose body is laid out top to bottom. `name` must be unique in the frame.
void area(std::string_view name, Layer layer, const Rect& rect, Body body);

/// Where an area that is as large as its content goes. It is kept on the screen.
struct Placement {
    Vec2 position{0};
    /// The point of the area that lies at `position`.
    Vec2 pivot = anchor::top_left;
    /// The width that the content may use.
    float max_width = 360;
};

/// A framed area as large as its content. Its first frame only measures it.
Rect fitted_area(std::string_view name, Layer layer, const Placement& placement, const FrameStyle& style, Body body);

/// The size that `fitted_area` found for `name` last time.
Vec2 fitted_area_size(std::string_view name);

/// Moves `rect` as little as it takes to lie on the screen; its top-left corner wins when it is too large.
Rect kept_on_screen(const Rect& rect);

/// Whether any area is under the pointer.
bool pointer_over_interface();

}  // namespace kestrune::ui
