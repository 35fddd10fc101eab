/*
 * Finds a Blender executable, starts it on a model, and lets the user pick one. The picked path is
 * stored in the user settings and read from there again at each launch, so a new choice takes
 * effect without a restart.
 */
#include "gui/blender_bridge.hpp"

#include "base/text.hpp"
#include "config/user_settings.hpp"
#include "infra/platform/blender.hpp"
#include "infra/platform/dialogs.hpp"
#include "utils/logger.hpp"
#include "utils/translate.hpp"

namespace kestrune {

std::optional<std::string> configured_blender_path() {
    const auto setting = UserSettings::load().blender_path.value_or("");
    // A setting of nothing but spaces counts as not set.
    if (trim(setting).empty()) return std::nullopt;
    return resolve_blender_executable(trim(setting));
}

void send_model_to_blender(const Platform& platform, const std::string& model_path, DrawerFlags& drawers) {
    auto executable = configured_blender_path();
    // A stored path that has stopped being valid falls back to detection, but the setting itself
    // stays as it is.
    if (!executable || !is_valid_blender_executable(platform, *executable)) {
        executable = detect_default_blender_path(platform);
    }
    if (!executable) {
        log_warn("{}", tr("model_library.blender_not_configured"));
        open_drawer(drawers, DrawerKind::Settings);
        // The sidebar is in no exclusion group, so opening it leaves the settings drawer open.
        open_drawer(drawers, DrawerKind::Sidebar);
        return;
    }
    log_info("Launching Blender: {} --python-expr ...", *executable);
    if (const auto started = start_blender_import(*executable, model_path); !started) {
        log_error("Send to Blender failed: Failed to launch Blender: {}", started.error().message);
    }
}

bool pick_blender_executable_job(const Platform& platform) {
    const auto path = pick_file(platform, {.filter_name = "Blender", .extensions = {"exe", "app", ""}});
    if (!path) return false;
    const auto saved = UserSettings::update(
        [&](UserSettings& settings) { settings.blender_path = resolve_blender_executable(*path); });
    if (!saved) log_error("Failed to save Blender path: {}", saved.error().message);
    return true;
}

}  // namespace kestrune
