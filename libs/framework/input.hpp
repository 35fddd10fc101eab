#pragma once

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "framework/geometry.hpp"

namespace kestrune::ui {

enum class Button { Primary, Secondary, Middle };

/// Keys by what they do, so that the kit need not know a system's shortcuts.
enum class Key {
    Left,
    Right,
    Up,
    Down,
    WordLeft,
    WordRight,
    LineStart,
    LineEnd,
    Backspace,
    Delete,
    DeleteWord,
    Enter,
    Escape,
    Tab,
    Space,
    SelectAll,
    Copy,
    Cut,
    Paste,
    Undo,
    Redo,
};

enum class Cursor { Arrow, PointingHand, Text, ResizeHorizontal, ResizeDiagonal, Grab, Grabbing };

struct PointerMoved {
    Vec2 position;
};
struct PointerLeft {};
struct PointerButton {
    Button button;
    bool down;
};
/// In points; a positive y moves the content down.
struct Scrolled {
    Vec2 delta;
};
struct KeyPressed {
    Key key;
    bool shift = false;
};
struct TextTyped {
    std::string text;
};
/// What an input method has composed so far and not yet committed.
struct TextComposed {
    std::string text;
};

using InputEvent =
    std::variant<PointerMoved, PointerLeft, PointerButton, Scrolled, KeyPressed, TextTyped, TextComposed>;

/// The input of one frame.
struct Input {
    /// Absent while the pointer is outside the window.
    std::optional<Vec2> pointer;
    Vec2 pointer_delta{0};
    /// A frame sees at most one button go down or up.
    std::optional<Button> pressed, released;
    bool primary_down = false;
    /// What the scroll areas have not used up yet.
    Vec2 scroll{0};
    /// Keys and text, in order.
    std::vector<InputEvent> typing;
    /// Seconds since the first frame, and since the last one.
    double time = 0;
    float delta_time = 0;

    bool key_pressed(Key key) const;
};

const Input& input();

}  // namespace kestrune::ui
