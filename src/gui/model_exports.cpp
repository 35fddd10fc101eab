/*
 * Takes an export through three stages: a button opens a save dialog, a returned path starts a
 * worker, and the worker's result is logged. Each export keeps its own dialog slot and saving slot
 * in the shared dialogs state, and finish_model_exports polls all four without waiting. It has to
 * be called repeatedly, since it is what moves an export from one stage to the next.
 */
#include "gui/model_exports.hpp"

#include <cerrno>

#include "base/file.hpp"
#include "base/path.hpp"
#include "base/text.hpp"
#include "gui/gui_actions.hpp"
#include "scene/inspection_report.hpp"

namespace kestrune {
namespace {

// Suggests a name beside the model: a stem of "fox" with the ending "_raw.json" gives
// "fox_raw.json". Paths are raw system bytes, so a stem that is missing or is not valid UTF-8 is
// replaced by "model".
FileDialog json_save_dialog(const ModelView& model, std::string_view name_ending) {
    const auto model_path = model.current_model_path.value_or("");
    const auto stem = file_stem(model_path);
    return {.purpose = FileDialog::Purpose::Save,
            .filter_name = "JSON",
            .extensions = {"json"},
            .start_folder = std::string(parent_path(model_path)),
            .file_name = fmt::format("{}{}", stem && is_valid_utf8(*stem) ? *stem : "model", name_ending)};
}

/// Making a document can take several times the memory of its model.
Result<std::string> make_document(FunctionRef<Result<std::string>()> make) {
    // Running out of memory becomes an ordinary error here, so it reaches the log like a failed
    // write instead of leaving the worker as an exception.
    try {
        return make();
    } catch (const std::bad_alloc&) {
        return fail_with(system_error(ENOMEM));
    }
}

/// Makes and writes the document on a worker, which owns what `make` uses, so that the window goes on meanwhile.
template <class Make>
void start_saving(PendingSave& slot, std::string path, Make make) {
    spawn_pending(slot, [path = std::move(path), make = std::move(make)]() mutable -> SavedDocument {
        const auto text = make_document(make);
        // The path is copied rather than moved: the braces are evaluated from left to right, and
        // write_file still has to read it. Nothing is written when the document could not be made.
        return {path, text ? write_file(path, as_bytes(*text)) : Result<>(fail_with(text.error()))};
    });
}

/// Only errors open the log by themselves, and a button that does nothing must be seen to have a reason.
void skip_raw_data_export(DrawerFlags& drawers, std::string_view reason) {
    log_warn("Raw data export skipped: {}", reason);
    show_log_panel(drawers);
}

void save_raw_data(GuiState& gui, std::string path) {
    // Checked again although the request checked it too, because the model can change while the
    // dialog is open.
    if (!gui.model.raw_data_text)
        return log_warn("Raw data export cancelled: model was unloaded while dialog was open");
    start_saving(gui.dialogs.raw_export_saving, std::move(path), gui.model.raw_data_text);
}

void save_inspection_report(GuiState& gui, std::string path) {
    const auto& model = gui.model;
    if (!model.model_inspection || !model.current_model_path)
        return log_warn("Inspection report cancelled: model was unloaded while dialog was open");
    start_saving(gui.dialogs.report_saving, std::move(path),
                 [inspection = model.model_inspection, model_path = *model.current_model_path,
                  diagnostic_mesh = model.diagnostic_mesh, now = WallClock::now()] {
                     return Result<std::string>(inspection_report_json(
                         build_inspection_report(*inspection, model_path, diagnostic_mesh, now)));
                 });
}

void log_saved(PendingSave& slot, std::string_view saved, std::string_view failed) {
    const auto document = collect_pending(slot);
    // Empty while the worker is still running or when nothing was started, so each result is
    // logged once.
    if (!document) return;
    if (document->written) {
        log_info("{}: {}", saved, utf8_lossy(document->path));
    } else {
        log_error("{}: {}", failed, document->written.error().message);
    }
}

}  // namespace

void request_inspection_report(GuiState& gui) {
    if (gui.dialogs.report_saving) return;
    spawn_file_dialog(gui.dialogs.report_save_pending, gui.platform, json_save_dialog(gui.model, "_inspection.json"));
}

void request_raw_data_export(GuiState& gui) {
    // The path is tested first, so that having no model at all is not reported as an unsupported
    // format.
    if (!gui.model.current_model_path) return skip_raw_data_export(gui.drawers, "no model loaded");
    if (!gui.model.raw_data_text) return skip_raw_data_export(gui.drawers, "current model format is not supported");
    if (gui.dialogs.raw_export_saving) return;
    spawn_file_dialog(gui.dialogs.raw_export_pending, gui.platform, json_save_dialog(gui.model, "_raw.json"));
}

void finish_model_exports(GuiState& gui) {
    auto& dialogs = gui.dialogs;
    // Paths are collected before results, and a save started here is logged by this or a later
    // call.
    if (auto path = collect_file_dialog(dialogs.raw_export_pending)) save_raw_data(gui, *std::move(path));
    if (auto path = collect_file_dialog(dialogs.report_save_pending)) save_inspection_report(gui, *std::move(path));
    log_saved(dialogs.raw_export_saving, "Raw data saved", "Failed to save raw data");
    log_saved(dialogs.report_saving, "Inspection report saved", "Failed to save inspection report");
}

}  // namespace kestrune
