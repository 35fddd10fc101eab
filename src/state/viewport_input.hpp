#pragma once

#include "infra/platform/window.hpp"
#include "render/gpu/pass.hpp"
#include "scene/camera.hpp"

union SDL_Event;

namespace kestrune {

/// Where the 3D view lies in the window.
struct ViewportArea {
    /// In physical pixels; inside the window and never empty.
    gpu::Rect rect;
    float scale_factor = 1.0f;
    float pixels_per_unit = 1.0f;

    float aspect() const { return static_cast<float>(rect.width) / static_cast<float>(rect.height); }
    /// From physical pixels of the window to -1 .. 1 over the viewport, y upwards.
    Vec2 to_view(Vec2 pixel) const;
};

/// An empty `requested` stands for the whole window.
ViewportArea viewport_in(const Window& window, gpu::Rect requested);

/// What the mouse is doing in the viewport.
struct ViewportDrag {
    enum class Kind : std::uint8_t { Orbit, Pan, TurnEnvironment };

    Kind kind;
    std::uint8_t button;
    /// In points.
    Vec2 pointer;
};

struct ViewportInput {
    std::optional<ViewportDrag> drag;
    /// Degrees that Shift + right-drag has added since the update last took them.
    float environment_turn = 0.0f;
};

/// The left button turns the camera, the right and middle ones pan, the wheel zooms.
void handle_viewport_event(ViewportInput& input, Camera& camera, const ViewportArea& viewport, const SDL_Event& event);

}  // namespace kestrune
