/*
 * Takes finished background work into the state, and keeps the renderer's panorama in step with
 * the interface's choice. A new choice is tried in the renderer first and requested only when that
 * fails; the polled panorama is then baked and takes over the light.
 */
#include "state/online.hpp"

#include "config/user_settings.hpp"
#include "model/library_file.hpp"
#include "render/artwork.hpp"

namespace kestrune {

static_assert(index_of(EnvironmentPreset::Studio) == studio_preset);

void poll_online_services(GuiState& gui) {
    if (const auto path = poll_generation_events(gui.generation)) {
        add_model_to_library(gui.library, *path);
        save_library_or_log(gui.library);
    }
    poll_updater_events(gui.updater);
    gui.quit_requested |= std::exchange(gui.updater.exit_after_installer, false);
}

void save_api_config(const ApiConfig& api) {
    const auto saved = UserSettings::update([&](UserSettings& settings) { settings.api = api; });
    if (!saved) log_error("Failed to save API config: {}", saved.error().message);
}

void update_environment(EnvironmentSupply& supply, EnvironmentChoice& choice, Renderer& renderer) {
    auto& library = supply.library;
    const auto preset = choice.preset;
    // The exchange records the choice even when its panorama is still to come, so the request goes
    // out once and not in every frame.
    if (std::exchange(supply.applied, preset) != preset) {
        if (renderer.activate_ibl_environment(index_of(preset))) {
            supply.in_use = preset;
        } else {
            request_hdr_environment(library, preset);
        }
    }

    const bool has_failed = library.statuses[index_of(preset)].stage == HdrPresetStatus::Stage::Failed;
    // The retry flag is cleared in either case, so a press without a failed fetch cannot trigger a
    // request later.
    if (std::exchange(choice.retry, false) && has_failed) request_hdr_environment(library, preset);

    if (auto panorama = poll_hdr_events(library, preset)) {
        renderer.bake_ibl_environment(index_of(preset), *std::move(panorama));
        supply.in_use = preset;
    }
    choice.statuses = library.statuses;
    choice.in_use = supply.in_use;
}

}  // namespace kestrune
