/*
 * Turns pointer and key input into what happened to a widget. A clickable or text widget adds its
 * visible rectangle to the frame's widget list when it is shown. From that list, update_attention
 * picks the hot, active and focused widget, so it has to run while the list is filled. The widgets
 * shown afterwards compare their own identifier with those three, so a widget must get the same
 * identifier from frame to frame for a press and its release to meet.
 */
#include "framework/interaction.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>

#include "framework/context_state.hpp"
#include "framework/paint.hpp"
#include "framework/popup.hpp"
#include "framework/scroll.hpp"
#include "framework/text.hpp"
#include "geometry/hash.hpp"

namespace kestrune::ui {
namespace {

constexpr float disabled_opacity = 0.45f;
/// Two clicks further apart than this are not a double click, and a press that travels further is a drag.
constexpr float drag_threshold = 6;

Id combine(Id parent, std::uint64_t part) {
    const Id mixed = WordHash().add(parent).add(part).value();
    // Zero stands for "no widget" in hot, active and focused, so a hash that comes out as 0
    // becomes 1.
    return mixed == 0 ? 1 : mixed;
}

const ShownWidget* widget_under_pointer(const ContextState& state) {
    if (!state.input.pointer) return nullptr;
    const auto& widgets = state.frame.widgets;
    // Searches from the back, so of two overlapping widgets the one shown later is found. The
    // stored rectangles are already clipped, which keeps parts that are scrolled out of view from
    // being hit.
    const auto found = std::find_if(widgets.rbegin(), widgets.rend(), [&](const ShownWidget& widget) {
        return widget.window == state.imgui->HoveredWindow && widget.rect.contains(*state.input.pointer);
    });
    return found == widgets.rend() ? nullptr : &*found;
}

void update_focus(ContextState& state) {
    auto& attention = state.attention;
    const auto& widgets = state.frame.widgets;
    const auto focused = std::ranges::find(widgets, attention.focused, &ShownWidget::id);
    const bool present = focused != widgets.end();
    // Focus lapses when its widget is no longer in the list, for instance because it was disabled.
    // Escape does not take focus from a text field here.
    if (!present || (!focused->takes_text && state.input.key_pressed(Key::Escape))) attention.focused = 0;

    if (widgets.empty() || !state.input.key_pressed(Key::Tab)) return;
    const bool backwards = std::get<KeyPressed>(state.input.typing.back()).shift;
    const auto count = std::ssize(widgets);
    // With three widgets and no focus, Tab gives (-1 + 3 + 1) % 3 = 0, the first, and Shift+Tab
    // gives (0 + 3 - 1) % 3 = 2, the last. Adding the count keeps the left side of % from going
    // negative.
    const auto from = present ? focused - widgets.begin() : backwards ? 0 : -1;
    attention.focused = widgets[static_cast<std::size_t>((from + count + (backwards ? -1 : 1)) % count)].id;
    attention.focus_visible = true;
}

void sense_clicks(Response& response, Sense sense) {
    const auto& state = current();
    const auto& attention = state.attention;
    const bool hot = attention.hot == response.id, active = attention.active == response.id;
    // While another widget is active this one does not count as hovered, so a drag across it does
    // not light it up.
    response.hovered = hot && (active || attention.active == 0);
    response.held = active && state.input.primary_down;
    // The frame of the press also holds the movement that led up to it, and that of the release the last of the drag.
    if ((response.held && !state.input.pressed) || (active && state.input.released == Button::Primary))
        response.drag_delta = state.input.pointer_delta;
    // A click needs the press and the release on the same widget. Active is still set in the frame
    // of the release, because update_attention clears it only in a later one.
    response.clicked = active && hot && state.input.released == Button::Primary;
    response.double_clicked = response.clicked && attention.press_is_second && !attention.press_moved;
    response.focused = attention.focused == response.id;

    // Enter and Space are left to a text field as typing; other focused widgets take them as a
    // click.
    if (!response.focused || sense == Sense::Text) return;
    response.clicked |= state.input.key_pressed(Key::Enter) || state.input.key_pressed(Key::Space);
    if (attention.focus_visible) stroke_rect(response.rect.grown(2), 4, {1, accent()});
    // Scrolls only in the frame of the Tab press, so the user can scroll away from the focused
    // widget afterwards.
    if (state.input.key_pressed(Key::Tab)) scroll_to(response.rect);
}

}  // namespace

void update_attention(ContextState& state) {
    auto& attention = state.attention;
    const auto& input = state.input;
    const auto* under = widget_under_pointer(state);
    attention.hot = under ? under->id : 0;
    update_focus(state);

    if (input.pressed) {
        // A press beside every widget makes 0 active. It also ends keyboard focus unless it lands
        // on a text field.
        attention.active = attention.hot;
        attention.focused = under && under->takes_text ? under->id : 0;
        attention.focus_visible = false;
        attention.press_position = input.pointer.value_or(Vec2(0));
        attention.press_moved = false;
        attention.press_is_second = ImGui::GetMouseClickedCount(ImGuiMouseButton_Left) > 1;
    } else if (!ImGui::IsAnyMouseDown() && !input.released) {
        attention.active = 0;
    } else if (input.pointer && glm::distance(*input.pointer, attention.press_position) > drag_threshold) {
        attention.press_moved = true;
    }
}

Id make_id(std::string_view name) { return make_id(current().scope.id, name); }

Id make_id(Id parent, std::string_view name) { return combine(parent, std::hash<std::string_view>{}(name)); }

Id next_id(std::string_view name) {
    const Id id = make_id(name);
    // The first use of a name is mixed with 0, the second with 1. Identifiers of widgets with the
    // same name therefore depend on their order within the scope.
    return combine(id, current().frame.name_uses[id]++);
}

void scope(std::string_view name, Body body) {
    const ScopeGuard guard;
    current().scope.id = make_id(name);
    body();
}

void enabled_if(bool enabled, Body body) {
    const ScopeGuard guard;
    auto& scope = current().scope;
    // An inner call cannot enable what an outer one disabled, and the fade is applied once: nested
    // disabled parts stay at 0.45 instead of 0.2025.
    if (scope.enabled && !enabled) {
        scope.enabled = false;
        scope.opacity *= disabled_opacity;
    }
    body();
}

Response interact(std::string_view name, const Rect& rect, Sense sense) {
    auto& state = current();
    const auto& scope = state.scope;
    const Rect visible = rect.intersection(scope.clip);
    // The identifier is taken before the check for disabled widgets, so disabling one does not
    // renumber later widgets of the same name.
    Response response{.id = next_id(name), .rect = rect};
    response.contains_pointer =
        state.input.pointer && state.imgui->HoveredWindow == scope.window && visible.contains(*state.input.pointer);
    add_landmark(Landmark::Kind::Widget, name, rect);

    if (!scope.enabled) return response;
    if (sense == Sense::Hover) {
        // Hover widgets are not in the list and cannot become hot, so they go by the rectangle
        // alone.
        response.hovered = response.contains_pointer && state.attention.active == 0;
    } else {
        state.frame.widgets.push_back({response.id, scope.window, visible, sense == Sense::Text});
        sense_clicks(response, sense);
    }
    return response;
}

Response widget(std::string_view name, Vec2 size, Sense sense) { return interact(name, allocate(size), sense); }

void set_cursor(Cursor shape) { current().frame.output.cursor = shape; }

Response Response::tooltip(std::string_view text) const {
    add_landmark(Landmark::Kind::Tooltip, text, rect);
    if (!text.empty()) ui::tooltip(*this, [&] { label(text, {.color = visuals().inactive.text}); });
    return *this;
}

Response Response::cursor(Cursor shape) const {
    // Testing held as well keeps the shape when a drag leaves the widget.
    if (hovered || held) set_cursor(shape);
    return *this;
}

}  // namespace kestrune::ui
