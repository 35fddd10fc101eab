/*
 * Saves and reloads one library JSON file in a temporary folder and checks the text on disk, the
 * log and the library in memory. The fixture's load() writes a given text and reads it back, while
 * saves go through the same path with a lock file beside it. Two windows are played by two
 * libraries loaded from that path, each of which remembers the state it started from. Where a test
 * needs a file limit, a fatal signal or real competition, it runs the save in a child process, so
 * that the test process itself is unaffected.
 */
#include "model/library_file.hpp"

#include <gmock/gmock.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <csignal>

#include "base/file.hpp"
#include "support/files.hpp"
#include "support/log.hpp"
#include "support/restricted.hpp"

namespace kestrune {
namespace {

using test::must;
using testing::ElementsAre;
using testing::HasSubstr;

class LibraryFile : public testing::Test {
protected:
    // Empties the log before loading, so that a later take_log() returns only what happened from
    // this load on.
    ModelLibrary load(std::string_view text) {
        test::take_log();
        return load_model_library(dir.write("settings/model_library.json", text));
    }

    // Declared before path, whose initializer uses it.
    const test::TempDir dir;
    const std::string path = dir / "settings/model_library.json";
};

TEST_F(LibraryFile, StartsSilentlyWithoutAFileAndWritesTheFixedForm) {
    test::take_log();
    auto library = load_model_library(path);
    // The count is the largest 32-bit value. The name checks that characters outside ASCII are
    // written as they are, while quotes are escaped.
    library.entries.push_back({"/m/椅子.glb", "a \"b\"", {}, "then", std::nullopt, 4294967295u});
    must(save_model_library(library));

    // Compared byte for byte, so indentation, field order and the explicit null are part of the
    // format. The two catalog tags appear although nothing here added them.
    EXPECT_EQ(test::file_text(path), R"({
  "entries": [
    {
      "file_path": "/m/椅子.glb",
      "display_name": "a \"b\"",
      "tags": [],
      "added_at": "then",
      "last_loaded_at": null,
      "load_count": 4294967295
    }
  ],
  "tag_catalog": [
    "character",
    "object"
  ]
})");
    EXPECT_EQ(load_model_library(path).entries, library.entries);
    EXPECT_EQ(test::take_log(), "");
}

TEST_F(LibraryFile, ReadsLenientlyAndCompletesTheCatalog) {
    // Nesting this deep would exhaust the stack of a reader that recursed once per level. It sits
    // under an unknown key, which also occurs twice, and neither may stop the load.
    const auto deep = std::string(100'000, '[') + std::string(100'000, ']');
    const auto library = load(R"({"x": 1, "x": )" + deep + R"(, "tag_catalog": ["Zoo", "物体"], "entries": [
        {"added_at": "t", "display_name": "z", "file_path": "/z", "tags": ["BUILTIN:character", "zoo", "Bar"], "y": {}},
        ["/a", "a", [], "t"]]})");

    EXPECT_THAT(library_entry_paths(library), ElementsAre("/z", "/a"));
    // Tags of entries join the catalog: "Bar" is new, "zoo" already matches "Zoo" when case is
    // ignored, and "BUILTIN:character" counts as plain "character". The order ignores case too, or
    // "Zoo" would come before "character".
    EXPECT_THAT(library.tag_catalog, ElementsAre("Bar", "character", "object", "Zoo"));
    // A load selects the first entry and fills the tag editor from it.
    EXPECT_EQ(library.selected, "/z");
    EXPECT_THAT(library.tag_editor, ElementsAre("character", "zoo", "Bar"));
}

TEST_F(LibraryFile, ADamagedFileIsReportedAndKept) {
    // Leaves the entry open after its name, so that each case can append fields. With nothing
    // appended, the required added_at is absent.
    const auto with_entry = [](std::string rest) {
        return R"({"entries": [{"file_path": "/a", "display_name": "a")" + rest + "}]}";
    };
    const std::pair<std::string, const char*> cases[] = {
        {with_entry(""), "missing field `added_at`"},
        {with_entry(R"(, "added_at": "t", "load_count": 1, "load_count": 1)"), "duplicate field `load_count`"},
        {with_entry(R"(, "added_at": "t", "load_count": 4294967296)"), "`load_count`"},
        {with_entry(R"(, "added_at": "t", "load_count": -1)"), "`load_count`"},
        {with_entry(R"(, "added_at": "t", "tags": [1])"), "`tags`"},
        {"\xEF\xBB\xBF{}", ""},
        {"{\"tag_catalog\": [\"\xFF\"]}", ""},
        {"{} x", ""},
        {"", ""},
    };
    for (const auto& [text, reason] : cases) {
        SCOPED_TRACE(text);
        auto library = load(text);
        EXPECT_THAT(test::take_log(), AllOf(HasSubstr("[ERROR] Failed to load model library: "), HasSubstr(reason)));
        EXPECT_TRUE(library.entries.empty());

        // The first save moves the damaged text aside. The second finds a good file and must not
        // put that in place of the damaged copy, which is compared with the original text below.
        must(save_model_library(library));
        must(save_model_library(library));
        EXPECT_THAT(must(list_directory(dir / "settings")),
                    ElementsAre("model_library.json", "model_library.json.damaged", "model_library.json.lock"));
        EXPECT_EQ(test::file_text(path + ".damaged"), text);
        // Lets the next case show that it made a copy of its own.
        must(remove_file(path + ".damaged"));
    }
}

/// Limits files to a size that a library outgrows. A write beyond it raises SIGXFSZ, or fails when that is ignored.
void limit_file_size() {
    // 40 bytes as both soft and hard limit. A process without privileges cannot raise a hard limit
    // again, so this may only run in a child that is about to end.
    const rlimit small{40, 40}, none{0, 0};
    setrlimit(RLIMIT_FSIZE, &small);
    // SIGXFSZ ends a process with a core dump by default, and a core limit of zero keeps that file
    // from being written.
    setrlimit(RLIMIT_CORE, &none);
}

TEST_F(LibraryFile, ASaveThatCannotFinishLeavesTheEarlierLibrary) {
    const std::string earlier = R"({"tag_catalog": ["earlier"]})";
    auto library = load(earlier);
    // Turns the result into an exit code, 0 for saved and 1 for failed. The child must end here,
    // and _exit does so without running exit handlers inherited from the test process.
    const auto exit_with_save = [&] { _exit(save_model_library(library) ? 0 : 1); };

    // The whole comma expression runs in the child. With the signal ignored, the write returns an
    // error instead, so the save can report it and remove its temporary file, as the listing below
    // confirms.
    EXPECT_EXIT((limit_file_size(), signal(SIGXFSZ, SIG_IGN), exit_with_save()), testing::ExitedWithCode(1), "");
    EXPECT_THAT(must(list_directory(dir / "settings")), ElementsAre("model_library.json", "model_library.json.lock"));
    // Here the signal kills the child in the middle of the write, so no cleanup can run and the
    // temporary file stays behind.
    EXPECT_EXIT((limit_file_size(), exit_with_save()), testing::KilledBySignal(SIGXFSZ), "");
    {
        // No file can be created in a folder without write permission. The scope ends the
        // restriction before the later save, which has to succeed.
        const test::Restricted read_only(dir, "settings", 0555);
        EXPECT_FALSE(save_model_library(library));
    }
    EXPECT_EQ(test::file_text(path), earlier);

    // The killed save's temporary goes with the next save, but not that of a process that is still writing.
    const auto in_use = fmt::format(".kestrune-saving-{}-0", getppid());
    dir.write("settings/" + in_use, "");
    must(save_model_library(library));
    EXPECT_THAT(must(list_directory(dir / "settings")),
                ElementsAre(in_use, "model_library.json", "model_library.json.lock"));
}

// The name is the path without its leading slash, so "/a" becomes "a". It is taken before the path
// is moved from.
ModelLibraryEntry entry_of(std::string path, Tags tags = {}, std::uint32_t load_count = 0) {
    auto name = path.substr(1);
    return {std::move(path), std::move(name), std::move(tags), "t", std::nullopt, load_count};
}

TEST_F(LibraryFile, TwoWindowsOnOneFileKeepEachOthersChanges) {
    test::take_log();
    auto first = load(R"({"entries": [["/a", "a", ["old"], "t", null, 1], ["/b", "b", [], "t", null, 0],
                                       ["/c", "c", [], "t", null, 0]]})");
    // Both libraries now start from the same state, against which each save works out what its own
    // window changed.
    auto second = load_model_library(path);

    second.entries.push_back(entry_of("/d"));
    add_tag_to_entry(second, "/a", "new");
    must(save_model_library(second));
    // The first window tags its own model, counts a load, and removes what the second did not touch.
    add_tag_to_entry(first, "/b", "mine");
    remove_tag_from_entry(first, "/a", "old");
    ++find_library_entry(first, "/a")->load_count;
    remove_library_entry(first, "/c");
    must(save_model_library(first));

    // For "/a", the second window adds "new", while the first removes "old" and raises the count
    // from 1 to 2, which leaves {"new"} and 2. "/c" is gone because the first removed it, and "/d"
    // is there because the second added it.
    const ModelLibraryEntry expected[] = {entry_of("/a", {"new"}, 2), entry_of("/b", {"mine"}), entry_of("/d")};
    EXPECT_THAT(load_model_library(path).entries, testing::ElementsAreArray(expected));
    // A save also brings the saving window up to date with the merged result.
    EXPECT_THAT(first.entries, testing::ElementsAreArray(expected));
    // "old" stays in the catalog although no entry has it any longer.
    EXPECT_THAT(load_model_library(path).tag_catalog, ElementsAre("character", "mine", "new", "object", "old"));

    // The second window sees all of it when it looks again, with the change that it has not saved yet.
    add_tag_to_entry(second, "/d", "unsaved");
    refresh_model_library(second);
    EXPECT_THAT(library_entry_paths(second), ElementsAre("/a", "/b", "/d"));
    EXPECT_THAT(find_library_entry(second, "/d")->tags, ElementsAre("unsaved"));
    must(save_model_library(second));
    EXPECT_THAT(find_library_entry(first = load_model_library(path), "/d")->tags, ElementsAre("unsaved"));
    EXPECT_EQ(test::take_log(), "");
}

TEST_F(LibraryFile, AModelThatTwoWindowsAddedCountsTheLoadsOfBoth) {
    auto first = load("{}");
    auto second = load_model_library(path);
    const auto loaded_at = [](std::string time, std::uint32_t count, Tags tags) {
        auto entry = entry_of("/n", std::move(tags), count);
        entry.last_loaded_at = std::move(time);
        return entry;
    };
    first.entries.push_back(loaded_at("2025-03-01T09:15:42.120+00:00", 2, {"a"}));
    second.entries.push_back(loaded_at("2025-03-01T09:15:42.500+00:00", 1, {"b"}));
    must(save_model_library(second));
    must(save_model_library(first));

    // Neither window started with "/n", so all loads count as new: 2 + 1 = 3. The later time wins
    // by its fraction, .500 over .120, and "b" comes first because the second window saved first.
    EXPECT_THAT(load_model_library(path).entries,
                ElementsAre(loaded_at("2025-03-01T09:15:42.500+00:00", 3, {"b", "a"})));
}

TEST_F(LibraryFile, ChangesThatAnotherProcessHoldsUpAreSavedOnceItLetsGo) {
    auto library = load("{}");
    // With no patience a save gives up at once when the lock is taken, which keeps the test from
    // waiting.
    library.lock_patience = Clock::duration::zero();
    // Kept in an optional so that reset() can release the lock in the middle of the test.
    std::optional held{must(FileLock::take(path + ".lock", Clock::duration::zero()))};

    library.entries.push_back(entry_of("/a"));
    save_library_or_log(library);
    library.entries.push_back(entry_of("/b"));
    save_library_or_log(library);
    // Two saves were held up, but only the first is reported.
    EXPECT_EQ(test::take_log(),
              "[WARN] The model library is in use by another window; the changes are saved once it is free\n");
    EXPECT_TRUE(load_model_library(path).entries.empty());
    // Stops the test here if nothing is due, because the lines below dereference the time.
    ASSERT_TRUE(library.save_due);

    // A nanosecond early, nothing may happen, first with the lock held and then with it free. The
    // due time itself already counts as due.
    save_library_when_due(library, *library.save_due - std::chrono::nanoseconds(1));
    held.reset();
    save_library_when_due(library, *library.save_due - std::chrono::nanoseconds(1));
    EXPECT_TRUE(load_model_library(path).entries.empty()) << "not yet due";
    save_library_when_due(library, *library.save_due);
    EXPECT_THAT(library_entry_paths(load_model_library(path)), ElementsAre("/a", "/b"));
    EXPECT_FALSE(library.save_due);
    EXPECT_EQ(test::take_log(), "");

    // A retry that fails for another reason is not tried again until something else is saved.
    held.emplace(must(FileLock::take(path + ".lock", Clock::duration::zero())));
    library.entries.push_back(entry_of("/c"));
    save_library_or_log(library);
    held.reset();
    {
        const test::Restricted read_only(dir, "settings", 0555);
        save_library_when_due(library, *library.save_due);
    }
    EXPECT_FALSE(library.save_due);
    // The lock was free this time, so the failure is an error and not another wait, and the due
    // time is cleared.
    EXPECT_THAT(test::take_log(), HasSubstr("[ERROR] Failed to save model library: "));
}

TEST_F(LibraryFile, ProcessesThatSaveAtOnceTakeTurns) {
    test::take_log();
    auto empty = load_model_library(path);
    must(save_model_library(empty));
    constexpr int writers = 4, saves = 25;
    std::vector<pid_t> children;
    for (int writer = 0; writer < writers; ++writer) {
        // Each child has its own copy of memory, so the writers can only coordinate through the
        // files.
        const pid_t child = fork();
        if (child == 0) {
            auto library = load_model_library(path);
            for (int save = 0; save < saves; ++save) {
                // Writer and save number make each path unique, such as "/2-7", so no two entries
                // merge and the final count must be 4 * 25 = 100.
                library.entries.push_back(entry_of(fmt::format("/{}-{}", writer, save)));
                // Another writer may hold the file for longer than a save waits, and the change then waits too.
                for (auto saved = save_model_library(library); !saved; saved = save_model_library(library)) {
                    // Only a lock held by someone else is worth another attempt. Other errors end
                    // the child with 1, which the parent sees below.
                    if (!FileLock::is_held_elsewhere(saved.error())) _exit(1);
                }
            }
            // Keeps the child from going on with the parent's part of the test.
            _exit(0);
        }
        children.push_back(child);
    }
    for (const pid_t child : children) {
        int status = 0;
        waitpid(child, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    EXPECT_EQ(load_model_library(path).entries.size(), std::size_t{writers * saves});
}

}  // namespace
}  // namespace kestrune
