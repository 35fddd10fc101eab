#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "framework/interaction.hpp"
#include "framework/theme.hpp"

namespace kestrune::ui {

struct TextFieldOptions {
    /// Shown while the text is empty.
    std::string_view hint;
    /// More than one makes a field that wraps, takes line feeds and grows with its text.
    int rows = 1;
    float text_size = body_text_size;
    /// The theme's faint text colour when absent.
    std::optional<Color> hint_color;
    /// With a background, an outline and a margin.
    bool framed = true;
    /// Takes the keyboard in this frame and selects the text.
    bool take_focus = false;
};

struct TextFieldResponse : Response {
    /// Enter was pressed in a one-line field, which gave up the keyboard.
    bool submitted = false;
};

/// Edits `text` in place, across the available width, with selection, clipboard, undo and input methods. Escape gives
/// up the keyboard.
TextFieldResponse text_field(std::string_view name, std::string& text, const TextFieldOptions& options = {});

}  // namespace kestrune::ui
