/*
 * Exercises the actions on the model library (recording loads, opening, renaming, deleting and
 * sweeping) against real files in a temporary folder. The fixture holds the library in memory and
 * the activity state that the actions share. Deletes and sweeps leave pending work there, so a
 * test must finish the jobs before it looks at the outcome. Results are read from memory, from the
 * saved file, from the disk and from the log, since an action may succeed in one and fail in
 * another.
 */
#include "model/library_actions.hpp"

#include <gmock/gmock.h>

#include <thread>

#include "base/file.hpp"
#include "model/library_file.hpp"
#include "support/log.hpp"
#include "support/restricted.hpp"

namespace kestrune {
namespace {

using namespace std::chrono_literals;
using namespace std::string_literals;
using testing::ElementsAre;
using testing::HasSubstr;

class LibraryActions : public testing::Test {
protected:
    // The file's content is its own name, so a test can tell which file it has after a rename.
    // Taking the log drops what adding wrote, leaving a test with messages from its own actions.
    std::string add_file(std::string_view name) {
        const auto path = library_path_of(dir.write(name, name));
        add_model_to_library(library, path);
        test::take_log();
        return path;
    }

    // Runs the collect step, which a program would call now and then, until neither kind of job is
    // pending. It yields in between to let other threads work.
    void finish_jobs() {
        while (activity.delete_pending || activity.path_check_pending) {
            collect_library_jobs(library, activity);
            std::this_thread::yield();
        }
    }

    // Loads the library from disk again, so a check on it also proves that the change was saved.
    ModelLibrary saved() const { return load_model_library(library.path); }

    // The order matters: the library's initialiser uses dir, and members are destroyed in reverse,
    // so the folder outlives the other two.
    const test::TempDir dir;
    ModelLibrary library = load_model_library(dir / "settings/library.json");
    LibraryActivity activity;
};

TEST_F(LibraryActions, ALoadCountsOncePerChangeOfModel) {
    const auto a = dir.write("a.glb", ""), b = dir.write("b.glb", "");
    // The second a and ./a are the same model still open and add nothing, and notes.txt gets no
    // entry. Coming back to a after b counts again, which makes 2 for a and 1 for b.
    for (const auto& path : {a, a, dir / "./a.glb", b, dir / "notes.txt", a})
        record_model_load(library, activity, path);

    const auto entries = saved().entries;
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].load_count, 2u);
    EXPECT_EQ(entries[1].load_count, 1u);
    EXPECT_GE(entries[0].last_loaded_at, entries[1].last_loaded_at);
}

TEST_F(LibraryActions, ADoubleClickOpensOnceAndAMissingFileNotAtAll) {
    const auto path = add_file("a.glb");
    dir.write("b.glb", "");
    const auto start = Clock::now();
    EXPECT_TRUE(open_library_entry(library, activity, path, start));
    EXPECT_FALSE(open_library_entry(library, activity, path, start + 1100ms));
    // The wait runs from the last successful opening. If the refused click at 1100 ms had
    // restarted it, this one, 200 ms later, would be refused too.
    EXPECT_TRUE(open_library_entry(library, activity, path, start + 1300ms));

    remove_file(path);
    // 9 s is long past the wait, so the refusal is due to the missing file.
    EXPECT_FALSE(open_library_entry(library, activity, path, start + 9s));
    EXPECT_TRUE(library.entries.empty());
    EXPECT_THAT(test::take_log(), HasSubstr("[WARN] Removed missing library entry: " + path));
}

TEST_F(LibraryActions, RenameMovesTheFileAndItsEntryWithItsTags) {
    const auto path = add_file("a.glb");
    const auto new_path = add_file("z.glb");
    // Leaves an entry without a file under the new name. The rename must absorb it, or the library
    // would list z.glb twice.
    remove_file(new_path);
    add_tag_to_entry(library, path, "red");

    rename_library_entry(library, path, "z.glb");
    EXPECT_EQ(test::file_text(new_path), "a.glb");
    EXPECT_EQ(library.selected, new_path);
    EXPECT_THAT(std::get<thumbnail_event::Rename>(library.thumbnail_events.back()), testing::FieldsAre(path, new_path));
    const auto entries = saved().entries;
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].display_name, "z");
    EXPECT_THAT(entries[0].tags, ElementsAre("red"));
}

TEST_F(LibraryActions, RenameNeverReplacesOrLeavesTheFolder) {
    const auto path = add_file("models/a.glb");
    dir.write("models/taken.glb", "other");
    // A link to nothing: a check that follows links would find no file and take the name as free.
    ASSERT_EQ(symlink("nowhere", (dir / "models/dangling.glb").c_str()), 0);

    // CON is a reserved device name on Windows. The last name has a zero byte inside, which the s
    // suffix keeps; as a plain C string it would end at "b.".
    const std::pair<std::string, const char*> cases[] = {
        {"taken.glb", "目标文件已存在"}, {"dangling.glb", "目标文件已存在"}, {"CON.glb", "非法文件名"},
        {"../b.glb", "非法文件名"},      {"b.\0glb"s, "非法文件名"},
    };
    for (const auto& [name, reason] : cases) {
        rename_library_entry(library, path, name);
        EXPECT_THAT(test::take_log(), HasSubstr("[ERROR] Rename failed: "s + reason)) << name;
    }
    EXPECT_THAT(library_entry_paths(library), ElementsAre(path));
    EXPECT_TRUE(path_exists(path));
}

TEST_F(LibraryActions, DeleteTakesTheTextureFolderButSparesTheOpenModel) {
    const auto open = add_file("open.obj"), robot = add_file("robot.FBX"), linked = add_file("linked.fbx");
    dir.write("robot.fbm/skin.png", "");
    const auto shared_texture = dir.write("shared/skin.png", "");
    // The texture folder of this model is a link. Deleting must remove the link and leave the
    // folder it points to, with its picture.
    ASSERT_EQ(symlink("shared", (dir / "linked.fbm").c_str()), 0);
    // Marks the model as open under another spelling of its path, which the delete must still
    // recognise.
    record_model_load(library, activity, dir / "./open.obj");

    for (const auto& path : {open, robot, linked}) {
        delete_library_entry(activity, path);
        finish_jobs();
    }
    EXPECT_THAT(test::must(list_directory(dir.path())), ElementsAre("open.obj", "settings", "shared"));
    EXPECT_TRUE(path_exists(shared_texture));
    EXPECT_THAT(library_entry_paths(saved()), ElementsAre(open));
}

TEST_F(LibraryActions, FailuresToDeleteAndToSaveAreLogged) {
    const auto gone = add_file("gone.obj"), present = add_file("present.obj");
    remove_file(gone);
    // A plain file now has the name of the library's folder, so library.json can't be written
    // below it and saving fails.
    dir.write("settings", "a file where the folder should be");
    for (const auto& path : {gone, present}) {
        delete_library_entry(activity, path);
        finish_jobs();
    }
    // The entry whose file could not be deleted stays. The other leaves the list in memory even
    // though the save failed.
    EXPECT_THAT(library_entry_paths(library), ElementsAre(gone));
    EXPECT_THAT(test::take_log(),
                AllOf(HasSubstr("[ERROR] 删除失败: "), HasSubstr("[ERROR] Failed to save model library: ")));
}

TEST_F(LibraryActions, TheSweepRemovesWhatIsGoneButNotWhatCannotBeReached) {
    const auto here = add_file("a.obj"), locked = add_file("locked/b.obj"), folder = add_file("c.obj");
    const auto unplugged = add_file("drive/e.obj"), unmounted = add_file("mount point/f.obj");
    add_tag_to_entry(library, unmounted, "red");
    remove_file(add_file("d.obj"));
    remove_file(folder);
    // A folder in the place of the model doesn't count as the model, so c.obj is missing just like
    // d.obj. These are the 2 in the log.
    create_directories(folder);
    remove_tree(dir / "drive");
    // What stays of a drive that is away: the empty folder that it is mounted on.
    remove_file(unmounted);

    // Takes away all permissions on the folder, so whether b.obj exists can't be found out. That
    // must not be read as missing.
    const test::Restricted no_entry(dir, "locked", 0);
    sweep_missing_entries(library, activity);
    finish_jobs();
    EXPECT_THAT(library_entry_paths(library), ElementsAre(here, locked, unplugged, unmounted));
    EXPECT_THAT(test::take_log(), HasSubstr("Removed 2 missing models from library"));

    // Opening such a model fails but keeps its entry, unlike a file that is gone from a folder
    // that can be read. Its tags are still there when the drive returns.
    for (const auto& away : {locked, unplugged, unmounted}) {
        EXPECT_FALSE(open_library_entry(library, activity, away, Clock::now()));
        EXPECT_EQ(test::take_log(), "[ERROR] The folder of this model can't be reached: " + away + "\n");
    }
    EXPECT_THAT(find_library_entry(library, unmounted)->tags, ElementsAre("red"));
}

}  // namespace
}  // namespace kestrune
