/*
 * Builds list cards and the rows of tag chips on them. `list_card` allocates the card, has the
 * caller paint the background and then lays out the content over it; in there, `list_card_tags`
 * fills the room left below `list_card_title`. Clicks on chips change nothing here: they travel up
 * through `tag_chip_row` as `TagChipEvents`, and the caller acts on them.
 */
#include "gui/shared/list_card.hpp"

#include <array>

#include "framework/ui.hpp"
#include "model/tags.hpp"

namespace kestrune {
namespace {

constexpr ui::Margin card_margin{10, 8, 8, 8};
// Kept free at the right of both the title and the chips, so that neither runs under the card's
// button.
constexpr float card_button_room = 24;
constexpr float chip_height = 14, chip_padding = 4, chip_text_size = 9, chip_spacing = 4;
constexpr float cross_width = 10, cross_gap = 2;
constexpr float widest_chip_text = 120;
constexpr ui::Themed chip_fill{{60, 60, 65, 180}, {0, 0, 0, 16}};
constexpr ui::Themed chip_outline{ui::gray(90), {0, 0, 0, 36}};
constexpr ui::Themed chip_text{ui::gray(210), {39, 39, 42}};

/// Returns the room for `extra_width` that it leaves after the text.
ui::Rect show_chip(std::string_view text, float corner_radius, float extra_width) {
    const ui::TextStyle style{.size = chip_text_size, .color = chip_text, .max_width = widest_chip_text};
    const float width = std::ceil(ui::text_width(text, style));
    // A text of 30.2 points with 12 extra for a cross makes a chip 31 + 12 + 2 * 4 = 51 wide, and
    // the returned room spans 35 to 47.
    const ui::Rect chip = ui::allocate({width + extra_width + 2 * chip_padding, chip_height});
    ui::paint_rect(chip, corner_radius, chip_fill, {0.5f, chip_outline});
    ui::paint_text(chip.at(ui::anchor::left) + Vec2(chip_padding, 0), ui::anchor::left, text, style);
    return chip.shrunk({.left = chip_padding + width, .right = chip_padding});
}

/// Returns whether the chip's cross was clicked.
bool show_tag_chip(const std::string& tag, bool removable) {
    const ui::Rect rest = show_chip(tag_display_name(tag), 4, removable ? cross_gap + cross_width : 0);
    if (!removable) return false;
    const auto cross = ui::interact("remove_tag:" + tag, rest.shrunk({.left = cross_gap}));
    ui::paint_text(cross.rect.center(), ui::anchor::center, "×",
                   {.size = chip_text_size, .color = cross.hovered ? ui::strong_tint : chip_text});
    return cross.clicked;
}

void paint_dashed_outline(const ui::Rect& rect, float radius, ui::Stroke stroke) {
    constexpr std::array corners{ui::anchor::top_left, ui::anchor::top_right, ui::anchor::bottom_right,
                                 ui::anchor::bottom_left};
    // A point on a rounded corner, with `part` running from 0 to 1 along the quarter turn. As y
    // grows downwards, corner 0 at the top left turns from pi (left) to 3 * pi / 2 (up). The index
    // wraps, so corner 4 is the top left again and the last edge closes the outline.
    const auto on_arc = [&](std::size_t corner, float part) {
        const float angle = (static_cast<float>(corner + 2) + part) * pi / 2;
        return rect.shrunk(radius).at(corners[corner % 4]) + radius * Vec2(std::cos(angle), std::sin(angle));
    };
    for (std::size_t i = 0; i < corners.size(); ++i) {
        // The corners are solid, in four chords each; the straight edges between them are dashed.
        ui::paint_polyline(std::array{on_arc(i, 0), on_arc(i, 0.25f), on_arc(i, 0.5f), on_arc(i, 0.75f), on_arc(i, 1)},
                           stroke);
        ui::paint_dashed_line(on_arc(i, 1), on_arc(i + 1, 0), stroke, 3, 2);
    }
}

ui::Response show_add_button() {
    constexpr ui::Themed idle_outline{ui::gray(95), {186, 186, 192}};
    const auto button = ui::widget("add_tag", Vec2(chip_height));
    // Moving in by half the stroke keeps the outline inside the button.
    paint_dashed_outline(button.rect.shrunk(0.5f), 4, {1, button.hovered ? ui::weak_tint : idle_outline});
    ui::paint_text(button.rect.center(), ui::anchor::center, "+",
                   {.size = chip_text_size, .color = button.hovered ? ui::strong_tint : ui::weak_tint});
    return button;
}

}  // namespace

TagChipEvents tag_chip_row(const TagChips& chips) {
    TagChipEvents events;
    ui::set_spacing_x(chip_spacing);
    if (chips.leading) show_chip(*chips.leading, 2, 0);
    for (const auto& tag : chips.tags) {
        if (show_tag_chip(tag, chips.removable)) events.removed_tag = tag;
    }
    if (chips.show_add_button) {
        const auto button = show_add_button();
        events.add_clicked = button.clicked;
        events.add_button = button.rect;
    }
    return events;
}

ui::Response list_card(std::string_view name, float height, FunctionRef<void(const ui::Response&)> background,
                       ui::Body content) {
    const auto card = ui::widget(name, {ui::available_width(), height});
    background(card);
    // The clip stops tall content from spilling over neighbouring cards, and the scope keeps equal
    // names, such as "add_tag", apart between cards.
    ui::clipped(card.rect,
                [&] { ui::scope(name, [&] { ui::place(card.rect.shrunk(card_margin), ui::top_down, content); }); });
    return card;
}

void list_card_title(std::string_view title, float picture_width) {
    const float width = ui::available_width() - card_button_room - picture_width;
    ui::label(title, {.size = 12, .color = ui::primary_text, .wrap = false, .max_width = width});
}

TagChipEvents list_card_tags(const TagChips& chips) {
    TagChipEvents events;
    const ui::Rect room = ui::available_rect();
    // Two lines fit under the title only when they lie close and start right below it.
    constexpr float line_gap = 2;
    // Growing upwards takes back all but 1 point of the spacing after the title. The two lines
    // then need 2 * 14 + 2 = 30 points before the area scrolls.
    ui::place(room.grown({.top = ui::item_spacing.y - 1, .bottom = 2}), {ui::Direction::Right, ui::Align::End}, [&] {
        ui::set_spacing_y(line_gap);
        ui::column(room.width() - card_button_room, [&] {
            ui::scroll_area("chips", {.max_height = 2 * chip_height + line_gap},
                            [&] { ui::wrapping_row(chip_height, [&] { events = tag_chip_row(chips); }); });
        });
    });
    return events;
}

}  // namespace kestrune
