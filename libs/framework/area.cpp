/*
 * Lays content out in bare Dear ImGui windows, one for each area, and records them so that the end
 * of the frame can stack them by layer. A fitted area is placed by the size it had last time and
 * stores its new size under the id of its name, so a change of content settles a frame later.
 * Rectangles are in points and are scaled to pixels only for ImGui's window.
 */
#include "framework/area.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include "framework/context_state.hpp"
#include "framework/paint.hpp"

namespace kestrune::ui {
namespace {

constexpr ImGuiWindowFlags bare_window = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoBackground |
                                         ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoScrollWithMouse |
                                         ImGuiWindowFlags_NoNav | ImGuiWindowFlags_NoSavedSettings |
                                         ImGuiWindowFlags_NoFocusOnAppearing | ImGuiWindowFlags_NoBringToFrontOnFocus;

Id area_id(std::string_view name) { return make_id(0, name); }

}  // namespace

void area(std::string_view name, Layer layer, const Rect& rect, Body body) {
    auto& state = current();
    // An area that does not sense gets a window without inputs and is recorded with an empty
    // rectangle, so Context::covers ignores it as well.
    const bool senses = layer != Layer::Overlay && !rect.empty();
    const Vec2 corner = rect.min * state.screen.scale;
    // ImGui takes a size of 0 as a request to fit the window to its content, hence at least one
    // pixel.
    const Vec2 size = glm::max(rect.size() * state.screen.scale, Vec2(1));
    ImGui::SetNextWindowPos({corner.x, corner.y});
    ImGui::SetNextWindowSize({size.x, size.y});
    ImGui::Begin(std::string(name).c_str(), nullptr, bare_window | (senses ? 0 : ImGuiWindowFlags_NoInputs));

    const ScopeGuard guard;
    state.scope = {.id = area_id(name), .window = ImGui::GetCurrentWindow(), .clip = screen_rect()};
    state.frame.areas.push_back({state.scope.window, layer, senses ? rect : Rect{}});
    // Shadows fall outside the area.
    clipped(screen_rect(), [&] { place(rect, top_down, body); });
    ImGui::End();
}

Rect fitted_area(std::string_view name, Layer layer, const Placement& placement, const FrameStyle& style, Body body) {
    const Vec2 known_size = fitted_area_size(name);
    const Rect expected = kept_on_screen(Rect::pinned(placement.position, placement.pivot, known_size));
    // `max_width` limits the content alone, so the frame's margins are added to it.
    const Vec2 room{placement.max_width + style.margin.size().x, unbounded};
    Rect actual;
    area(name, layer, expected, [&] {
        // A zero size means that the name is new. The body still runs, because that is what
        // measures it, but it stays invisible.
        if (known_size == Vec2(0)) current().scope.opacity = 0;
        place(Rect::from_size(expected.min, room), top_down, [&] { actual = frame(style, body); });
    });
    // Shown where it belongs only once its size is known.
    if (actual.size() != known_size) request_frame();
    current().sizes[area_id(name)] = actual.size();
    return actual;
}

Vec2 fitted_area_size(std::string_view name) { return current().sizes[area_id(name)]; }

Rect kept_on_screen(const Rect& rect) {
    const Rect screen = screen_rect();
    // The order decides which edge wins. On a screen 800 wide, a width of 100 at 750 moves to 700;
    // a width of 1000 first goes to -200 and is then raised to 0.
    return Rect::from_size(glm::max(glm::min(rect.min, screen.max - rect.size()), screen.min), rect.size());
}

bool pointer_over_interface() { return current().imgui->HoveredWindow != nullptr; }

}  // namespace kestrune::ui
