#include <gmock/gmock.h>

#include "base/file.hpp"
#include "gui/gui_actions.hpp"
#include "support/gui_harness.hpp"
#include "support/log.hpp"
#include "support/recording_script.hpp"

namespace kestrune {
namespace {

using namespace testing;
using test::take_log;

struct ModelExports : Test, test::GuiHarness {
    ModelExports() {
        load("/models/car.final.fbx", "car");
        answer_with(out);
        take_log();
    }

    void load(std::string path, std::optional<Result<std::string>> raw_data) {
        gui.model.current_model_path = std::move(path);
        install_model_inspection(gui.model, std::make_shared<ModelInspection>());
        gui.model.raw_data_text = nullptr;
        if (!raw_data) return;
        gui.model.raw_data_text = [this, raw_data] {
            ++texts_made;
            return *raw_data;
        };
    }

    void unload() { gui.model = {.model_revision = gui.model.model_revision + 1}; }

    void answer_with(const std::string& path, int exit_code = 0) {
        gui.platform.dialog_program = dialog.emplace("zenity", path + "\n", exit_code).path();
    }

    void ask_for_both() {
        handle_ui_action(gui, action::ExportRawData{});
        handle_ui_action(gui, action::SaveInspectionReport{});
    }

    /// Returns what has been logged.
    std::string await_dialogs() {
        while (gui.dialogs.raw_export_pending || gui.dialogs.report_save_pending) frame();
        return take_log();
    }

    test::TempDir folder;
    std::string out = folder / "out.json";
    std::optional<test::RecordingScript> dialog;
    int texts_made = 0;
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
    EXPECT_THAT(dialog->next_call(), IsSupersetOf({"--save", "--filename=/models/car.final_raw.json"}));
    EXPECT_EQ(test::file_text(out), "car");
    EXPECT_EQ(texts_made, 1);
    EXPECT_FALSE(gui.dialogs.prepared_raw_data);
}

TEST_F(ModelExports, DescribeTheModelThatIsLoadedWhenTheDialogReturns) {
    handle_ui_action(gui, action::ExportRawData{});
    load("/models/\xFF.obj", "bus");
    await_dialogs();
    dialog->next_call();
    EXPECT_EQ(test::file_text(out), "bus");

    handle_ui_action(gui, action::SaveInspectionReport{});
    load("/models/van.stl", std::nullopt);
    EXPECT_EQ(await_dialogs(), "[INFO] Inspection report saved: " + out + "\n");
    EXPECT_THAT(dialog->next_call(), Contains("--filename=/models/model_inspection.json"));
    EXPECT_THAT(test::file_text(out), HasSubstr(R"("file_name": "van.stl")"));
}

TEST_F(ModelExports, NoRawDataMeansNoDialog) {
    const std::string unsupported = "[WARN] Raw data export skipped: current model format is not supported\n";
    load("a.stl", std::nullopt);
    handle_ui_action(gui, action::ExportRawData{});
    load("a.glb", fail("not JSON"));
    handle_ui_action(gui, action::ExportRawData{});
    unload();
    handle_ui_action(gui, action::ExportRawData{});
    EXPECT_FALSE(gui.dialogs.raw_export_pending);
    EXPECT_TRUE(gui.drawers.log_panel_open);
    EXPECT_EQ(take_log(), unsupported + unsupported + "[WARN] Raw data export skipped: no model loaded\n");
}

TEST_F(ModelExports, SayWhyNothingWasWritten) {
    answer_with(out, 1);
    ask_for_both();
    EXPECT_EQ(await_dialogs(), "");

    answer_with(folder / "missing/out.json");
    ask_for_both();
    EXPECT_THAT(await_dialogs(), AllOf(HasSubstr("[ERROR] Failed to save raw data: No such file"),
                                       HasSubstr("[ERROR] Failed to save inspection report: No such file")));

    answer_with(out);
    ask_for_both();
    unload();
    EXPECT_THAT(await_dialogs(), AllOf(HasSubstr("[WARN] Raw data export cancelled: model was unloaded"),
                                       HasSubstr("[WARN] Inspection report cancelled: model was unloaded")));
    EXPECT_FALSE(path_exists(out));
}

}  // namespace
}  // namespace kestrune
