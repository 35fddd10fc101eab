/*
 * Sets up the interface's state from the configuration and the host platform, loads the stored
 * library, and keeps the log view bounded.
 */
#include "gui/gui_state.hpp"

#include "gui/theme.hpp"
#include "model/library_file.hpp"

namespace kestrune {

void LogView::append(std::vector<LogEntry> newer) {
    entries.insert(entries.end(), std::move_iterator(newer.begin()), std::move_iterator(newer.end()));
    // Drops the oldest first: 90 entries and 30 newer ones make 120, so the first 20 go.
    if (entries.size() > capacity) entries.erase(entries.begin(), entries.end() - capacity);
}

// Members initialise in the order of their declaration, so `platform` and `services` must stay
// declared before `updater`, which is built from them.
GuiState::GuiState(const AppConfig& config, Platform host)
    : platform(std::move(host)),
      services(config.services),
      api(config.api),
      updater(make_updater(config.updater, services, platform)),
      feedback{.system_info = describe_system(platform)} {
    const auto [red, green, blue] = config.ui.accent_color;
    theme = {.theme_name = config.ui.theme, .environment_config = config.environment, .accent = {red, green, blue}};
    install_fonts(toolkit.context, platform.fonts);
    apply_theme(theme.theme_name, theme.environment_config, theme.accent);
    library = load_model_library(model_library_path());
    thumbnails.cache = start_thumbnail_cache_io(thumbnail_cache_folder());
}

}  // namespace kestrune
