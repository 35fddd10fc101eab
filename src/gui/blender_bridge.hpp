#pragma once

#include "gui/drawers.hpp"
#include "infra/platform/platform.hpp"

namespace kestrune {

/// The executable that the user has picked, resolved; it need not be valid.
std::optional<std::string> configured_blender_path();

/// Starts Blender on the model and does not wait. Without a Blender it opens the settings drawer instead.
void send_model_to_blender(const Platform& platform, const std::string& model_path, DrawerFlags& drawers);

/// Asks for the executable and saves the answer. Blocks; false when the user cancels.
bool pick_blender_executable_job(const Platform& platform);

}  // namespace kestrune
