/*
 * Carries out the actions that panels have queued, with one `handle` overload for each kind. Some
 * finish here, some start a file dialog on a worker, and some change the interface's state and
 * also go on to `forwarded_actions` for the next update. The action's type alone picks the
 * overload, so a new kind without a handler does not compile.
 */
#include "gui/gui_actions.hpp"

#include "gui/blender_bridge.hpp"
#include "gui/model_exports.hpp"
#include "infra/platform/desktop.hpp"
#include "model/model_paths.hpp"
#include "utils/translate.hpp"

namespace kestrune {
namespace {

/// Those of the update that the interface has no part in.
void handle(GuiState& gui, const AlternativeOf<action::Forwarded> auto& action) {
    gui.forwarded_actions.emplace_back(action);
}

void handle(GuiState& gui, const action::OpenModelDialog&) {
    // Only starts the dialog. The chosen path is picked up from the same slot at the end of a
    // later frame.
    spawn_file_dialog(gui.dialogs.open_model_pending, gui.platform,
                      {.title = std::string(tr("menu.open_model_dialog_title")),
                       .filter_name = std::string(tr("menu.open_model_filter")),
                       .extensions = {supported_model_extensions.begin(), supported_model_extensions.end()}});
}

void handle(GuiState& gui, const action::ExportRawData&) { request_raw_data_export(gui); }

void handle(GuiState& gui, const action::SaveInspectionReport&) { request_inspection_report(gui); }

void handle(GuiState& gui, const action::Quit&) { gui.quit_requested = true; }

void handle(GuiState& gui, const action::ClearLog&) { gui.log.entries.clear(); }

void handle(GuiState& gui, const action::FadeSky& fade) {
    // The interface keeps the palette for itself, and the update gets the whole action.
    gui.theme.sky_palette = fade.palette;
    gui.forwarded_actions.emplace_back(fade);
}

void handle(GuiState& gui, const action::ToggleTextureSlot& toggle) {
    auto& flags = gui.model.switches.texture_slot_flags;
    // A material index beyond the flags toggles nothing.
    if (toggle.material < flags.size()) flags[toggle.material][toggle.slot] ^= true;
    // Sends all the flags and not the toggle, so the receiver gets the resulting state and need
    // not keep count of toggles.
    gui.forwarded_actions.emplace_back(action::SetTextureSlots{flags});
}

void handle(GuiState& gui, const action::ToggleVertexColors& toggle) {
    auto& flags = gui.model.switches.vertex_color_flags;
    if (toggle.material < flags.size()) flags[toggle.material].flip();
    gui.forwarded_actions.emplace_back(action::SetVertexColors{flags});
}

void handle(GuiState& gui, const action::SendToBlender& send) {
    send_model_to_blender(gui.platform, send.path, gui.drawers);
}

void handle(GuiState& gui, const action::RevealFile& reveal) {
    if (const auto shown = reveal_file(gui.platform, reveal.path); !shown)
        log_error("Failed to reveal {}: {}", reveal.path, shown.error().message);
}

void handle(GuiState& gui, const action::OpenLibraryEntry& open) {
    // The update hears of the entry only if the library agrees to open it.
    if (open_library_entry(gui.library, gui.library_activity, open.path, Clock::now()))
        gui.forwarded_actions.emplace_back(open);
}

void handle(GuiState& gui, const action::RenameLibraryEntry& rename) {
    rename_library_entry(gui.library, rename.path, rename.new_name);
}

void handle(GuiState& gui, const action::DeleteLibraryEntry& deletion) {
    delete_library_entry(gui.library_activity, deletion.path);
}

void handle(GuiState& gui, const action::UpdaterStep& update) { run_update_action(gui.updater, update.step); }

void handle(GuiState& gui, const action::PickGenerationImage&) {
    spawn_file_dialog(gui.dialogs.image_picker_pending, gui.platform,
                      {.filter_name = "image", .extensions = {"jpg", "jpeg", "png", "webp"}});
}

}  // namespace

void handle_ui_action(GuiState& gui, const UiAction& action) {
    std::visit([&](const auto& kind) { handle(gui, kind); }, action);
}

void spawn_file_dialog(PendingDialog& slot, const Platform& platform, FileDialog dialog) {
    // The worker runs on after this call returns, so it holds its own copies of the platform and
    // the dialog.
    spawn_pending(slot, [platform, dialog = std::move(dialog)] { return pick_file(platform, dialog); });
}

std::optional<std::string> collect_file_dialog(PendingDialog& slot) {
    // Flattens two levels of optional: a dialog that is still showing and one that was cancelled
    // both give nothing, and callers cannot tell them apart.
    return collect_pending(slot).value_or(std::nullopt);
}

}  // namespace kestrune
