#include "model/library_file.hpp"

#include <gmock/gmock.h>
#include <sys/resource.h>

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
    ModelLibrary load(std::string_view text) {
        test::take_log();
        return load_model_library(dir.write("settings/model_library.json", text));
    }

    const test::TempDir dir;
    const std::string path = dir / "settings/model_library.json";
};

TEST_F(LibraryFile, StartsSilentlyWithoutAFileAndWritesTheFixedForm) {
    test::take_log();
    auto library = load_model_library(path);
    library.entries.push_back({"/m/椅子.glb", "a \"b\"", {}, "then", std::nullopt, 4294967295u});
    must(save_model_library(library));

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
    const auto deep = std::string(100'000, '[') + std::string(100'000, ']');
    const auto library = load(R"({"x": 1, "x": )" + deep + R"(, "tag_catalog": ["Zoo", "物体"], "entries": [
        {"added_at": "t", "display_name": "z", "file_path": "/z", "tags": ["BUILTIN:character", "zoo", "Bar"], "y": {}},
        ["/a", "a", [], "t"]]})");

    EXPECT_THAT(library_entry_paths(library), ElementsAre("/z", "/a"));
    EXPECT_THAT(library.tag_catalog, ElementsAre("Bar", "character", "object", "Zoo"));
    EXPECT_EQ(library.selected, "/z");
    EXPECT_THAT(library.tag_editor, ElementsAre("character", "zoo", "Bar"));
}

TEST_F(LibraryFile, ADamagedFileIsReportedAndKept) {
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

        must(save_model_library(library));
        must(save_model_library(library));
        EXPECT_EQ(must(list_directory(dir / "settings")).size(), 2u);
        EXPECT_EQ(test::file_text(path + ".damaged"), text);
        must(remove_file(path + ".damaged"));
    }
}

/// Limits files to a size that a library outgrows. A write beyond it raises SIGXFSZ, or fails when that is ignored.
void limit_file_size() {
    const rlimit small{40, 40}, none{0, 0};
    setrlimit(RLIMIT_FSIZE, &small);
    setrlimit(RLIMIT_CORE, &none);
}

TEST_F(LibraryFile, ASaveThatCannotFinishLeavesTheEarlierLibrary) {
    const std::string earlier = R"({"tag_catalog": ["earlier"]})";
    auto library = load(earlier);
    const auto exit_with_save = [&] { _exit(save_model_library(library) ? 0 : 1); };

    EXPECT_EXIT((limit_file_size(), signal(SIGXFSZ, SIG_IGN), exit_with_save()), testing::ExitedWithCode(1), "");
    EXPECT_THAT(must(list_directory(dir / "settings")), ElementsAre("model_library.json"));
    EXPECT_EXIT((limit_file_size(), exit_with_save()), testing::KilledBySignal(SIGXFSZ), "");
    {
        const test::Restricted read_only(dir, "settings", 0555);
        EXPECT_FALSE(save_model_library(library));
    }
    EXPECT_EQ(test::file_text(path), earlier);

    // The killed save's temporary goes with the next save, but not that of a process that is still writing.
    const auto in_use = fmt::format(".kestrune-saving-{}-0", getppid());
    dir.write("settings/" + in_use, "");
    must(save_model_library(library));
    EXPECT_THAT(must(list_directory(dir / "settings")), ElementsAre(in_use, "model_library.json"));
}

}  // namespace
}  // namespace kestrune
