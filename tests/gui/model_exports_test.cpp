/*
 * Follows the export of raw data and of the inspection report from request to written file. A
 * recording script takes the place of the system's save dialog and answers with a path and an exit
 * code. The request starts the dialog, later frames pick up its answer, and the content is then
 * made and saved off the interface thread. Tests therefore wait in `await_dialogs` before looking
 * at the file, the log or the counters.
 */
#include <gmock/gmock.h>

#include <chrono>
#include <thread>

#include "base/file.hpp"
#include "gui/gui_actions.hpp"
#include "support/gui_harness.hpp"
#include "support/log.hpp"
#include "support/recording_script.hpp"

namespace kestrune {
namespace {

using namespace testing;
using test::take_log;

// The raw data callback writes to members of this fixture from another thread, so a test that
// starts a dialog must await it before it ends.
struct ModelExports : Test, test::GuiHarness {
    ModelExports() {
        load("/models/car.final.fbx", "car");
        answer_with(out);
        // Drops what the setup has logged, since some tests compare the whole log.
        take_log();
    }

    // `raw_data` has three cases: a text, an error that the callback hands on, or nullopt for a
    // format without raw data, which leaves the callback null. The inspection is installed in
    // every case.
    void load(std::string path, std::optional<Result<std::string>> raw_data) {
        gui.model.current_model_path = std::move(path);
        install_model_inspection(gui.model, std::make_shared<ModelInspection>());
        gui.model.raw_data_text = nullptr;
        if (!raw_data) return;
        gui.model.raw_data_text = [this, raw_data] {
            ++texts_made;
            made_on = std::this_thread::get_id();
            return *raw_data;
        };
    }

    // The reset state takes the next revision instead of starting from the default, so the
    // unloading is seen as a change.
    void unload() { gui.model = {.model_revision = gui.model.model_revision + 1}; }

    void answer_with(const std::string& path, int exit_code = 0) {
        // The script prints the path with a newline, as zenity does. `emplace` destroys the
        // previous script, so call this when no dialog is under way.
        gui.platform.dialog_program = dialog.emplace("zenity", path + "\n", exit_code).path();
    }

    // Both dialogs answer with the same path, so after this call check the log rather than the
    // content of the file.
    void ask_for_both() {
        handle_ui_action(gui, action::ExportRawData{});
        handle_ui_action(gui, action::SaveInspectionReport{});
    }

    /// Returns what has been logged once the dialogs and the saves have ended, or fails after a bound.
    std::string await_dialogs() {
        const auto& dialogs = gui.dialogs;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        // An export is first pending, while its dialog is open, and then saving; both stages of
        // both exports have to be over.
        while (dialogs.raw_export_pending || dialogs.report_save_pending || dialogs.raw_export_saving ||
               dialogs.report_saving) {
            if (std::chrono::steady_clock::now() > deadline) {
                ADD_FAILURE() << "the dialogs or the saves did not end";
                break;
            }
            // The answers are taken up in frames, so waiting without drawing would never end the
            // dialogs.
            frame();
        }
        return take_log();
    }

    test::TempDir folder;
    std::string out = folder / "out.json";
    std::optional<test::RecordingScript> dialog;
    std::atomic<int> texts_made = 0;
    std::thread::id made_on;
};

TEST_F(ModelExports, TheButtonsOfTheModelInfoPanelWriteTheFiles) {
    open_drawer(gui.drawers, DrawerKind::Sidebar);
    click("Export Raw Data");
    await_dialogs();
    EXPECT_EQ(test::file_text(out), "car");

    click("Model Inspection");
    await_dialogs();
    EXPECT_THAT(test::file_text(out), StartsWith("{\n  \"file\": {\n    \"path\": \"/models/car.final.fbx\",\n"));
}

TEST_F(ModelExports, AskingTwiceMakesAndSavesTheRawDataOnce) {
    handle_ui_action(gui, action::ExportRawData{});
    handle_ui_action(gui, action::ExportRawData{});
    EXPECT_EQ(await_dialogs(), "[INFO] Raw data saved: " + out + "\n");
    // Just the last extension is dropped before "_raw.json" is added, so "car.final" survives.
    EXPECT_THAT(dialog->next_call(), IsSupersetOf({"--save", "--filename=/models/car.final_raw.json"}));
    EXPECT_EQ(test::file_text(out), "car");
    // The second request arrives while the first dialog is pending and is ignored, so there is one
    // log line and one text.
    EXPECT_EQ(texts_made, 1);
}

TEST_F(ModelExports, AreMadeAwayFromTheInterfaceThread) {
    // Both read the model file again, which takes as long as loading it.
    std::thread::id meshed_on;
    gui.model.diagnostic_mesh = [&]() -> std::optional<DiagnosticMesh> {
        meshed_on = std::this_thread::get_id();
        // A model without a diagnostic mesh still gets its report.
        return std::nullopt;
    };
    ask_for_both();
    EXPECT_THAT(await_dialogs(), AllOf(HasSubstr("Raw data saved"), HasSubstr("Inspection report saved")));
    EXPECT_NE(made_on, std::this_thread::get_id());
    EXPECT_NE(meshed_on, std::this_thread::get_id());
    // A default id belongs to no thread, so the check above would also pass if the mesh had never
    // been asked for. This one rules that out.
    EXPECT_NE(meshed_on, std::thread::id());
}

TEST_F(ModelExports, DescribeTheModelThatIsLoadedWhenTheDialogReturns) {
    handle_ui_action(gui, action::ExportRawData{});
    // Takes the place of "car" while the dialog is open. The byte FF cannot occur in UTF-8, so
    // this file name is not valid text.
    load("/models/\xFF.obj", "bus");
    await_dialogs();
    // Discards the arguments of the raw data dialog, so that the next call read is the one for the
    // report.
    dialog->next_call();
    EXPECT_EQ(test::file_text(out), "bus");

    handle_ui_action(gui, action::SaveInspectionReport{});
    // A format without raw data does not hinder the report, which describes this model although it
    // was requested for the previous one.
    load("/models/van.stl", std::nullopt);
    EXPECT_EQ(await_dialogs(), "[INFO] Inspection report saved: " + out + "\n");
    EXPECT_THAT(dialog->next_call(), Contains("--filename=/models/model_inspection.json"));
    EXPECT_THAT(test::file_text(out), HasSubstr(R"("file_name": "van.stl")"));
}

TEST_F(ModelExports, NoRawDataMeansNoDialog) {
    load("a.stl", std::nullopt);
    handle_ui_action(gui, action::ExportRawData{});
    unload();
    handle_ui_action(gui, action::ExportRawData{});
    // The refusal comes at once, before any dialog, so there is nothing to await.
    EXPECT_FALSE(gui.dialogs.raw_export_pending);
    EXPECT_TRUE(gui.drawers.log_panel_open);
    EXPECT_EQ(take_log(),
              "[WARN] Raw data export skipped: current model format is not supported\n"
              "[WARN] Raw data export skipped: no model loaded\n");
}

TEST_F(ModelExports, SayWhyNothingWasWritten) {
    // The script prints a path here too, but exit code 1 means the user cancelled, which is no
    // error and logs nothing.
    answer_with(out, 1);
    ask_for_both();
    EXPECT_EQ(await_dialogs(), "");

    answer_with(folder / "missing/out.json");
    ask_for_both();
    EXPECT_THAT(await_dialogs(), AllOf(HasSubstr("[ERROR] Failed to save raw data: No such file"),
                                       HasSubstr("[ERROR] Failed to save inspection report: No such file")));

    // The raw data is made only once the dialog has returned a path.
    answer_with(out);
    load("a.glb", fail("a.glb has changed since it was read"));
    handle_ui_action(gui, action::ExportRawData{});
    EXPECT_EQ(await_dialogs(), "[ERROR] Failed to save raw data: a.glb has changed since it was read\n");

    answer_with(out);
    ask_for_both();
    // Unloaded while both dialogs are open: their answers arrive with no model to describe.
    unload();
    EXPECT_THAT(await_dialogs(), AllOf(HasSubstr("[WARN] Raw data export cancelled: model was unloaded"),
                                       HasSubstr("[WARN] Inspection report cancelled: model was unloaded")));
    // Covers the whole test: neither the cancelled dialogs, the failed text nor the unloaded model
    // may leave an empty file behind.
    EXPECT_FALSE(path_exists(out));
}

}  // namespace
}  // namespace kestrune
