/*
 * Draws floating content: one popup or menu, a submenu beside it, and one tooltip. What is open
 * lives in the shared context, and callers repeat their calls each frame to keep it on screen. The
 * side that a popup opens to and the width of a menu come from sizes measured in the frame before,
 * which are forgotten when an area gets new content. A popup's body runs first, and only then does
 * Escape or a press outside close it.
 */
#include "framework/popup.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>

#include "framework/context_state.hpp"
#include "framework/paint.hpp"
#include "framework/scroll.hpp"
#include "framework/text.hpp"

namespace kestrune::ui {
namespace {

constexpr double tooltip_delay = 0.4;
constexpr float tooltip_gap = 4;
constexpr float tooltip_max_width = 560;
constexpr float menu_row_height = 22;
constexpr float menu_row_inset = 6;
constexpr float menu_min_width = 100;
constexpr float menu_max_width = 320;
constexpr float submenu_arrow_room = 16;

/// Areas are named by their role, so that their number stays small; the size that one remembers is dropped when its
/// content becomes another's.
constexpr std::string_view popup_area = "popup", submenu_area = "submenu", tooltip_area = "tooltip";

void forget_size(std::string_view area_name) { current().sizes.erase(make_id(0, area_name)); }

void open_popup(Id id) {
    current().popup = {.open = id, .position = input().pointer.value_or(Vec2(0)), .shown = true};
    forget_size(popup_area);
}

// The upper side needs room, and must be either asked for or the one side with room; when neither
// fits, the popup goes below. On a screen 600 high, with an anchor from 560 to 580, a gap of 2 and
// a height of 100, below would end at 682 while above starts at 458, so the bottom edge is pinned
// at 558.
Placement beside(const Rect& anchor, float height, const PopupOptions& options) {
    const bool fits_above = anchor.min.y - options.gap - height >= 0;
    const bool fits_below = anchor.max.y + options.gap + height <= screen_rect().max.y;
    if (fits_above && (options.above || !fits_below))
        return {{anchor.min.x, anchor.min.y - options.gap}, anchor::bottom_left, options.max_width};
    return {{anchor.min.x, anchor.max.y + options.gap}, anchor::top_left, options.max_width};
}

Placement tooltip_placement(const Rect& owner) {
    const float max_width = std::min(tooltip_max_width, screen_rect().width() - window_margin.size().x);
    if (current().scope.tooltips_at_right)
        return {owner.at(anchor::right) + Vec2(tooltip_gap, 0), anchor::left, max_width};
    return beside(owner, fitted_area_size(tooltip_area).y, {max_width, tooltip_gap});
}

// A submenu is in the same layer, so a press in it leaves the menu open. Tooltips are in another
// and do not count.
bool pointer_over_popups() {
    const auto& state = current();
    return std::ranges::any_of(state.frame.areas, [&](const ShownArea& area) {
        return area.layer == Layer::Popups && area.window == state.imgui->HoveredWindow;
    });
}

/// Lays the rows out at the width that the widest of them had in the last frame.
void show_menu_rows(Id id, float min_width, Body body) {
    auto& state = current();
    const Id width_id = make_id(id, "width");
    // `menu_row` raises this to the widest row while the body runs. A submenu runs inside its
    // parent's body, so the parent's value is set aside here and put back at the end.
    const float outer_width = std::exchange(state.popup.menu_width, min_width);
    const float max_height = screen_rect().height() - window_margin.size().y;
    column(std::clamp(state.sizes[width_id].x, min_width, menu_max_width), [&] {
        set_spacing_y(0);
        scroll_area("rows", {.max_height = max_height}, body);
    });
    state.sizes[width_id].x = std::exchange(state.popup.menu_width, outer_width);
}

Response menu_row(std::string_view text, Sense sense, bool highlighted = false, float right_room = 0) {
    auto& widest = current().popup.menu_width;
    // Text 83.4 wide asks for 84 + 12 = 96, or 112 with the room for an arrow. The next frame's
    // rows get that width.
    widest = std::max(widest, std::ceil(text_width(text)) + 2 * menu_row_inset + right_room);
    const auto row = widget(text, {available_width(), menu_row_height}, sense);
    const auto& look = visuals();
    const bool lit = sense == Sense::Click && (row.hovered || highlighted);
    if (lit) paint_rect(row.rect, 4, look.hovered.fill);
    const Rect inner = row.rect.shrunk({.left = menu_row_inset, .right = menu_row_inset + right_room});
    const auto& state = lit ? look.hovered : sense == Sense::Click ? look.inactive : look.noninteractive;
    paint_text(inner.at(anchor::left), anchor::left, text, {.color = state.text, .max_width = inner.width()});
    return row;
}

bool in_submenu() { return current().scope.window->Name == submenu_area; }

}  // namespace

bool is_popup_open(Id id) { return current().popup.open == id; }

bool popup_just_opened() { return fitted_area_size(popup_area) == Vec2(0); }

void toggle_popup(Id id) { is_popup_open(id) ? close_popup() : open_popup(id); }

void close_popup() {
    current().popup.open = 0;
    current().popup.submenu = 0;
}

void popup(Id id, const Rect& anchor, const PopupOptions& options, Body body) {
    if (!is_popup_open(id)) return;
    current().popup.shown = true;
    const auto placement = beside(anchor, fitted_area_size(popup_area).y, options);
    fitted_area(popup_area, Layer::Popups, placement, popup_frame(), [&] {
        // Popups share one area name, so ids inside start from the popup's own id, which keeps
        // their state apart.
        current().scope.id = id;
        body();
    });
    // If a press on the anchor closed the popup here, the owner's toggle would open it again.
    const bool on_anchor = input().pointer && anchor.contains(*input().pointer);
    if (input().key_pressed(Key::Escape) || (input().pressed && !on_anchor && !pointer_over_popups())) close_popup();
}

void menu(Id id, const Rect& anchor, float min_width, Body body) {
    popup(id, anchor, {}, [&] { show_menu_rows(id, min_width, body); });
}

void context_menu(const Response& owner, Body body) {
    const Id id = make_id(owner.id, "context_menu");
    if (owner.contains_pointer && input().released == Button::Secondary) open_popup(id);
    const Vec2 position = current().popup.position;
    menu(id, {position, position}, menu_min_width, body);
}

bool menu_item(std::string_view text, bool enabled) {
    Response row;
    enabled_if(enabled, [&] { row = menu_row(text, Sense::Click); });
    // Pointing at a row of the parent menu closes the submenu; rows inside the submenu must not
    // close the one they are in.
    if (row.contains_pointer && !in_submenu()) current().popup.submenu = 0;
    if (row.clicked) close_popup();
    return row.clicked;
}

void menu_label(std::string_view text) { menu_row(text, Sense::Hover); }

void submenu(std::string_view text, Body body) {
    auto& open = current().popup.submenu;
    const Id id = make_id(text);
    const auto row = menu_row(text, Sense::Click, open == id, submenu_arrow_room);
    const Vec2 tip = row.rect.at(anchor::right) - Vec2(menu_row_inset, 0);
    paint_triangle(tip, tip + Vec2(-5, 4), tip + Vec2(-5, -4), visuals().inactive.text);
    // Forgetting the size in every hovered frame would lose the measurement that the placement
    // below needs.
    if ((row.hovered || row.clicked) && std::exchange(open, id) != id) forget_size(submenu_area);
    if (open != id) return;

    // Grown to the menu's frame, so that the submenu starts beside it. With that frame ending at
    // 900 on a screen 1000 wide, a submenu 150 wide would reach 1050, and so opens to the left.
    const Rect parent = row.rect.grown(window_margin);
    const bool fits = parent.max.x + fitted_area_size(submenu_area).x <= screen_rect().max.x;
    const auto placement = fits ? Placement{parent.at(anchor::top_right)} : Placement{parent.min, anchor::top_right};
    fitted_area(submenu_area, Layer::Popups, placement, popup_frame(),
                [&] { show_menu_rows(id, menu_min_width, body); });
}

void tooltip(const Response& owner, Body body) {
    auto& state = current().tooltip;
    // The first hovered owner in a frame claims the tooltip; later ones return here.
    if (!owner.hovered || std::exchange(state.wanted, true)) return;
    if (state.owner != owner.id) {
        state = {.owner = owner.id, .since = input().time, .wanted = true};
        forget_size(tooltip_area);
    }
    state.dismissed |= ImGui::IsAnyMouseDown();
    if (state.dismissed) return;
    // Nothing else may cause a frame while the pointer rests, so one is requested for the end of
    // the delay: after 0.25 s, 0.15 s ahead.
    if (const double waited = input().time - state.since; waited < tooltip_delay) {
        request_frame(tooltip_delay - waited);
        return;
    }
    fitted_area(tooltip_area, Layer::Overlay, tooltip_placement(owner.rect), popup_frame(), body);
}

void place_tooltips_at_right() { current().scope.tooltips_at_right = true; }

}  // namespace kestrune::ui
