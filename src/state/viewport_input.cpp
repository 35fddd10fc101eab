/*
 * Turns mouse events over the 3D view into camera moves and environment turns. A press inside the
 * viewport starts a drag, motion feeds it, and the release of the same button ends it. Window
 * coordinates become points for distances and physical pixels for hit tests, so both conversions
 * have to agree.
 */
#include "state/viewport_input.hpp"

#include <SDL.h>

#include <algorithm>

namespace kestrune {
namespace {

constexpr float environment_degrees_per_point = 0.5f;

// From the window's own units through physical pixels to points. At scale 2, x = 300 stays 300
// with 2 pixels per unit, and becomes 150 with 1.
Vec2 to_points(const ViewportArea& viewport, int x, int y) {
    return Vec2(x, y) * viewport.pixels_per_unit / viewport.scale_factor;
}

bool lies_inside(const ViewportArea& viewport, Vec2 point) {
    const Vec2 view = glm::abs(viewport.to_view(point * viewport.scale_factor));
    return view.x <= 1.0f && view.y <= 1.0f;
}

std::optional<ViewportDrag::Kind> drag_kind(std::uint8_t button) {
    using Kind = ViewportDrag::Kind;
    switch (button) {
        case SDL_BUTTON_LEFT: return Kind::Orbit;
        case SDL_BUTTON_MIDDLE: return Kind::Pan;
        // Shift counts at the press only; letting go of it later does not change the drag.
        case SDL_BUTTON_RIGHT: return SDL_GetModState() & KMOD_SHIFT ? Kind::TurnEnvironment : Kind::Pan;
        default: return std::nullopt;
    }
}

void begin_drag(ViewportInput& input, const ViewportArea& viewport, const SDL_MouseButtonEvent& press) {
    const auto kind = drag_kind(press.button);
    const auto pointer = to_points(viewport, press.x, press.y);
    // A press during a drag replaces it, and the first button's release is then ignored because
    // the button no longer matches.
    if (kind && lies_inside(viewport, pointer)) input.drag = {*kind, press.button, pointer};
}

void continue_drag(ViewportInput& input, Camera& camera, const ViewportArea& viewport, Vec2 pointer) {
    // Stores the new position and yields the old one, so each event contributes only its own
    // movement.
    const Vec2 moved = pointer - std::exchange(input.drag->pointer, pointer);
    switch (input.drag->kind) {
        case ViewportDrag::Kind::Orbit: return orbit_camera(camera, moved);
        case ViewportDrag::Kind::Pan: return pan_camera(camera, moved, viewport.rect.height / viewport.scale_factor);
        // Added up, since several motions may arrive before the next update: 40 points to the
        // right make 20 degrees.
        case ViewportDrag::Kind::TurnEnvironment: input.environment_turn += moved.x * environment_degrees_per_point;
    }
}

}  // namespace

Vec2 ViewportArea::to_view(Vec2 pixel) const {
    const Vec2 fraction = (pixel - Vec2(rect.x, rect.y)) / Vec2(rect.width, rect.height);
    // In a viewport 800 wide that starts at 200, pixel 400 is a quarter across and gives x = -0.5.
    // The y is flipped, so the top edge is 1.
    return {2.0f * fraction.x - 1.0f, 1.0f - 2.0f * fraction.y};
}

ViewportArea viewport_in(const Window& window, gpu::Rect requested) {
    // At least one pixel each way, so that neither the aspect nor `to_view` divides by zero.
    const auto width = std::max(window.size().width, 1u);
    const auto height = std::max(window.size().height, 1u);
    gpu::Rect rect{0, 0, width, height};
    // The origin must lie inside the window, or the unsigned subtractions below would wrap. A
    // request of 300 at x = 900 in a window 1000 wide is cut to 100.
    if (requested.width > 0 && requested.height > 0 && requested.x < width && requested.y < height) {
        rect = {requested.x, requested.y, std::min(requested.width, width - requested.x),
                std::min(requested.height, height - requested.y)};
    }
    return {rect, window.scale_factor(), window.pixels_per_unit()};
}

void handle_viewport_event(ViewportInput& input, Camera& camera, const ViewportArea& viewport, const SDL_Event& event) {
    switch (event.type) {
        case SDL_MOUSEBUTTONDOWN: begin_drag(input, viewport, event.button); break;
        case SDL_MOUSEBUTTONUP:
            if (input.drag && input.drag->button == event.button.button) input.drag.reset();
            break;
        case SDL_MOUSEMOTION:
            // No test for the viewport here: a drag that began inside goes on beyond its edge.
            if (input.drag) continue_drag(input, camera, viewport, to_points(viewport, event.motion.x, event.motion.y));
            break;
        case SDL_MOUSEWHEEL:
            if (lies_inside(viewport, to_points(viewport, event.wheel.mouseX, event.wheel.mouseY))) {
                zoom_camera(camera, event.wheel.preciseY);
            }
            break;
    }
}

}  // namespace kestrune
