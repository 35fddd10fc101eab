/*
 * Implements the caret, selection and history of a text that the caller owns, and maps between
 * byte offsets and places in a layout. Keys enter through `apply_key`, typed text through
 * `insert_text`; deletion is an insertion of nothing over a selection. Every caret change goes
 * through `move_caret`, which also ends a run of typing. The layout passed in must match the
 * current text, or the offsets found in it are wrong.
 */
#include "framework/text_editor.hpp"

#include <algorithm>

#include "base/text.hpp"

namespace kestrune::ui {
namespace {

constexpr std::size_t history_length = 100;

bool is_continuation(char byte) { return (byte & 0xC0) == 0x80; }

// Bytes from 0x80 up count as parts of words, so a word jump cannot stop inside a multi-byte
// character.
bool is_word_byte(char byte) { return is_ascii_letter(byte) || is_ascii_digit(byte) || (byte & 0x80) != 0; }

// Steps back over UTF-8 continuation bytes to a character's first byte. In a text of just "é" (C3
// A9), offset 2 passes A9 and stops at 0.
std::size_t previous_character(std::string_view text, std::size_t at) {
    while (at > 0 && is_continuation(text[--at])) {
    }
    return at;
}

std::size_t next_character(std::string_view text, std::size_t at) {
    while (at < text.size() && ++at < text.size() && is_continuation(text[at])) {
    }
    return at;
}

std::size_t skip_back(std::string_view text, std::size_t at, bool over_word) {
    while (at > 0 && is_word_byte(text[at - 1]) == over_word) --at;
    return at;
}

std::size_t skip_forward(std::string_view text, std::size_t at, bool over_word) {
    while (at < text.size() && is_word_byte(text[at]) == over_word) ++at;
    return at;
}

/// Where a key takes the caret, or how far it deletes.
std::size_t reach_of(Key key, std::string_view text, const TextLayout& layout, std::size_t caret) {
    const auto line = line_of(layout, caret);
    const float x = x_of(layout.lines[line], caret);
    switch (key) {
        case Key::Left:
        case Key::Backspace: return previous_character(text, caret);
        case Key::Right:
        case Key::Delete: return next_character(text, caret);
        case Key::WordLeft:
        // First passes what lies between words, then the word itself: in "ab, cd" the caret goes
        // from 4 to 2 and on to 0.
        case Key::DeleteWord: return skip_back(text, skip_back(text, caret, false), true);
        case Key::WordRight: return skip_forward(text, skip_forward(text, caret, false), true);
        case Key::Up: return line == 0 ? 0 : position_at(layout, line - 1, x);
        case Key::Down: return line + 1 == layout.lines.size() ? text.size() : position_at(layout, line + 1, x);
        case Key::LineStart: return layout.lines[line].begin;
        case Key::LineEnd: return position_at(layout, line, unbounded);
        default: return caret;
    }
}

void travel(TextEditor& editor, std::string& text, std::vector<TextEditor::Snapshot>& from,
            std::vector<TextEditor::Snapshot>& to) {
    if (from.empty()) return;
    // The present state goes to the other history before the snapshot replaces it, so undo and
    // redo mirror each other.
    to.push_back({std::exchange(text, std::move(from.back().text)), editor.caret});
    move_caret(editor, from.back().caret, false);
    from.pop_back();
}

}  // namespace

void move_caret(TextEditor& editor, std::size_t position, bool extend_selection) {
    editor.caret = position;
    if (!extend_selection) editor.anchor = position;
    editor.typing = false;
}

void select_word(TextEditor& editor, std::string_view text) {
    // The anchor is found first, while the caret still holds the place to search from.
    editor.anchor = skip_back(text, editor.caret, true);
    move_caret(editor, skip_forward(text, editor.caret, true), true);
}

void insert_text(TextEditor& editor, std::string& text, std::string_view inserted) {
    const auto begin = editor.selection_begin(), length = editor.selection_end() - begin;
    if (length == 0 && inserted.empty()) return;
    // Only the first change of a typing run, or one that replaces a selection, stores a snapshot.
    // The oldest is dropped at the limit.
    if (!editor.typing || length > 0) {
        if (editor.undo.size() == history_length) editor.undo.erase(editor.undo.begin());
        editor.undo.push_back({text, editor.caret});
    }
    editor.redo.clear();
    text.replace(begin, length, inserted);
    move_caret(editor, begin + inserted.size(), false);
    // Must follow `move_caret`, which resets the flag. A blank ends the run, so typing "ab cd"
    // makes two undo steps, "ab " and "cd".
    editor.typing = !inserted.empty() && !is_ascii_space(inserted.back());
}

void apply_key(TextEditor& editor, std::string& text, const TextLayout& layout, KeyPressed press) {
    const bool has_selection = editor.caret != editor.anchor;
    switch (press.key) {
        case Key::Undo: return travel(editor, text, editor.undo, editor.redo);
        case Key::Redo: return travel(editor, text, editor.redo, editor.undo);
        case Key::SelectAll: editor.anchor = 0; return move_caret(editor, text.size(), true);
        case Key::Backspace:
        case Key::Delete:
        case Key::DeleteWord:
            // Without a selection, the stretch to delete is selected first. At the start of the
            // text Backspace reaches nowhere, and `insert_text` then returns without touching the
            // history.
            if (!has_selection) editor.anchor = reach_of(press.key, text, layout, editor.caret);
            return insert_text(editor, text, {});
        case Key::Left:
        case Key::Right:
            // Left and Right without shift collapse a selection to its edge instead of moving by a
            // character.
            if (!has_selection || press.shift) break;
            return move_caret(editor, press.key == Key::Left ? editor.selection_begin() : editor.selection_end(),
                              false);
        default: break;
    }
    move_caret(editor, reach_of(press.key, text, layout, editor.caret), press.shift);
}

std::size_t line_of(const TextLayout& layout, std::size_t position) {
    const auto after = std::ranges::upper_bound(layout.lines, position, {}, &TextLine::begin);
    return static_cast<std::size_t>(after - layout.lines.begin()) - 1;
}

float x_of(const TextLine& line, std::size_t position) {
    // A position before the line gives its first glyph's place and one past its glyphs gives its
    // width, which lets callers pass ranges that span several lines.
    const auto glyph = std::ranges::lower_bound(line.glyphs, position, {}, &PlacedGlyph::byte);
    return glyph == line.glyphs.end() ? line.width : glyph->x;
}

std::size_t position_at(const TextLayout& layout, std::size_t line_index, float x) {
    const auto& line = layout.lines[line_index];
    for (std::size_t i = 0; i < line.glyphs.size(); ++i) {
        const float right = i + 1 < line.glyphs.size() ? line.glyphs[i + 1].x : line.width;
        // The middle of each glyph decides the side. With glyphs at 0 and 10 and a width of 18, an
        // `x` of 4 gives the first, 5 the second and 14 the end.
        if (x < (line.glyphs[i].x + right) / 2) return line.glyphs[i].byte;
    }
    // The end of a wrapped line is the start of the next, so the caret stops one character short of it.
    const bool wraps = line_index + 1 < layout.lines.size() && layout.lines[line_index + 1].begin == line.end;
    return wraps ? line.glyphs.back().byte : line.end;
}

}  // namespace kestrune::ui
