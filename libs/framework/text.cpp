/*
 * Measures, places and paints text. Each function first turns its string into a `TextLayout`;
 * labels then claim a rectangle of that size from `widget` and paint the same layout into it, line
 * by line and glyph by glyph. Colour plays no part in the layout, so it can still change between
 * measuring and painting.
 */
#include "framework/text.hpp"

#include <algorithm>

#include "framework/context_state.hpp"
#include "framework/paint.hpp"

namespace kestrune::ui {
namespace {

/// In units of the font size. Capitals and ideographs are centred on the line when the baseline lies this far below its
/// middle.
constexpr float baseline_below_middle = 0.36f;

void paint_line_of_text(const Rect& rect, const TextLine& line, float text_size, std::uint32_t color) {
    auto& state = current();
    const float scale = state.screen.scale;
    const float baseline = std::round((rect.center().y + text_size * baseline_below_middle) * scale);
    const float start = std::round(rect.min.x * scale);
    // Glyphs are tested by their start alone, so the clip is widened by two text sizes to keep
    // those that begin outside it but reach in. The `break` relies on glyphs being stored from
    // left to right.
    const Rect reach = state.scope.clip.grown(2 * text_size);
    for (const auto& placed : line.glyphs) {
        if (rect.min.x + placed.x < reach.min.x) continue;
        if (rect.min.x + placed.x > reach.max.x) break;
        // Splits the offset into whole pixels and a subpixel remainder that picks the sprite. With
        // 4 steps a pixel, an offset of 10.3 at scale 1 gives 41 steps: 10 pixels and step 1.
        const auto steps = static_cast<int>(std::lround(placed.x * scale * subpixel_steps));
        const int whole_pixels = steps / subpixel_steps;
        const Vec2 pen{start + static_cast<float>(whole_pixels), baseline};
        paint_sprite(state.glyphs.sprite(*placed.glyph, text_size * scale, steps % subpixel_steps), pen, color);
    }
}

TextStyle fitted_to(float width, TextStyle style) {
    // Only ever narrows the caller's limit, and a `wrap` that the caller set is left alone.
    style.max_width = std::min(style.max_width, width);
    if (!style.wrap) style.wrap = !is_horizontal();
    return style;
}

Response show_label(std::string_view text, TextStyle style, Sense sense, std::optional<Color> hover_color) {
    const auto& region = *current().scope.region;
    style = fitted_to(region.layout.wrap ? region.bounds.width() : available_width(), style);
    const auto layout = layout_text(text, style);
    const auto response = widget(sense == Sense::Hover ? "label" : text, layout.size, sense);
    if (response.hovered && hover_color) style.color = hover_color;
    paint_text_layout(response.rect.min, layout, style);
    add_landmark(Landmark::Kind::Text, text, response.rect);
    return layout.elided ? response.tooltip(text) : response;
}

}  // namespace

Vec2 text_size(std::string_view text, const TextStyle& style) { return layout_text(text, style).size; }

void paint_text_layout(Vec2 top_left, const TextLayout& layout, const TextStyle& style) {
    const auto color = draw_color(style.color.value_or(visuals().noninteractive.text));
    const float height = line_height(style.size);
    for (const auto& line : layout.lines) {
        const float indent = style.centered ? (layout.size.x - line.width) / 2 : 0;
        const Rect rect = Rect::from_size(top_left + Vec2(indent, 0), {line.width, height});
        // A line out of view is skipped, but `top_left` must still advance for those after it.
        if (is_visible(rect)) paint_line_of_text(rect, line, style.size, color);
        top_left.y += height;
    }
}

Rect paint_text(Vec2 position, Vec2 pivot, std::string_view text, const TextStyle& style) {
    const auto layout = layout_text(text, style);
    const Rect rect = Rect::pinned(position, pivot, layout.size);
    paint_text_layout(rect.min, layout, style);
    add_landmark(Landmark::Kind::Text, text, rect);
    return rect;
}

Response label(std::string_view text, const TextStyle& style) { return show_label(text, style, Sense::Hover, {}); }

Response clickable_label(std::string_view text, const TextStyle& style, std::optional<Color> hover_color) {
    return show_label(text, style, Sense::Click, hover_color).cursor(Cursor::PointingHand);
}

Response centered_label(Vec2 size, std::string_view text, const TextStyle& style) {
    auto fitted = fitted_to(size.x, style);
    fitted.centered = true;
    // The height is measured with the same fitted style that is painted below, so the box and the
    // wrapped text agree.
    const auto response = widget("label", {size.x, std::max(size.y, text_size(text, fitted).y)}, Sense::Hover);
    paint_text(response.rect.center(), anchor::center, text, fitted);
    return response;
}

}  // namespace kestrune::ui
