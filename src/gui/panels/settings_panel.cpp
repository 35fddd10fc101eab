/*
 * Fills the settings drawer with the language list, the state of Blender and the updates. The
 * language and update sections are handed the action queue, while the Blender section works on its
 * own cached state in `SettingsView`. That state is looked up once and then reused, until a picker
 * job started by a click on the status text reports a new choice.
 */
#include "gui/panels/settings_panel.hpp"

#include "framework/ui.hpp"
#include "gui/blender_bridge.hpp"
#include "gui/gui_state.hpp"
#include "gui/panels/update_section.hpp"
#include "gui/shared/drawer_header.hpp"
#include "gui/shared/dropdown.hpp"
#include "gui/shared/dropdown_lists.hpp"
#include "gui/shared/widgets.hpp"
#include "infra/platform/blender.hpp"
#include "utils/translate.hpp"

namespace kestrune {
namespace {

void show_language_section(UiActions& actions) {
    muted_section_heading(tr("settings_panel.section_language"));
    wide_dropdown("language", language_label(current_locale()), [&] { language_rows(actions); },
                  {.max_height = language_list_height()});
}

// A configured path wins even when it is not valid; detection runs only when none is configured.
// An empty result means that neither gave a path.
BlenderSectionState look_for_blender(const Platform& platform) {
    auto path = configured_blender_path();
    if (!path) path = detect_default_blender_path(platform);
    if (!path) return {};
    return {*path, is_valid_blender_executable(platform, *path)};
}

std::string status_text(const BlenderSectionState& blender) {
    if (blender.path.empty()) return std::string(tr("settings_panel.blender_not_found"));
    const auto version = blender_version_label(blender.path);
    const auto label = version ? "Blender " + *version : "Blender";
    // An invalid path is still named, with the reason in brackets, so that it can be told from
    // finding nothing.
    return blender.valid ? label : fmt::format("{} ({})", label, tr("settings_panel.blender_invalid"));
}

void spawn_blender_picker(SettingsView& view, const Platform& platform) {
    // The job gets its own copy of the platform, since it runs on after this call.
    spawn_pending(view.blender_picker, [platform] { return pick_blender_executable_job(platform); });
}

void show_blender_section(SettingsView& view, const Platform& platform) {
    constexpr ui::Color usable{100, 200, 100}, unusable{200, 100, 100};

    // Collected before the lookup, so that a new choice shows in the same call. No result yet
    // counts as false, which keeps the cached state.
    const bool was_picked = collect_pending(view.blender_picker).value_or(false);
    if (was_picked || !view.blender) view.blender = look_for_blender(platform);
    // Taken only now, as the lookup above may have replaced the value.
    const auto& blender = *view.blender;

    muted_section_heading(tr("settings_panel.section_bridge"));
    ui::row([&] {
        ui::paint_circle(ui::allocate({10, 10}).center(), 4, blender.valid ? usable : unusable);
        const auto status =
            ui::clickable_label(status_text(blender), {.size = 11, .color = ui::primary_text, .wrap = true});
        if (!blender.path.empty()) status.tooltip(blender.path);
        if (status.clicked) spawn_blender_picker(view, platform);
    });
}

void show_settings_panel(GuiState& gui) {
    show_language_section(gui.actions);
    section_separator();
    show_blender_section(gui.settings, gui.platform);
    section_separator();
    show_update_section(gui.updater, gui.actions);
}

}  // namespace

void show_settings_drawer(GuiState& gui) {
    // Clearing the flag does not end this call, so the content is still drawn once more.
    if (drawer_header(std::nullopt, tr("settings_panel.title")).close_clicked) gui.drawers.settings_drawer_open = false;
    ui::separator();
    ui::scroll_area("settings", [&] { show_settings_panel(gui); });
}

}  // namespace kestrune
