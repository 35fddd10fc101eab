/*
 * Exercises the library in memory: rules for paths and names, timestamps, adding and removing
 * models, tags, and the filtered rows. Most tests build a library directly, change it through the
 * free functions and then compare its fields. The results of those functions tell whether anything
 * changed, so a repeated or unmatched edit gives false. The selection, the tag editor, the catalog
 * and the active filter tags share the library with the entries, and many checks are about keeping
 * them in step.
 */
#include "model/library.hpp"

#include <gmock/gmock.h>
#include <unistd.h>

#include "model/library_filter.hpp"
#include "support/files.hpp"
#include "support/log.hpp"

namespace kestrune {
namespace {

using namespace std::chrono_literals;
using testing::ElementsAre;
using testing::IsEmpty;

// Fills the library without loading a file, so the catalog holds exactly what is passed in and is
// not completed with other tags.
ModelLibrary library_of(std::initializer_list<ModelLibraryEntry> entries, Tags catalog = {}) {
    return {{entries, std::move(catalog)}};
}

// The rows are indexes into entries, so the names come out in the order shown and not in the order
// stored.
std::vector<std::string> shown_names(ModelLibrary& library) {
    std::vector<std::string> names;
    for (const auto row : filtered_library_rows(library)) names.push_back(library.entries[row].display_name);
    return names;
}

TEST(ModelPaths, FollowTheRulesForNames) {
    // Case and a trailing space do not matter.
    for (const auto* path : {"a.GLB", "a.glb ", "/x.y/b.3mf"}) EXPECT_TRUE(is_supported_model_path(path)) << path;
    // ".glb" is a name without an extension, and "a.glb/.." ends in a parent folder, not in a
    // model file.
    for (const auto* path : {".glb", "glb", "a.", "a.glb/..", "a.dae"})
        EXPECT_FALSE(is_supported_model_path(path)) << path;

    // "CON1", "LPT10" and "CON.x" only resemble the device names that Windows reserves, so they
    // pass.
    for (const auto* name : {" a ", "CON1", "LPT10", "CON.x", "机器人"})
        EXPECT_TRUE(is_valid_model_file_name(name)) << name;
    // Reserved device names are refused in any case, and surrounding spaces do not hide them, as "
    // nul" shows.
    for (const auto* name : {"", "   ", "a:b", "a/b", "a.", "..", "lpt1", "Com9", " nul"}) {
        EXPECT_FALSE(is_valid_model_file_name(name)) << name;
    }

    // Only the last extension is replaced, so ".v2" stays.
    EXPECT_EQ(fbm_sidecar_path("/m/robot.v2.FBX"), "/m/robot.v2.fbm");
    EXPECT_EQ(fbm_sidecar_path("robot.fbx"), "robot.fbm");
    EXPECT_FALSE(fbm_sidecar_path("robot.fbx5"));

    // Repeated slashes, "." and a trailing slash drop out before the comparison, but a relative
    // path does not equal an absolute one.
    EXPECT_TRUE(same_model_path("/no/b.glb", "/no//./b.glb/"));
    EXPECT_FALSE(same_model_path("/no/b.glb", "no/b.glb"));
}

TEST(Library, TimestampsUseTheShortestExactFraction) {
    const WallTime second(1740820542s);
    EXPECT_EQ(library_timestamp(second), "2025-03-01T09:15:42+00:00");
    // The fraction has no digits, three or six, whichever is the fewest that loses nothing: 120 ms
    // gives ".120", while 10 us needs ".000010".
    EXPECT_EQ(library_timestamp(second + 120ms), "2025-03-01T09:15:42.120+00:00");
    EXPECT_EQ(library_timestamp(second + 10us), "2025-03-01T09:15:42.000010+00:00");
}

TEST(Library, AddsEachFileOnceUnderItsRealPathAndSortsByName) {
    const test::TempDir dir;
    const auto target = dir.write("b.glb", "");
    ASSERT_EQ(symlink(target.c_str(), (dir / "link.txt").c_str()), 0);

    ModelLibrary library;
    // The link's own extension is not a model's. It is accepted because its target is, and the
    // target's path is stored, so adding the target afterwards is a duplicate.
    EXPECT_TRUE(add_model_to_library(library, dir / "link.txt"));
    EXPECT_FALSE(add_model_to_library(library, target));
    EXPECT_FALSE(add_model_to_library(library, dir / "notes.txt"));
    EXPECT_TRUE(add_model_to_library(library, "/m/a.glb"));
    EXPECT_TRUE(add_model_to_library(library, "/m/C.GLB"));
    // Capitals sort before small letters here, so "C.GLB" precedes "a.glb".
    EXPECT_THAT(library_entry_paths(library), ElementsAre("/m/C.GLB", "/m/a.glb", library_path_of(target)));
    EXPECT_EQ(library.entries[2].display_name, "b.glb");
    // The first model added stays selected, even though sorting has moved it to the end.
    EXPECT_EQ(library.selected, library_path_of(target));
}

TEST(Library, RemovalMovesTheSelectionAndTellsTheThumbnails) {
    auto library = library_of({{"/a", "a", {"old"}}, {"/b", "b"}});
    select_library_entry(library, "/b");
    EXPECT_FALSE(remove_library_entry(library, "/other"));
    // A removal that finds nothing leaves the revision untouched.
    EXPECT_EQ(library.revision, 0u);

    EXPECT_TRUE(remove_library_entry(library, "/b"));
    // The selected entry is gone, so the selection passes to the one that remains and the editor
    // takes over its tags.
    EXPECT_EQ(library.selected, "/a");
    EXPECT_THAT(library.tag_editor, ElementsAre("old"));
    // Only the real removal leaves an event, and the event carries the removed path.
    EXPECT_THAT(library.thumbnail_events,
                ElementsAre(testing::VariantWith<thumbnail_event::Forget>(testing::FieldsAre("/b"))));
    EXPECT_TRUE(remove_library_entry(library, "/a"));
    EXPECT_FALSE(library.selected);
}

TEST(Library, TagEditsIgnoreCaseAndKeepTheEditorInStep) {
    auto library = library_of({{"/a", "a", {"chair", "Chair"}}}, {"CHAIR", "zoo"});
    select_library_entry(library, "/a");
    EXPECT_FALSE(add_tag_to_entry(library, "/a", "cHair"));
    EXPECT_TRUE(add_tag_to_entry(library, "/a", "red"));
    // Offers the catalog without the tags that the entry has in any spelling: "CHAIR" and "red"
    // drop out.
    EXPECT_THAT(available_catalog_tags(library, library.entries[0].tags), ElementsAre("zoo"));
    // Removes both "chair" and "Chair" in one call.
    EXPECT_TRUE(remove_tag_from_entry(library, "/a", "CHAIR"));
    // Nothing to commit, because the edits above changed the editor along with the entry.
    EXPECT_FALSE(commit_selected_entry_tags(library));
    EXPECT_THAT(library.entries[0].tags, ElementsAre("red"));
    EXPECT_THAT(library.tag_catalog, ElementsAre("CHAIR", "red", "zoo"));

    // Setting the editor directly is an edit not yet committed, which the next call copies to the
    // entry.
    library.tag_editor = {"blue"};
    EXPECT_TRUE(commit_selected_entry_tags(library));
    EXPECT_THAT(library.entries[0].tags, ElementsAre("blue"));
}

TEST(Library, CatalogTagsComeFromAListAndLeaveEverywhere) {
    auto library = library_of({{"/a", "a", {"CAR", "boat"}}});
    test::take_log();
    // Split at commas and trimmed, with empty parts skipped. "car" repeats "Car", whose spelling
    // came first, so two tags are created.
    EXPECT_TRUE(create_catalog_tags(library, " Car, car ,Boat,,"));
    EXPECT_FALSE(create_catalog_tags(library, "car"));
    EXPECT_THAT(library.tag_catalog, ElementsAre("Boat", "Car"));

    select_library_entry(library, "/a");
    toggle_active_tag(library, "Car");
    EXPECT_TRUE(remove_catalog_tag(library, "Car"));
    // The removal also reached the editor. Otherwise this commit would find a difference and bring
    // the tag back.
    EXPECT_FALSE(commit_selected_entry_tags(library));
    EXPECT_THAT(library.entries[0].tags, ElementsAre("boat"));
    EXPECT_THAT(library.active_tags, IsEmpty());
    EXPECT_EQ(test::take_log(), "[INFO] Created 2 tag(s)\n[INFO] Removed tag 'Car'\n");
}

TEST(LibraryFilter, ShowsTheLatestLoadFirstAndFollowsEveryChange) {
    // Stored in reverse order of name, so the expected order cannot come about by leaving the
    // entries as they are.
    auto library = library_of({{"/d", "d.glb"},
                               {"/c", "c.GLB", {"Chair"}},
                               {"/b", "b.obj", {"character"}, "", "2024"},
                               {"/a", "a.stl", {}, "", "2024"},
                               {"/z", "z.stl", {}, "", "2025"}});
    // The latest load comes first and entries never loaded come last. Ties go by name, as for the
    // two loaded in "2024".
    EXPECT_THAT(shown_names(library), ElementsAre("z.stl", "a.stl", "b.obj", "c.GLB", "d.glb"));

    library.filter_text = " Glb ";
    EXPECT_THAT(shown_names(library), ElementsAre("c.GLB", "d.glb"));
    // Found in the tag "character", since the text also searches tags. "Chair" does not contain
    // it.
    library.filter_text = "char";
    EXPECT_THAT(shown_names(library), ElementsAre("b.obj"));

    library.filter_text.clear();
    toggle_active_tag(library, "chair");
    toggle_active_tag(library, "character");
    // One matching tag is enough for a row to show.
    EXPECT_THAT(shown_names(library), ElementsAre("b.obj", "c.GLB"));
    // Neither the filter text nor the active tags change here, so the rows must follow the change
    // to the entry itself.
    add_tag_to_entry(library, "/d", "CHAIR");
    EXPECT_THAT(shown_names(library), ElementsAre("b.obj", "c.GLB", "d.glb"));
    // Switches off "chair", which was switched on in another spelling.
    toggle_active_tag(library, "Chair");
    EXPECT_THAT(shown_names(library), ElementsAre("b.obj"));
}

}  // namespace
}  // namespace kestrune
