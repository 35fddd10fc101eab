/*
 * Clicks through the settings drawer and the log panel by their visible text, then checks the
 * interface state, the queued actions, the saved settings and the clipboard. The settings fixture
 * points HOME at a temporary directory before the interface is built, so settings are read and
 * written there. Recording scripts stand in for the file dialog and for Blender.
 */
#include <gmock/gmock.h>

#include <thread>

#include "config/user_settings.hpp"
#include "support/environment.hpp"
#include "support/gui_harness.hpp"
#include "support/log.hpp"
#include "support/recording_script.hpp"
#include "utils/translate.hpp"

namespace kestrune {
namespace {

using testing::HasSubstr;

class SettingsDrawer : public testing::Test {
protected:
    // The path lies in the temporary home, where nothing creates it, so Blender counts as not
    // found until a test picks one.
    SettingsDrawer() { app.gui.platform.default_blender = home / "absent"; }

    // The order of these members matters: the variable needs the directory's path, and the harness
    // must be built after HOME has changed.
    test::TempDir home;
    test::ScopedVariable home_variable{"HOME", home.path()};
    test::GuiHarness app;
};

TEST_F(SettingsDrawer, ALanguageShowsAtOnceAndIsSentToBeSaved) {
    app.gui.drawers.settings_drawer_open = true;
    app.click("English");
    app.click("Deutsch");
    EXPECT_TRUE(app.shows(*translate("de", "settings_panel.section_language")));
    EXPECT_EQ(app.take_actions<action::SetLanguage>().at(0).code, "de");
    // The locale outlives the fixture, so it is put back for the tests that follow.
    set_locale("en");
}

TEST_F(SettingsDrawer, TheLanguageListShowsEveryLanguageWithoutScrolling) {
    app.gui.drawers.settings_drawer_open = true;
    app.click("English");
    for (const auto* label : {"English", "中文", "日本語", "한국어", "Deutsch", "Français", "Español", "Русский"})
        EXPECT_NEAR(app.find(label).height(), 28, 0.5f) << label;
}

TEST_F(SettingsDrawer, SendingWithoutBlenderLeadsToThePickerAndThenWorks) {
    // The dialog script answers with the path of the Blender script, so the picker chooses the
    // program whose calls are recorded.
    const test::RecordingScript blender(app.gui.platform.blender_file_name), dialog("dialog", blender.path() + "\n");
    app.gui.platform.dialog_program = dialog.path();
    app.gui.actions.push_back(action::SendToBlender{"/models/a.obj"});

    app.click(tr("settings_panel.blender_not_found"));
    // The picker works beside the frames, and its answer is taken up during a frame, so frames run
    // until the field is empty.
    while (app.gui.settings.blender_picker) {
        std::this_thread::yield();
        app.frame();
    }
    EXPECT_TRUE(app.gui.settings.blender->valid);
    EXPECT_EQ(UserSettings::load().blender_path, blender.path());

    app.gui.actions.push_back(action::SendToBlender{"/models/a.obj"});
    app.frame();
    EXPECT_THAT(blender.next_call(), ElementsAre("--python-expr", HasSubstr("obj_import(filepath='/models/a.obj')")));
}

TEST(LogPanel, ShowsTheNewestRecordCopiesARowAndClears) {
    test::GuiHarness app;
    // The older rows come first, so the newest one can be clicked only if the panel shows the end
    // of the list.
    app.gui.log.append(std::vector<LogEntry>(120, {LogLevel::Info, "09:15:41", "older"}));
    app.gui.log.append({{LogLevel::Error, "09:15:42", "newest"}});
    app.gui.drawers.log_panel_open = true;

    app.click("newest");
    EXPECT_EQ(app.clipboard(), "[09:15:42] ERROR newest");
    app.click(tr("log.clear"));
    EXPECT_TRUE(app.gui.log.entries.empty());
    app.click(tr("log.collapse"));
    EXPECT_FALSE(app.gui.drawers.log_panel_open);
}

}  // namespace
}  // namespace kestrune
