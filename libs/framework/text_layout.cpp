#include "framework/text_layout.hpp"

#include <algorithm>

#include "base/text.hpp"
#include "framework/context_state.hpp"

namespace kestrune::ui {
namespace {

constexpr float line_height_factor = 1.25f;
/// Text that was given exactly its measured width must still fit after rounding.
constexpr float width_tolerance = 0.01f;

/// Chinese and Japanese have no blanks, and a line may end between any two of their characters.
bool is_ideographic(char32_t c) {
    return (c >= 0x2E80 && c <= 0x9FFF) || (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFF00 && c <= 0xFFEF);
}

bool may_break_between(char32_t before, char32_t after) {
    constexpr std::u32string_view never_first = U" ,.:;!?)、。，．：；！？）」』】ーっゃゅょッャュョ";
    constexpr std::u32string_view never_last = U"(（「『【";
    constexpr std::u32string_view separators = U" -/\\";
    if (never_first.find(after) != never_first.npos || never_last.find(before) != never_last.npos) return false;
    return separators.find(before) != separators.npos || is_ideographic(before) || is_ideographic(after);
}

/// Ends `line` before its glyph number `count`.
void shorten(TextLine& line, std::size_t count) {
    if (count >= line.glyphs.size()) return;
    line.width = line.glyphs[count].x;
    line.end = line.glyphs[count].byte;
    line.glyphs.resize(count);
}

/// Where `glyph` would start at the end of `line`.
float pen_for(const TextLine& line, const Glyph& glyph, float text_size) {
    return line.glyphs.empty() ? 0
                               : line.width + current().glyphs.kerning(*line.glyphs.back().glyph, glyph) * text_size;
}

void append(TextLine& line, Glyph& glyph, float x, float text_size, std::size_t end) {
    line.glyphs.push_back({&glyph, x, line.end});
    line.width = x + glyph.advance * text_size;
    line.end = end;
}

/// As much of the text from `begin` on as belongs on one line.
TextLine fill_line(std::string_view text, std::size_t begin, const TextStyle& style, bool wrap) {
    TextLine line{.begin = begin, .end = begin};
    std::size_t last_break = 0;
    char32_t previous = 0;
    for (auto rest = text.substr(begin); !rest.empty();) {
        const char32_t character = take_code_point(rest);
        if (wrap && character == '\n') break;
        if (wrap && may_break_between(previous, character)) last_break = line.glyphs.size();
        previous = character;

        auto& glyph = current().glyphs.glyph(character, style.bold);
        const float x = pen_for(line, glyph, style.size);
        const bool overflows = x + glyph.advance * style.size > style.max_width + width_tolerance;
        // A blank may hang over the end of a wrapped line, and every such line takes at least one character.
        if (overflows && !(wrap && (character == ' ' || line.glyphs.empty()))) {
            if (last_break > 0) shorten(line, last_break);
            break;
        }
        append(line, glyph, x, style.size, text.size() - rest.size());
    }
    return line;
}

void end_with_ellipsis(TextLine& line, const TextStyle& style) {
    auto& ellipsis = current().glyphs.glyph(U'…', style.bold);
    while (!line.glyphs.empty() && line.width + ellipsis.advance * style.size > style.max_width)
        shorten(line, line.glyphs.size() - 1);
    append(line, ellipsis, line.width, style.size, line.end);
}

}  // namespace

float line_height(float text_size) { return std::round(text_size * line_height_factor); }

TextLayout layout_text(std::string_view text, const TextStyle& style) {
    const bool wrap = style.wrap.value_or(false);
    TextLayout layout;
    for (std::size_t begin = 0;;) {
        auto& line = layout.lines.emplace_back(fill_line(text, begin, style, wrap));
        const bool is_last = line.end == text.size();
        layout.elided = !wrap && !is_last;
        if (layout.elided) end_with_ellipsis(line, style);
        layout.size.x = std::max(layout.size.x, wrap ? std::min(line.width, style.max_width) : line.width);
        layout.size.y += line_height(style.size);
        if (is_last || !wrap) return layout;
        begin = line.end + (text[line.end] == '\n' ? 1 : 0);
    }
}

}  // namespace kestrune::ui
