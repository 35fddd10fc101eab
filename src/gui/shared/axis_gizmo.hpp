#pragma once

#include <optional>

#include "gui/ui_action.hpp"

namespace kestrune {

inline constexpr float axis_gizmo_side = 92;

/// The world's axes as the camera sees them. A click on one gives the angles that look along it.
std::optional<action::SetCameraAngles> axis_gizmo(float pitch, float yaw, float opacity);

}  // namespace kestrune
