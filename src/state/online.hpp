#pragma once

#include "gui/gui_state.hpp"
#include "online/environment_library.hpp"
#include "render/renderer.hpp"

namespace kestrune {

/// Takes what the generation's and the updater's workers have reported. A generated model joins the library.
void poll_online_services(GuiState& gui);

void save_api_config(const ApiConfig& api);

struct EnvironmentSupply {
    EnvironmentLibrary library;
    /// The last choice that was acted on. Until its panorama is there, the one before still lights the scene.
    EnvironmentPreset applied = EnvironmentPreset::Studio;
    /// The panorama that lights the scene.
    EnvironmentPreset in_use = EnvironmentPreset::Studio;
};

/// Lights the scene with the chosen panorama, which is first fetched and baked when the renderer lacks it.
void update_environment(EnvironmentSupply& supply, EnvironmentChoice& choice, Renderer& renderer);

}  // namespace kestrune
