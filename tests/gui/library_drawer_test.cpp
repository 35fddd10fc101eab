/*
 * Exercises the library drawer against real files in a temporary home folder. `load` stands in for
 * the loader: it writes a file and names it as the current model, and the frames that follow enter
 * it in the library. Clicks and keys then edit, filter, rename or delete entries. Results are read
 * from the screen, from the library in memory, from the queued actions, or from disk through
 * `saved`. Deletion and the check for missing files finish over several frames, so tests that
 * depend on them call `wait_for_jobs` first.
 */
#include <gmock/gmock.h>

#include <thread>

#include "base/file.hpp"
#include "model/library_file.hpp"
#include "support/environment.hpp"
#include "support/files.hpp"
#include "support/gui_harness.hpp"
#include "utils/translate.hpp"

namespace kestrune {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;

// Member order matters: the folder exists before HOME points to it, and HOME is set before the
// harness is built, so the harness starts with the temporary home.
class LibraryDrawer : public testing::Test {
protected:
    LibraryDrawer() {
        app.gui.drawers.sidebar_open = false;
        app.gui.drawers.library_drawer_open = true;
    }

    // Returns the path in the library's own form, so it can be compared with entries and
    // selections. The content is 1536 spaces, no real model, which the drawer shows as 1536 / 1024
    // = "1.50 KB". Loading a name again rewrites its file and makes it the open model.
    std::string load(std::string_view name) {
        const auto path = library_path_of(home.write(name, std::string(1536, ' ')));
        app.gui.model.current_model_path = path;
        app.settle();
        return path;
    }

    void wait_for_jobs() {
        // The flags are cleared while frames run, so the loop has to keep drawing; yielding gives
        // the background work a turn. There is no time limit.
        while (app.gui.library_activity.delete_pending || app.gui.library_activity.path_check_pending) {
            std::this_thread::yield();
            app.frame();
        }
        app.settle();
    }

    /// The library as the next start would find it.
    static ModelLibrary saved() { return load_model_library(model_library_path()); }

    const test::TempDir home;
    const test::ScopedVariable home_variable{"HOME", home.path()};
    test::GuiHarness app;
};

TEST_F(LibraryDrawer, ListsLoadedModelsAndReopensThem) {
    app.settle();
    EXPECT_TRUE(app.shows(tr("model_library.empty_state")));
    EXPECT_TRUE(app.shows(tr("model_library.select_prompt")));

    const auto robot = load("robot.glb");
    load("table.obj");
    // The model loaded last stands above the earlier one.
    EXPECT_LT(app.find("table.obj").min.y, app.find("robot.glb").min.y);
    EXPECT_TRUE(app.shows("GLB"));

    app.click("robot.glb");
    EXPECT_EQ(app.gui.library.selected, robot);
    EXPECT_TRUE(app.shows("1.50 KB"));
    // The click queues a request to open and selects the card, but `current_model_path` is left
    // for the handler of the action.
    EXPECT_THAT(app.take_actions<action::OpenLibraryEntry>(), ElementsAre(testing::FieldsAre(robot)));
}

// The first click's model comes to the top of the list, and another card under the pointer.
TEST_F(LibraryDrawer, ADoubleClickOpensOneModel) {
    const auto robot = load("robot.glb");
    load("table.obj");
    // The callback runs between the two presses and plays the part of the loader, so the list is
    // reordered before the second press lands.
    app.double_click(app.find("robot.glb").center(), [&] {
        app.gui.model.current_model_path = robot;
        app.frame();
    });
    EXPECT_LT(app.find("robot.glb").min.y, app.find("table.obj").min.y);
    EXPECT_THAT(app.take_actions<action::OpenLibraryEntry>(), ElementsAre(testing::FieldsAre(robot)));
}

// The loader names its file before reading it, so a file that then fails to load opens its card all the same.
TEST_F(LibraryDrawer, AModelOpenedWhileTheDrawerIsOpenIsTheOneDescribed) {
    load("robot.glb");
    app.click(tr("menu.open_model"));
    // The content `{"asset"` is 8 bytes long, which is the size expected on the card below.
    const auto broken = library_path_of(home.write("elsewhere/broken.gltf", "{\"asset\""));
    app.gui.model.current_model_path = broken;
    app.settle();
    EXPECT_EQ(app.gui.library.selected, broken);
    EXPECT_TRUE(app.shows("8 B"));
    EXPECT_TRUE(app.shows(home / "elsewhere"));
    EXPECT_FALSE(app.shows("1.50 KB"));
}

TEST_F(LibraryDrawer, EveryTagEditIsSavedAtOnce) {
    load("robot.glb");
    app.click(tr("model_library.manage_tags"));
    app.click("new_tag");
    // The comma separates two tags, so one Enter adds both "Car" and "Boat". The catalog already
    // holds "character" and "object".
    app.type("Car, Boat");
    app.press(ui::Key::Enter);
    app.click("remove_catalog_tag:Boat");
    // `saved` reads the file anew, so this fails if the edit reached memory alone.
    EXPECT_THAT(saved().tag_catalog, ElementsAre("Car", "character", "object"));
    app.press(ui::Key::Escape);

    app.click("add_tag");
    app.click("Car");
    app.click("robot.glb", ui::Button::Secondary);
    app.hover(tr("model_library.context_add_tag"));
    // The menu shows the label "Character", while the entry stores the tag as "character".
    app.click("Character");
    EXPECT_THAT(saved().entries.at(0).tags, ElementsAre("Car", "character"));

    app.click("remove_tag:Car");
    EXPECT_THAT(saved().entries.at(0).tags, ElementsAre("character"));
    // Tag edits are made by the drawer itself and queue no action for the application.
    EXPECT_THAT(app.take_actions(), IsEmpty());
}

TEST_F(LibraryDrawer, FiltersByTagAndByText) {
    // The tag goes straight into the library in memory, bypassing the menus.
    add_tag_to_entry(app.gui.library, load("robot.glb"), "object");
    load("table.obj");
    app.click("tag_filter");
    app.click("Object");
    EXPECT_TRUE(app.shows("robot.glb"));
    EXPECT_FALSE(app.shows("table.obj"));

    app.click("library_search");
    // Upper case matches "table.obj" too. The list is still empty, because the tag filter applies
    // as well and that model has no tag. Choosing all tags afterwards leaves the text filter in
    // force.
    app.type("TAB");
    EXPECT_TRUE(app.shows(tr("model_library.empty_filter_state")));
    app.click("tag_filter");
    app.click(tr("model_library.all_tags"));
    EXPECT_TRUE(app.shows("table.obj"));
}

TEST_F(LibraryDrawer, RenamesOnlyAClosedModelAndOnlyToAValidName) {
    load("robot.final.glb");
    // Loaded last, so this is the open model, and "robot.final.glb" counts as closed.
    load("open.obj");
    const auto rename = [&](std::string_view name) {
        app.click(name, ui::Button::Secondary);
        app.click(tr("model_library.context_rename"));
    };
    rename("open.obj");
    EXPECT_FALSE(app.gui.library_view.rename);
    app.press(ui::Key::Escape);

    rename("robot.final.glb");
    app.type("bad.");
    app.press(ui::Key::Enter);
    app.click(tr("common.ok"));
    // A refused name leaves the editor open after its message is dismissed.
    EXPECT_TRUE(app.gui.library_view.rename);
    app.press(ui::Key::Escape);

    rename("robot.final.glb");
    // Typing replaces the old name, and the spaces around the new one are trimmed. Just the last
    // extension is kept, so "robot.final.glb" becomes "droid.glb".
    app.type(" droid ");
    app.press(ui::Key::Enter);
    EXPECT_TRUE(app.shows("droid"));
    EXPECT_TRUE(path_exists(home / "droid.glb"));
}

TEST_F(LibraryDrawer, TheRenameEditorTakesTheTheme) {
    load("robot.glb");
    load("open.obj");
    const auto brightness_of_editor = [&] {
        app.click("robot.glb", ui::Button::Secondary);
        app.click(tr("model_library.context_rename"));
        app.settle();
        const auto image = app.screenshot();
        const auto field = app.find("rename");
        // Between the field and the lower edge of the editor, where only its ground shows.
        const auto x = static_cast<std::size_t>(field.max.x - 2), y = static_cast<std::size_t>(field.max.y + 1);
        // Four bytes per pixel, and offset 1 is green, which serves as the brightness of a ground
        // that is near black or near white.
        const auto brightness = image.pixels[(y * image.width + x) * 4 + 1];
        // Closes the editor, so that the next call can open it from the menu again.
        app.press(ui::Key::Escape);
        return brightness;
    };
    EXPECT_LT(brightness_of_editor(), 80);
    app.set_theme("studio");
    EXPECT_GT(brightness_of_editor(), 200);
}

TEST_F(LibraryDrawer, DeletesOnlyAfterConfirmationAndNeverTheOpenModel) {
    const auto robot = load("robot.fbx");
    // A folder named like the model but ending in .fbm changes the wording of the confirmation.
    home.write("robot.fbm/skin.png", "");
    load("open.obj");
    app.hover("open.obj");
    EXPECT_FALSE(app.shows("delete_entry"));
    const auto ask = [&] {
        // The delete button appears on the card under the pointer, so the hover has to come first.
        app.hover("robot.fbx");
        app.click("delete_entry");
    };

    ask();
    EXPECT_TRUE(app.shows(tr("model_library.delete_confirm_body_with_fbm")));
    // The model becomes the open one while the confirmation is still up. The check therefore has
    // to be made again when the button is pressed, not just when the card offers it.
    load("robot.fbx");
    app.click(tr("model_library.delete_confirm_button"));
    EXPECT_TRUE(app.shows(tr("model_library.cannot_delete_open")));
    app.click(tr("common.cancel"));
    wait_for_jobs();
    EXPECT_TRUE(path_exists(robot));

    load("open.obj");
    ask();
    app.click(tr("model_library.delete_confirm_button"));
    wait_for_jobs();
    EXPECT_FALSE(path_exists(robot));
    EXPECT_FALSE(app.shows("robot.fbx"));
    // The thumbnail's state goes with the entry, so no record is left for a deleted path.
    EXPECT_FALSE(app.gui.thumbnails.states.contains(robot));
}

TEST_F(LibraryDrawer, OpeningSelectsTheOpenModelAndSweepsWhatIsGone) {
    // With the drawer closed, the loads fill the library without an opening; the sweep under test
    // is the one that follows the flag being set again.
    app.gui.drawers.library_drawer_open = false;
    const auto kept = load("kept.obj");
    remove_file(load("gone.obj"));
    const auto open = load("open.obj");
    app.gui.drawers.library_drawer_open = true;
    // The drawer notices its opening in a frame. Without this one the wait could find both flags
    // still clear.
    app.frame();
    wait_for_jobs();
    EXPECT_EQ(app.gui.library.selected, open);
    EXPECT_THAT(library_entry_paths(saved()), ElementsAre(kept, open));

    // Removed after the sweep, so the entry stays in the list and reports the missing file on
    // hover.
    remove_file(kept);
    app.hover("kept.obj");
    EXPECT_TRUE(app.shows(tr("model_library.file_missing")));
}

}  // namespace
}  // namespace kestrune
