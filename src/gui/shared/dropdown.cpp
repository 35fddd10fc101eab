/*
 * Draws dropdown faces, their popup lists and the rows in them, frame by frame. `dropdown_combo`
 * allocates the face, toggles the popup on a click, has `dropdown` paint the face and, while the
 * popup is open, runs the caller's rows in a scroll area. Those rows are `dropdown_item` calls,
 * which close the popup themselves when clicked, so the caller just reads their responses.
 */
#include "gui/shared/dropdown.hpp"

#include <algorithm>
#include <vector>

#include "base/text.hpp"
#include "gui/shared/nav_icon.hpp"
#include "gui/shared/widgets.hpp"

namespace kestrune {
namespace {

constexpr float item_height = 28, item_text_size = 12, item_spacing = 2, item_inset = 8;
constexpr float smallest_text_size = 9;
constexpr ui::Themed face_text{ui::white, {39, 39, 42}}, item_text{{228, 228, 231}, {39, 39, 42}};

struct FaceMetrics {
    float text_size;
    float chevron_side;
};

FaceMetrics metrics_of(DropdownVariant variant) {
    switch (variant) {
        case DropdownVariant::Compact: return {11, 12};
        case DropdownVariant::Pill: return {12, 14};
        default: return {14, 16};
    }
}

// An open pill is lit like a hovered one, while the other variants show the open state by the
// outline and keep the fill for hovering.
void paint_face_background(const ui::Rect& face, bool open, bool hovered, DropdownVariant variant) {
    constexpr ui::Themed pill_fill{{93, 93, 93, 28}, {188, 188, 188, 128}};
    constexpr ui::Themed lit_pill_fill{{120, 120, 120, 48}, {231, 231, 231, 204}};
    if (variant == DropdownVariant::Pill)
        ui::paint_rect(face, face.height() / 2, open || hovered ? lit_pill_fill : pill_fill);
    else
        ui::paint_rect(face, 8, hovered ? field_hover_fill : field_fill, {1, open ? ui::weak_tint : field_outline});
}

/// The longest start of `text` that fits with "..." after it.
std::string shortened(std::string_view text, float max_width, float size) {
    std::vector<std::size_t> character_ends;
    for (auto rest = text; !rest.empty(); character_ends.push_back(text.size() - rest.size())) take_code_point(rest);
    const auto cut_at = [&](std::size_t end) { return std::string(text.substr(0, end)) + "..."; };
    // Longer cuts are wider, so a binary search finds the first that is too wide, dots included,
    // and the one before it is the longest that fits. If none fits, "..." stands alone.
    const auto too_long = std::ranges::partition_point(
        character_ends, [&](std::size_t end) { return ui::text_width(cut_at(end), {.size = size}) <= max_width; });
    return cut_at(too_long == character_ends.begin() ? 0 : too_long[-1]);
}

/// The width of the rows' column, with room for the scroll bar if the rows need it.
float column_width(float face_width, const ListSize& list) {
    const float frame_margins = ui::popup_frame().margin.size().x;
    const float face_column = face_width - frame_margins;
    if (list.shown_whole.empty()) return face_column;
    float widest = 0;
    for (const auto& choice : list.shown_whole)
        widest = std::max(widest, ui::text_width(choice, {.size = item_text_size}));
    const float bar = list_height(list.shown_whole.size()) > list.max_height ? ui::scroll_bar_room : 0;
    const float room = ui::screen_rect().width() - ui::window_margin.size().x - frame_margins;
    // Eight choices need 238 points, more than the default 220, so they get the bar's room; seven
    // need 208 and do not. The window caps the widening alone: the column never gets narrower than
    // the face's.
    return std::max(face_column, std::min(std::ceil(widest) + 2 * item_inset + bar, room));
}

}  // namespace

float list_height(std::size_t rows) {
    const auto count = static_cast<float>(rows);
    // Three rows take 3 * 28 + 2 * 2 = 88, with gaps only between them. The maximum keeps an empty
    // list from coming out negative.
    return count * item_height + std::max(count - 1, 0.0f) * item_spacing;
}

ui::Response dropdown_combo(std::string_view name, Vec2 size, std::string_view text, DropdownVariant variant,
                            ui::Body rows, const ListSize& list) {
    const auto face = ui::widget(name, size);
    // Toggling comes before the state is read below, so the face and the list follow a click in
    // the same frame.
    if (face.clicked) ui::toggle_popup(face.id);
    dropdown(face.rect, text, ui::is_popup_open(face.id), face.hovered, variant);
    if (!ui::is_popup_open(face.id)) return face;
    const ui::PopupOptions options{.max_width = column_width(size.x, list), .above = variant == DropdownVariant::Pill};
    ui::popup(face.id, face.rect, options, [&] {
        ui::set_spacing_y(item_spacing);
        ui::scroll_area("rows", {.max_height = list.max_height}, rows);
    });
    return face;
}

void dropdown(const ui::Rect& face, std::string_view text, bool open, bool hovered, DropdownVariant variant) {
    const auto [text_size, chevron_side] = metrics_of(variant);
    paint_face_background(face, open, hovered, variant);
    const auto chevron =
        ui::Rect::pinned(face.at(ui::anchor::right) - Vec2(8, 0), ui::anchor::right, Vec2(chevron_side));
    ui::paint_icon(nav_icon_texture(variant == DropdownVariant::Pill ? NavIcon::ChevronUp : NavIcon::ChevronDown),
                   chevron.center(), chevron_side, ui::weak_tint);
    // On a regular face 100 points wide, the chevron spans 76 to 92 and the text gets 12 to 72.
    const ui::Rect text_area{face.min + Vec2(12, 0), {chevron.min.x - 4, face.max.y}};
    paint_widget_text(text_area, ui::anchor::left, text, {.size = text_size, .color = face_text});
}

ui::Response dropdown_item(bool selected, std::string_view text, bool truncate) {
    const auto row = ui::widget(text, {std::max(ui::available_width(), 1.0f), item_height});
    if (row.clicked) ui::close_popup();
    // This must precede the visibility check, because a selected row outside the view would
    // otherwise return before asking to be scrolled to. Later frames leave the user free to scroll
    // away.
    if (selected && ui::popup_just_opened()) ui::scroll_to(row.rect);
    if (!ui::is_visible(row.rect)) return row;

    if (selected || row.hovered) ui::paint_rect(row.rect, 6, selected ? ui::accent() : field_hover_fill);
    const ui::Rect text_area = row.rect.shrunk(ui::Margin::symmetric(item_inset, 0));
    const auto fitted = truncate ? truncate_to_width(text, true, text_area.width(), item_text_size)
                                 : FittedText{std::string(text), item_text_size};
    paint_widget_text(text_area, ui::anchor::left, fitted.text,
                      {.size = fitted.size, .color = selected ? ui::black : item_text});
    // `changed` is also set when the text was merely shrunk, so the card appears then too.
    if (fitted.changed && row.hovered)
        card_frame("dropdown_card", {row.rect.min - Vec2(0, 2), ui::anchor::bottom_left}, text);
    return row;
}

FittedText truncate_to_width(std::string_view text, bool may_truncate, float max_width, float preferred_size) {
    const float smallest = std::min(preferred_size, smallest_text_size), limit = std::max(max_width, 1.0f);
    // Width is taken to grow in proportion to size, so one measurement serves all steps. With 10
    // points of width per point of size and a limit of 100, sizes 12 to 10.5 fail and 10 fits.
    const float width_per_point = ui::text_width(text, {.size = 1});
    // The clamp makes the last step land exactly on `smallest`, which the equality test needs to
    // end the loop.
    for (float size = preferred_size;; size = std::max(size - 0.5f, smallest)) {
        if (width_per_point * size <= limit) return {std::string(text), size, size != preferred_size};
        if (size == smallest) break;
    }
    if (!may_truncate) return {std::string(text), smallest, true, true};
    return {shortened(text, limit, smallest), smallest, true};
}

void card_frame(std::string_view name, const ui::Placement& placement, std::string_view text) {
    constexpr ui::Themed fill{{24, 24, 27}, {246, 246, 246, 235}};
    const ui::FrameStyle style{ui::Margin::symmetric(8, 4), 6, fill, {1, field_outline}, ui::visuals().popup_shadow};
    ui::fitted_area(name, ui::Layer::Overlay, placement, style,
                    [&] { ui::label(text, {.size = item_text_size, .color = item_text}); });
}

}  // namespace kestrune
