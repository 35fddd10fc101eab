/*
 * Builds labels, buttons, chips and tiles out of `ui` calls and settles their sizes, colours and
 * spacing here. Nothing is kept between calls: a caller draws a widget anew and reads the click
 * from the value it gets back. The two ready-made wide buttons differ in their colours and meet in
 * `paint_wide_button`; text on buttons and chips goes through `paint_widget_text`, which holds it
 * to their width. Captions on image tiles have their own path, because they need a plate behind
 * them.
 */
#include "gui/shared/widgets.hpp"

#include <fmt/core.h>

#include <algorithm>

#include "base/text.hpp"

namespace kestrune {
namespace {

constexpr float small_text_size = 10, detail_text_size = 11;

// The hover colour takes 20 off red and green and leaves blue alone. The subtraction is done in
// `int` and stopped at 0: a channel of 12 gives 0, where -8 would wrap round to 248.
WideButtonColors accent_button_colors() {
    const ui::Color fill = ui::accent();
    const auto darker = [](int channel) { return static_cast<std::uint8_t>(std::max(channel - 20, 0)); };
    return {fill, {darker(fill.r), darker(fill.g), fill.b}, ui::black};
}

WideButtonColors disabled_button_colors() {
    constexpr ui::Themed fill{ui::gray(45), {214, 214, 218}}, text{ui::gray(100), {161, 161, 170}};
    return {fill, fill, text};
}

// `pivot` names both the spot on the tile and the point of the text that is pinned to it, so a top
// caption hangs down from the middle of the upper edge and a corner caption grows up and to the
// left.
void paint_caption(const ui::Rect& tile, Vec2 pivot, const std::string& caption) {
    constexpr ui::Themed plate{{0, 0, 0, 105}, {241, 241, 241, 225}};
    const ui::Rect inner = tile.shrunk(4);
    // Shrinking can leave a tiny tile without any width, so the limit never drops below 1.
    const ui::TextStyle style{
        .size = small_text_size, .color = ui::primary_text, .max_width = std::max(inner.width(), 1.0f)};
    // Line breaks become spaces so that they do not add lines to the caption; "\r\n" leaves two.
    const auto text = replace_all(replace_all(caption, "\r", " "), "\n", " ");
    // Measured with the style that draws the text, so the plate fits it, and painted first, so it
    // lies underneath.
    ui::paint_rect(ui::Rect::pinned(inner.at(pivot), pivot, ui::text_size(text, style)).grown(2), 3, plate);
    ui::paint_text(inner.at(pivot), pivot, text, style);
}

}  // namespace

// Nothing, rather than a default colour, when inactive: the caller picks its own fallback, as
// `text_tab_strip` does with `value_or`.
std::optional<ui::Color> accent_if(bool active) { return active ? std::optional(ui::accent_text()) : std::nullopt; }

void hint_label(std::string_view text) { ui::label(text, {.size = small_text_size, .color = ui::secondary_text}); }

void error_label(std::string_view text) { ui::label(text, {.size = detail_text_size, .color = error_text}); }

ui::Response link_label(std::string_view text) {
    return ui::clickable_label(text, {.size = small_text_size, .color = ui::accent_text()});
}

ui::Response color_label(std::string_view text, std::optional<ui::Color> color) {
    return ui::label(text, {.color = color});
}

void spinner_label(std::string_view text) {
    ui::row([&] {
        ui::spinner();
        ui::label(text);
    });
}

void empty_state_label(std::string_view text) {
    ui::centered_label(ui::available_rect().size(), text, {.size = 13, .color = ui::gray(120)});
}

// Any sense other than `Click` gives a plain label. The response is taken before the space is
// added, so it belongs to the heading alone.
ui::Response section_heading(std::string_view text, std::optional<ui::Color> color, ui::Sense sense) {
    const ui::TextStyle style{.size = 14, .color = color, .bold = true};
    const auto response = sense == ui::Sense::Click ? ui::clickable_label(text, style) : ui::label(text, style);
    ui::space(6);
    return response;
}

ui::Response muted_section_heading(std::string_view text) { return section_heading(text, ui::secondary_text); }

void section_separator() {
    ui::space(6);
    ui::separator();
    ui::space(8);
}

void info_row(std::string_view label, std::string_view value) {
    ui::row([&] {
        ui::set_spacing_x(6);
        ui::label(label, {.size = detail_text_size, .color = ui::secondary_text});
        ui::row_from_right([&] { ui::label(value, {.size = detail_text_size, .color = ui::primary_text}); });
    });
}

// The width of `rect` replaces any `max_width` in `style`.
void paint_widget_text(const ui::Rect& rect, Vec2 pivot, std::string_view text, const ui::TextStyle& style) {
    auto fitted = style;
    fitted.max_width = rect.width();
    ui::paint_text(rect.at(pivot), pivot, text, fitted);
}

ui::Response wide_button(std::string_view text, bool enabled, float height) {
    return paint_wide_button(text, enabled, enabled ? accent_button_colors() : disabled_button_colors(), height);
}

ui::Response quiet_wide_button(std::string_view text, float height) {
    return paint_wide_button(text, true, {field_fill, field_hover_fill, ui::primary_text, {1, field_outline}}, height);
}

// `enabled` does not choose the colours, apart from holding back the hover fill: the caller passes
// a set that suits the state, as `wide_button` does. A disabled button asks for hover alone, not
// for clicks.
ui::Response paint_wide_button(std::string_view text, bool enabled, const WideButtonColors& colors, float height) {
    const auto button =
        ui::widget(text, {ui::available_width(), height}, enabled ? ui::Sense::Click : ui::Sense::Hover);
    ui::paint_rect(button.rect, 6, enabled && button.hovered ? colors.hover_fill : colors.fill, colors.outline);
    paint_widget_text(button.rect.shrunk(2), ui::anchor::center, text, {.size = 13, .color = colors.text});
    return button;
}

ui::Response choice_chip(std::string_view text, bool selected) {
    constexpr ui::Themed fill{{75, 75, 75, 18}, {0, 0, 0, 8}}, outline{{86, 86, 86, 24}, {0, 0, 0, 36}};
    constexpr float corner_radius = 7;
    const auto chip = ui::widget(text, {ui::available_width(), 32});
    if (selected)
        ui::paint_rect(chip.rect, corner_radius, ui::accent());
    else
        ui::paint_rect(chip.rect, corner_radius, fill, {1, outline});
    paint_widget_text(chip.rect.shrunk(2), ui::anchor::center, text,
                      {.size = detail_text_size, .color = selected ? ui::black : ui::weak_tint});
    return chip;
}

// Column 0 takes the even indices and column 1 the odd ones, so five texts lie as 0, 2, 4 beside
// 1, 3 and read row by row. An empty `selected` equals no index, so no chip is lit.
std::optional<std::size_t> choice_chips(std::span<const std::string_view> texts, std::optional<std::size_t> selected) {
    std::optional<std::size_t> clicked;
    ui::columns(2, [&](int column) {
        ui::set_spacing_y(ui::item_spacing.x);
        for (auto i = static_cast<std::size_t>(column); i < texts.size(); i += 2) {
            if (choice_chip(texts[i], i == selected).clicked) clicked = i;
        }
    });
    return clicked;
}

ui::TextFieldResponse multiline_text_edit(std::string& text, std::string_view hint) {
    return ui::text_field("multiline_text_edit", text, {.hint = hint, .rows = 4});
}

std::optional<std::size_t> text_tab_strip(std::span<const std::string> texts, std::size_t current) {
    std::optional<std::size_t> clicked;
    ui::column(ui::available_width(), [&] {
        ui::visible_rows(texts.size(), ui::line_height(small_text_size), [&](std::size_t i) {
            const ui::Color color = accent_if(i == current).value_or(ui::primary_text);
            // Without wrapping a long text stays on one line, which matches the row height given
            // to `visible_rows`.
            if (ui::clickable_label(texts[i], {.size = small_text_size, .color = color, .wrap = false}).clicked)
                clicked = i;
        });
    });
    return clicked;
}

void image_tile(const ImageTile& tile) {
    const ui::Rect rect = ui::image(tile.texture, tile.size, 6).rect;
    if (tile.top_caption) paint_caption(rect, ui::anchor::top, *tile.top_caption);
    if (tile.corner_caption) paint_caption(rect, ui::anchor::bottom_right, *tile.corner_caption);
}

void thin_progress_bar(float progress) {
    const ui::Rect track = ui::allocate({ui::available_width(), 3});
    ui::paint_rect(track, 1.5f, ui::gray(50));
    // On a track 200 wide, 0.25 fills 50. Values above 1 fill the whole track; zero, negative and
    // NaN values fail the test and leave it bare.
    if (progress > 0) ui::paint_rect({track.min, track.at({std::min(progress, 1.0f), 1})}, 1.5f, ui::accent());
}

// The unit is chosen before rounding: 1536 gives "1.50 KB", but 1048575 is still below 1024
// kilobytes and prints as "1024.00 KB". Nothing follows GB, so 2 TB reads "2048.00 GB".
std::string format_byte_size(std::uint64_t bytes) {
    if (bytes < 1024) return fmt::format("{} B", bytes);
    const double kilobytes = static_cast<double>(bytes) / 1024, megabytes = kilobytes / 1024;
    if (kilobytes < 1024) return fmt::format("{:.2f} KB", kilobytes);
    return megabytes < 1024 ? fmt::format("{:.2f} MB", megabytes) : fmt::format("{:.2f} GB", megabytes / 1024);
}

}  // namespace kestrune
