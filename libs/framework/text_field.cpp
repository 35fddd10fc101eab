/*
 * Runs a text field within one frame: it measures the text, claims a rectangle, applies input if
 * focused, then paints. One `TextEditor` in the context state serves whichever field was edited
 * last, and `edit` resets it when another field takes over. Pointer input is applied before
 * typing, so typed text lands where the pointer put the caret. Text being composed stays in the
 * editor and is merged only into a copy for painting; the caller's string changes once it is
 * committed.
 */
#include "framework/text_field.hpp"

#include <algorithm>

#include "base/text.hpp"
#include "framework/context_state.hpp"
#include "framework/paint.hpp"
#include "framework/scroll.hpp"
#include "framework/text.hpp"

namespace kestrune::ui {
namespace {

constexpr Margin frame_margin = Margin::symmetric(4, 2);
constexpr float frame_corner_radius = 4;
constexpr float selection_opacity = 0.35f;

// Holds a reference, so edits reach the caller's string directly. `style` must have both `wrap`
// and `color` set, as both are dereferenced without a check.
struct Field {
    std::string& text;
    TextStyle style;
    /// Inside the frame.
    Rect inner;

    bool is_multiline() const { return *style.wrap; }
};

/// Keeps line feeds only where they can be shown, and no other control character.
std::string printable(std::string_view text, bool multiline) {
    std::string kept;
    for (const char byte : utf8_lossy(text)) {
        if (byte == '\n' || byte == '\t')
            kept += byte == '\n' && multiline ? '\n' : ' ';
        else if (static_cast<unsigned char>(byte) >= ' ')
            kept += byte;
    }
    return kept;
}

void follow_pointer(TextEditor& editor, const Field& field, const Response& response) {
    if (response.double_clicked) select_word(editor, field.text);
    if (!response.held || !input().pointer) return;
    const auto layout = layout_text(field.text, field.style);
    // Adding the scroll turns a place in the frame into a place along the whole line.
    const Vec2 offset = *input().pointer - field.inner.min + Vec2(editor.scroll, 0);
    const auto line =
        std::min(saturating_cast<std::size_t>(offset.y / line_height(field.style.size)), layout.lines.size() - 1);
    // The frame of the press moves the anchor too; while the button stays held only the caret
    // moves, which makes dragging select.
    move_caret(editor, position_at(layout, line, offset.x), !input().pressed);
}

void handle_key(TextEditor& editor, const Field& field, KeyPressed press, TextFieldResponse& response) {
    const auto begin = editor.selection_begin(), length = editor.selection_end() - begin;
    switch (press.key) {
        case Key::Enter:
            response.submitted = !field.is_multiline();
            if (field.is_multiline()) insert_text(editor, field.text, "\n");
            break;
        case Key::Copy:
        case Key::Cut:
            // With nothing selected the clipboard keeps its content, and the insertion for Cut
            // does nothing.
            if (length > 0) copy_text(field.text.substr(begin, length));
            if (press.key == Key::Cut) insert_text(editor, field.text, {});
            break;
        case Key::Paste: insert_text(editor, field.text, printable(current().clipboard, field.is_multiline())); break;
        // A blank arrives as text, and Tab and Escape concern only the focus.
        case Key::Space:
        case Key::Escape:
        case Key::Tab: break;
        // Laid out anew for each key, because an earlier event of the same frame may have changed
        // the text.
        default: apply_key(editor, field.text, layout_text(field.text, field.style), press);
    }
}

void handle_typing(TextEditor& editor, const Field& field, TextFieldResponse& response) {
    for (const auto& event : input().typing) {
        if (const auto* typed = std::get_if<TextTyped>(&event)) {
            // Committed text takes the place of the composition, so that must go first or both
            // would be shown.
            editor.composition.clear();
            insert_text(editor, field.text, printable(typed->text, field.is_multiline()));
        } else if (const auto* composed = std::get_if<TextComposed>(&event)) {
            editor.composition = composed->text;
        } else if (editor.composition.empty()) {
            // While an input method composes, the keys are its own.
            handle_key(editor, field, std::get<KeyPressed>(event), response);
        }
    }
}

void edit(const Field& field, TextFieldResponse& response) {
    auto& state = current();
    auto& editor = state.editor;
    // Only `caret` is given, so `anchor` is 0 and the whole text starts out selected. The history
    // of the field edited before is dropped.
    if (std::exchange(state.edited, response.id) != response.id) editor = {.caret = field.text.size()};
    // The text's owner may have changed it since the last frame.
    if (editor.selection_end() > field.text.size()) move_caret(editor, field.text.size(), false);

    // Comparing contents means that a change undone within the same frame does not count as one.
    const std::string before = field.text;
    follow_pointer(editor, field, response);
    handle_typing(editor, field, response);
    response.changed = field.text != before;
    // Read after the typing was handled, so Escape leaves the field only if no composition
    // remains. `response.focused` stays set, and the field is still painted as focused in this
    // frame.
    if (response.submitted || (input().key_pressed(Key::Escape) && editor.composition.empty()))
        state.attention.focused = 0;
}

/// Calls `paint` with the rectangle that the bytes from `begin` to `end` take on each line.
void for_each_stretch(const TextLayout& layout, const Rect& first_line, std::size_t begin, std::size_t end,
                      FunctionRef<void(const Rect&)> paint) {
    for (auto i = line_of(layout, begin), last = line_of(layout, end); i <= last; ++i) {
        const Rect line = first_line.moved({0, static_cast<float>(i) * first_line.height()});
        paint(
            {line.min + Vec2(x_of(layout.lines[i], begin), 0), {line.min.x + x_of(layout.lines[i], end), line.max.y}});
    }
}

void paint_edited_text(const Field& field) {
    auto& editor = current().editor;
    const auto shown = std::string(field.text).insert(editor.caret, editor.composition);
    const auto layout = layout_text(shown, field.style);
    const auto caret = editor.caret + editor.composition.size();
    if (!field.is_multiline()) {
        const float x = x_of(layout.lines.front(), caret), width = field.inner.width();
        // Scrolls just far enough to show the caret: in a width of 100, a caret at 130 moves a
        // scroll of 0 to 30. The second clamp pulls the text back when it has become shorter.
        editor.scroll = std::clamp(editor.scroll, x - width, x);
        editor.scroll = std::clamp(editor.scroll, 0.0f, std::max(layout.size.x - width, 0.0f));
    }
    const Rect first_line =
        Rect::from_size(field.inner.min - Vec2(editor.scroll, 0), {0, line_height(field.style.size)});

    // The selection is painted before the text, so that it lies beneath the glyphs.
    for_each_stretch(layout, first_line, editor.selection_begin(), editor.selection_end(),
                     [](const Rect& rect) { paint_rect(rect, 0, faded(accent(), selection_opacity)); });
    paint_text_layout(first_line.min, layout, field.style);
    for_each_stretch(layout, first_line, editor.caret, caret, [&](const Rect& rect) {
        paint_line(rect.at(anchor::bottom_left), rect.max, {1, *field.style.color});
    });
    for_each_stretch(layout, first_line, caret, caret, [](const Rect& rect) {
        paint_line(rect.min, rect.max, visuals().text_cursor);
        current().frame.output.text_cursor = rect;
        // Scrolls only in frames with typing events, so the caret does not hold the view in place
        // at other times.
        if (!input().typing.empty()) scroll_to(rect);
    });
}

void paint_field_frame(const Response& response) {
    const auto& look = visuals();
    const Stroke idle = response.hovered ? look.hovered.outline : look.noninteractive.outline;
    paint_rect(response.rect, frame_corner_radius, look.extreme_background,
               response.focused ? Stroke{1, accent()} : idle);
}

}  // namespace

TextFieldResponse text_field(std::string_view name, std::string& text, const TextFieldOptions& options) {
    const Margin margin = options.framed ? frame_margin : Margin{};
    const float width = std::max(available_width() - margin.size().x, 1.0f);
    const bool multiline = options.rows > 1;
    // A one-line field has no width limit, so its text is never cut and scrolls instead.
    const TextStyle style{
        .size = options.text_size, .color = strong_tint, .wrap = multiline, .max_width = multiline ? width : unbounded};
    // Measured before this frame's edits, so a field that gains a line grows in the next frame.
    const float height = std::max(text_size(text, style).y, static_cast<float>(options.rows) * line_height(style.size));

    TextFieldResponse response{widget(name, Vec2(width, height) + margin.size(), Sense::Text).cursor(Cursor::Text)};
    if (options.take_focus) {
        current().attention.focused = response.id;
        // Set by hand so that the field already edits and paints as focused in this frame.
        response.focused = true;
    }
    const Field field{text, style, response.rect.shrunk(margin)};
    if (response.focused) edit(field, response);

    if (options.framed) paint_field_frame(response);
    clipped(field.inner.grown(1), [&] {
        // Tested after editing, so the hint vanishes with the first character typed, and also
        // while a composition is shown over an empty text.
        if (text.empty() && !(response.focused && !current().editor.composition.empty())) {
            paint_text(field.inner.min, anchor::top_left, options.hint,
                       {.size = style.size,
                        .color = options.hint_color.value_or(visuals().weak_text),
                        .wrap = multiline,
                        .max_width = width});
        }
        if (response.focused)
            paint_edited_text(field);
        else
            paint_text(field.inner.min, anchor::top_left, text, style);
    });
    return response;
}

}  // namespace kestrune::ui
