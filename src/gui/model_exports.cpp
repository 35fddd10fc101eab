#include "gui/model_exports.hpp"

#include <cerrno>

#include "base/file.hpp"
#include "base/path.hpp"
#include "base/text.hpp"
#include "gui/gui_actions.hpp"
#include "scene/inspection_report.hpp"

namespace kestrune {
namespace {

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
    try {
        return make();
    } catch (const std::bad_alloc&) {
        return fail_with(system_error(ENOMEM));
    }
}

/// The loaded model's text, made only once while the dialog shows. Null when there is none.
const std::string* current_raw_data(GuiState& gui) {
    auto& prepared = gui.dialogs.prepared_raw_data;
    if (prepared && prepared->model_revision == gui.model.model_revision) return &prepared->text;
    prepared.reset();
    if (!gui.model.raw_data_text) return nullptr;
    auto text = make_document(gui.model.raw_data_text);
    if (!text) return nullptr;
    prepared = {*std::move(text), gui.model.model_revision};
    return &prepared->text;
}

/// Only errors open the log by themselves, and a button that does nothing must be seen to have a reason.
void skip_raw_data_export(DrawerFlags& drawers, std::string_view reason) {
    log_warn("Raw data export skipped: {}", reason);
    show_log_panel(drawers);
}

void save_raw_data(GuiState& gui, const std::string& path) {
    const auto* text = current_raw_data(gui);
    if (!text) return log_warn("Raw data export cancelled: model was unloaded while dialog was open");
    if (const auto saved = write_file(path, as_bytes(*text))) {
        log_info("Raw data saved: {}", utf8_lossy(path));
    } else {
        log_error("Failed to save raw data: {}", saved.error().message);
    }
}

Result<> write_inspection_report(const ModelView& model, const std::string& path) {
    const auto text = TRY(make_document([&] {
        return inspection_report_json(build_inspection_report(*model.model_inspection, *model.current_model_path,
                                                              model.diagnostic_mesh, WallClock::now()));
    }));
    return write_file(path, as_bytes(text));
}

void save_inspection_report(const ModelView& model, const std::string& path) {
    if (!model.model_inspection || !model.current_model_path)
        return log_warn("Inspection report cancelled: model was unloaded while dialog was open");
    if (const auto saved = write_inspection_report(model, path)) {
        log_info("Inspection report saved: {}", utf8_lossy(path));
    } else {
        log_error("Failed to save inspection report: {}", saved.error().message);
    }
}

}  // namespace

void request_inspection_report(GuiState& gui) {
    spawn_file_dialog(gui.dialogs.report_save_pending, gui.platform, json_save_dialog(gui.model, "_inspection.json"));
}

void request_raw_data_export(GuiState& gui) {
    if (!gui.model.current_model_path) return skip_raw_data_export(gui.drawers, "no model loaded");
    if (!current_raw_data(gui)) return skip_raw_data_export(gui.drawers, "current model format is not supported");
    spawn_file_dialog(gui.dialogs.raw_export_pending, gui.platform, json_save_dialog(gui.model, "_raw.json"));
}

void finish_model_exports(GuiState& gui) {
    auto& dialogs = gui.dialogs;
    if (const auto path = collect_file_dialog(dialogs.raw_export_pending)) save_raw_data(gui, *path);
    if (!dialogs.raw_export_pending) dialogs.prepared_raw_data.reset();
    if (const auto path = collect_file_dialog(dialogs.report_save_pending)) save_inspection_report(gui.model, *path);
}

}  // namespace kestrune
