/*
 * Drives the model library through each frame: loads are recorded first, the drawer is drawn next,
 * and saving and job collection come last. Opening and closing the drawer are noticed by comparing
 * its flag with the value remembered from the frame before. Changes made while drawing only raise
 * a save request, which the last step carries out.
 */
#include "gui/library_frame.hpp"

#include "gui/drawer_layout.hpp"
#include "gui/panels/library_dialogs.hpp"
#include "gui/panels/library_drawer.hpp"
#include "model/library_file.hpp"

namespace kestrune {
namespace {

void follow_drawer_flag(GuiState& gui) {
    auto& view = gui.library_view;
    const bool is_open = gui.drawers.library_drawer_open;
    // The exchange remembers the new state and yields the old one, so the code below runs once per
    // opening or closing, not in each frame.
    if (std::exchange(view.was_open, is_open) == is_open) return;
    if (!is_open) {
        // Or-ing keeps a request that was raised earlier and not yet served, even when the tags
        // have nothing to commit.
        view.library_save_requested |= commit_selected_entry_tags(gui.library);
        return;
    }
    // Another window may have added models since.
    refresh_model_library(gui.library);
    if (const auto& open_path = gui.library_activity.open_entry_path) select_library_entry(gui.library, open_path);
    sweep_missing_entries(gui.library, gui.library_activity);
}

}  // namespace

void begin_library_frame(GuiState& gui, float pixels_per_point) {
    auto& activity = gui.library_activity;
    // Must be copied before the load is recorded, or a newly opened entry could not be told from
    // the one already open.
    const auto earlier = activity.open_entry_path;
    record_model_load(gui.library, activity, gui.model.current_model_path);
    // As on opening, so that the details describe the card that now shows as open, and not the one before it.
    const bool is_new_open_entry = activity.open_entry_path && activity.open_entry_path != earlier;
    if (is_new_open_entry && gui.drawers.library_drawer_open)
        select_library_entry(gui.library, activity.open_entry_path);
    update_thumbnail_board(gui.thumbnails, pixels_per_point);
}

float show_library(GuiState& gui) {
    follow_drawer_flag(gui);
    const LibraryPanel panel{gui.library, gui.library_view, gui.thumbnails, gui.library_activity.open_entry_path,
                             gui.actions};
    bool& is_open = gui.drawers.library_drawer_open;
    // The drawer can clear this flag while it is drawn; the change is then picked up by the next
    // frame's comparison.
    const float edge = left_drawer("model_library_drawer", is_open, [&] { show_model_library_drawer(panel, is_open); });
    show_delete_confirmation(panel);
    return edge;
}

void end_library_frame(GuiState& gui) {
    // Clears the request as it reads it, so that one change is not saved again in the next frame.
    if (std::exchange(gui.library_view.library_save_requested, false)) save_library_or_log(gui.library);
    save_library_when_due(gui.library, Clock::now());
    collect_library_jobs(gui.library, gui.library_activity);
    process_thumbnail_forget_events(gui.thumbnails, gui.library, Clock::now());
}

}  // namespace kestrune
