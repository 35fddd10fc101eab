/*
 * Checks the shipped application configuration, the user's settings file and the search for
 * folders, all against real files. The settings tests point HOME at a temporary folder for their
 * duration, so saving and loading go through the usual paths without touching the user's own
 * settings. Parsing is tested on short TOML texts, and must unwraps results that are expected to
 * succeed.
 */
#include <gmock/gmock.h>
#include <sys/stat.h>

#include <thread>

#include "base/file.hpp"
#include "config/folders.hpp"
#include "config/user_settings.hpp"
#include "support/environment.hpp"
#include "support/files.hpp"
#include "support/log.hpp"

namespace kestrune {
namespace {

using test::must;
using testing::HasSubstr;

// The shipped file is compared with default-constructed values, so a change to a built-in theme or
// API default has to be made in both places.
TEST(AppConfig, ShippedFileRepeatsTheBuiltInThemesAndContactsNobody) {
    const auto shipped = must(AppConfig::parse(test::file_text(test::project_path(config_file_name))));
    EXPECT_TRUE(shipped.environment == EnvironmentConfig());
    EXPECT_TRUE(shipped.api == ApiConfig());
    EXPECT_FALSE(shipped.updater.check_on_startup);
    EXPECT_EQ(shipped.updater.manifest_url, "");
}

TEST(AppConfig, MissingValuesKeepTheirDefaults) {
    const auto config =
        must(AppConfig::parse("[render]\ntarget_fps = 0\n[environment.grid]\nsky_top_color = [1, 0.5, 0]"));
    // An explicit zero is a value of its own and is not replaced by the default.
    EXPECT_EQ(config.render.target_fps, 0u);
    EXPECT_TRUE(config.render.shadow_enabled);
    // Names are matched without regard to case or surrounding spaces. An unknown name returns the
    // dark preset itself, hence the comparison of addresses below.
    EXPECT_EQ(config.environment.preset(" GRID ").sky_top_color, Vec3(1, 0.5f, 0));
    EXPECT_EQ(config.environment.grid.shading_mode, "solid");
    EXPECT_EQ(&config.environment.preset("unknown"), &config.environment.dark);
}

TEST(AppConfig, WrongTypesAreErrors) {
    // Covers a wrong type at the top level, in a section and in a list, a negative number for an
    // unsigned field, a colour component out of range and a text that is not TOML.
    for (const auto* text : {"language = 3", "render = 1", "[render]\ntarget_fps = -1", "[render]\nshadow_enabled = 1",
                             "[ui]\naccent_color = [1, 2, 300]", "[api]\nprofiles = [1]", "= ="}) {
        EXPECT_FALSE(AppConfig::parse(text)) << text;
    }
}

class Settings : public testing::Test {
protected:
    static unsigned mode_of(const std::string& file) {
        struct stat status {};
        stat(file.c_str(), &status);
        // Keeps only the permission bits and drops the file type.
        return status.st_mode & 0777;
    }

    static constexpr const char* name = "Library/Application Support/MolvarKestrune/settings.toml";
    // Must be declared before the variable, which takes its path; HOME is then restored before the
    // folder goes away.
    test::TempDir home;
    test::ScopedVariable variable{"HOME", home.path()};
};

TEST_F(Settings, SurviveASaveAndArePrivate) {
    // The path holds quotes, a backslash, a line break and non-ASCII letters, which must all
    // survive being written and read back.
    const UserSettings settings{.language = "ja",
                                .blender_path = "/it's \"here\"\\\n/ブレンダー",
                                .api = UserApiConfig{{{"a", "molvar", "secret"}, {"b", "other", ""}}, 1}};
    must(settings.save());
    EXPECT_TRUE(UserSettings::load() == settings);
    EXPECT_EQ(mode_of(home / name), 0600u);
}

TEST_F(Settings, AMalformedFileIsKeptAndNeverQuoted) {
    // The unquoted value makes the parse fail right at the key, where an error message would be
    // most likely to quote it.
    const std::string damaged = "[[api.profiles]]\napi_key = secret-key";
    home.write(name, damaged);
    must(UserSettings::update([](auto& settings) { settings.theme = "studio"; }));

    EXPECT_THAT(test::take_log(), AllOf(HasSubstr("Failed to parse"), Not(HasSubstr("secret"))));
    EXPECT_EQ(test::file_text(home / name + ".damaged"), damaged);
    EXPECT_EQ(mode_of(home / name + ".damaged"), 0600u);
    EXPECT_EQ(UserSettings::load().theme, "studio");
}

// Each update must read, change and write as one step. If two overlapped, one "x" would be lost
// and the text would be shorter than 20.
TEST_F(Settings, ChangesFromTwoThreadsAllLast) {
    const auto append_ten = [] {
        for (int i = 0; i < 10; ++i) UserSettings::update([](auto& s) { s.theme = s.theme.value_or("") + "x"; });
    };
    std::thread other(append_ten);
    append_ten();
    other.join();
    EXPECT_EQ(UserSettings::load().theme, std::string(20, 'x'));
}

TEST_F(Settings, WithoutAHomeTheSaveFailsAndTheCacheMustBePrivate) {
    // An empty HOME counts as none, and the cache then goes below TMPDIR.
    const test::ScopedVariable no_home("HOME", ""), temporary("TMPDIR", home.path());
    EXPECT_EQ(UserSettings().save().error().message, "Cannot determine user config directory");

    EXPECT_TRUE(prepare_cache_directory(cache_directory("thumbnails")));
    // Once everyone may write to the cache's parent folder, preparing the cache is refused.
    chmod((home / "molvar-kestrune").c_str(), 0777);
    EXPECT_FALSE(prepare_cache_directory(cache_directory("thumbnails")));
}

TEST(Folders, ProjectRootIsTheNearestWithAConfiguration) {
    const test::TempDir dir;
    // The starting folder is never created, so the search has to climb from a path that does not
    // exist.
    EXPECT_FALSE(find_project_root(dir / "a/b"));
    dir.write(config_file_name, "");
    EXPECT_EQ(find_project_root(dir / "a/b"), dir.path());
}

}  // namespace
}  // namespace kestrune
