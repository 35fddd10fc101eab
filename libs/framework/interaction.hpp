#pragma once

#include <cstdint>
#include <string_view>

#include "base/function.hpp"
#include "framework/input.hpp"

namespace kestrune::ui {

/// The content of a container. It runs at most once, before the container's function returns.
using Body = FunctionRef<void()>;

/// Identifies a widget, popup or animated value from frame to frame.
using Id = std::uint64_t;

/// The identifier of `name` in the current scope.
Id make_id(std::string_view name);
/// The identifier of a part of something.
Id make_id(Id parent, std::string_view name);
/// Like `make_id`, but each further use of the name in the same scope and frame gets an identifier of its own.
Id next_id(std::string_view name);

/// Gives the widgets in `body` identifiers of their own. Rows that can move in their list need one.
void scope(std::string_view name, Body body);

/// Unless `enabled`, what `body` shows is faded and ignores the pointer.
void enabled_if(bool enabled, Body body);

enum class Sense {
    /// Leaves clicks to whatever lies underneath.
    Hover,
    /// Clicks and drags; also reached with Tab and clicked with Enter or Space.
    Click,
    /// A text field: keeps the keyboard after a click.
    Text,
};

/// What the user did to a widget in this frame. Where clickable widgets overlap, the later one wins.
struct Response {
    Id id = 0;
    Rect rect;
    /// The pointer is over the rectangle, even if another widget lies on top.
    bool contains_pointer = false;
    bool hovered = false;
    /// The primary button went down on the widget and is still down, wherever the pointer is now.
    bool held = false;
    /// How far the pointer has moved since the last frame while it holds the widget.
    Vec2 drag_delta{0};
    bool clicked = false;
    bool double_clicked = false;
    bool focused = false;
    /// Set by widgets that edit a value.
    bool changed = false;

    /// Shows `text` once the pointer has rested on the widget.
    Response tooltip(std::string_view text) const;
    /// Gives the pointer this shape while the widget is hovered or held.
    Response cursor(Cursor shape) const;
};

/// Senses the pointer in `rect` without taking room. Names need not be unique.
Response interact(std::string_view name, const Rect& rect, Sense sense = Sense::Click);

/// Takes room for a widget that the caller paints.
Response widget(std::string_view name, Vec2 size, Sense sense = Sense::Click);

void set_cursor(Cursor shape);

}  // namespace kestrune::ui
