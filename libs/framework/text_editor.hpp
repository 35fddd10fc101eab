#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "framework/input.hpp"
#include "framework/text_layout.hpp"

namespace kestrune::ui {

/// The caret, selection and history of the text that is being edited. Positions are byte offsets.
struct TextEditor {
    struct Snapshot {
        std::string text;
        std::size_t caret;
    };

    std::size_t caret = 0;
    /// The other end of the selection; equal to `caret` when nothing is selected.
    std::size_t anchor = 0;
    /// What an input method has composed at the caret.
    std::string composition;
    /// How far a one-line field has scrolled to keep the caret in view.
    float scroll = 0;
    std::vector<Snapshot> undo, redo;
    /// The last change was typing, which further typing joins in one step of the history.
    bool typing = false;

    std::size_t selection_begin() const { return std::min(caret, anchor); }
    std::size_t selection_end() const { return std::max(caret, anchor); }
};

void move_caret(TextEditor& editor, std::size_t position, bool extend_selection);
void select_word(TextEditor& editor, std::string_view text);

/// Replaces the selection.
void insert_text(TextEditor& editor, std::string& text, std::string_view inserted);

/// Moves, selects, deletes, undoes or redoes. `layout` is that of `text`.
void apply_key(TextEditor& editor, std::string& text, const TextLayout& layout, KeyPressed press);

/// The line that `position` is on, and how far along that line it lies.
std::size_t line_of(const TextLayout& layout, std::size_t position);
float x_of(const TextLine& line, std::size_t position);
/// The position nearest to `x` on the line with this index.
std::size_t position_at(const TextLayout& layout, std::size_t line_index, float x);

}  // namespace kestrune::ui
