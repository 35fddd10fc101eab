#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "framework/theme.hpp"

namespace kestrune::ui {

struct Glyph;

struct TextStyle {
    float size = body_text_size;
    /// The theme's plain text colour when absent.
    std::optional<Color> color;
    bool bold = false;
    /// Whether text that is too wide takes more lines or ends in "…". When absent, a label wraps in a column and is
    /// cut in a row, and painted text is cut.
    std::optional<bool> wrap;
    /// A label is also limited by the available width.
    float max_width = unbounded;
    /// Centres each line of wrapped text.
    bool centered = false;
};

struct PlacedGlyph {
    Glyph* glyph;
    /// From the start of the line.
    float x;
    /// Where its character starts in the text.
    std::size_t byte;
};

struct TextLine {
    std::vector<PlacedGlyph> glyphs;
    float width = 0;
    /// The line's part of the text, without a line feed at its end.
    std::size_t begin = 0, end = 0;
};

/// Valid for the frame in which it was made.
struct TextLayout {
    /// At least one.
    std::vector<TextLine> lines;
    Vec2 size{0};
    /// The text was cut.
    bool elided = false;
};

float line_height(float text_size);

/// Wrapped text breaks at line feeds, after blanks and between ideographs, and inside a word only when it must.
/// Otherwise there is one line, in which a line feed is a blank.
TextLayout layout_text(std::string_view text, const TextStyle& style);

}  // namespace kestrune::ui
