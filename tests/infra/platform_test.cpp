/*
 * Checks what the desktop layer asks of the system: file dialogs, opening and revealing files, the
 * interface language, fonts and the registration of file handlers. Where a program would be
 * started, several tests name a RecordingScript in the platform description instead, call the
 * function and read back the arguments that arrived. The platform is a plain value that can be
 * copied and altered, so macOS and Linux behaviour are both exercised in one run.
 */
#include <gmock/gmock.h>
#include <sys/wait.h>

#include "base/file.hpp"
#include "infra/platform/desktop.hpp"
#include "infra/platform/dialogs.hpp"
#include "support/environment.hpp"
#include "support/log.hpp"
#include "support/private_fonts.hpp"
#include "support/recording_script.hpp"

namespace kestrune {
namespace {

using test::RecordingScript;
using testing::ElementsAre;
using testing::HasSubstr;

// The quote, the ampersand and the spaces in the file name would show up as damage if a dialog
// pasted the name into a script or a shell line.
const FileDialog save_dialog{.purpose = FileDialog::Purpose::Save,
                             .filter_name = "JSON",
                             .extensions = {"json"},
                             .start_folder = "/models",
                             .file_name = "a\" & b.json"};

// Works on its own copy, so the other settings stay those of the given platform.
Platform with_dialogs(Platform platform, const std::string& program) {
    platform.dialog_program = program;
    return platform;
}

// Named so that it runs first, while the process has no threads to lose in the fork.
TEST(DesktopDeathTest, TheShellLeftBehindOpensTheFileOnceItsParentIsGone) {
    const RecordingScript opener;
    const std::string path = "/downloads/a \"b\" $(c).dmg";
    const auto child = fork();
    // The child leaves through _Exit so that it runs no destructors or exit handlers, which would
    // act on things the test process still uses, such as the script.
    if (child == 0) std::_Exit(open_after_exit(opener.path(), path) ? EXIT_SUCCESS : EXIT_FAILURE);

    // Starting from -1 keeps a failed waitpid from looking like a child that ended well.
    int status = -1;
    waitpid(child, &status, 0);
    ASSERT_EQ(status, 0);
    // The path comes through as one argument, with its quotes and $(c) untouched by the shell.
    EXPECT_THAT(opener.next_call(), ElementsAre(path));
}

TEST(Dialogs, ZenityGetsTheFilterAndTheSuggestedPath) {
    // The program's answer ends in a line break, which is removed, while the space inside the path
    // is kept.
    const RecordingScript zenity("zenity", "/chosen file.json\n");
    EXPECT_EQ(pick_file(with_dialogs(linux_platform(), zenity.path()), save_dialog), "/chosen file.json");
    EXPECT_THAT(zenity.next_call(),
                ElementsAre("--file-selection", "--save", "--confirm-overwrite", "--title=Molvar Kestrune",
                            "--filename=/models/a\" & b.json", "--file-filter=JSON | *.[jJ][sS][oO][nN]"));
}

TEST(Dialogs, NamesNeverBecomeAppleScript) {
    const RecordingScript osascript("osascript", "/chosen\n");
    EXPECT_EQ(pick_file(with_dialogs(macos_platform(), osascript.path()), save_dialog), "/chosen");
    // Folder and file name follow "--" as arguments of their own, so the script text is free of
    // them and their quotes need no escaping.
    EXPECT_THAT(osascript.next_call(), ElementsAre("-e", AllOf(HasSubstr("choose file name"), Not(HasSubstr("json"))),
                                                   "--", "/models", "a\" & b.json"));
}

TEST(Dialogs, CancellingIsSilentAndAMissingProgramIsNot) {
    // Exit code 1 without output is how a cancelled dialog looks, and that must leave no trace in
    // the log.
    const RecordingScript cancelled("zenity", "", 1);
    test::take_log();
    EXPECT_FALSE(pick_file(with_dialogs(linux_platform(), cancelled.path()), {}));
    EXPECT_EQ(test::take_log(), "");
    EXPECT_FALSE(pick_file(with_dialogs(linux_platform(), "no-such-dialog-program"), {}));
    EXPECT_THAT(test::take_log(), HasSubstr("[ERROR] Cannot show a file dialog: no-such-dialog-program"));
}

TEST(Desktop, RevealsAFileOrItsFolder) {
    const RecordingScript program;
    auto on_macos = macos_platform();
    auto on_linux = linux_platform();
    // One script stands in for both programs. On macOS just the first word of the command is
    // replaced, so the "-R" after it is still checked.
    on_macos.reveal_command[0] = on_linux.open_program = program.path();

    ASSERT_TRUE(reveal_file(on_macos, "-a.glb"));
    // The "./" keeps a name that begins with a dash from being read as an option.
    EXPECT_THAT(program.next_call(), ElementsAre("-R", "./-a.glb"));
    ASSERT_TRUE(reveal_file(on_linux, "/my models/a.glb"));
    // On Linux the folder is opened, not the file, as opening the file would start its viewer.
    EXPECT_THAT(program.next_call(), ElementsAre("/my models"));
}

TEST(Desktop, AutoLanguageFollowsTheSystem) {
    // The language is compared as a whole: "kok_IN" does not pass for "ko" and falls back to
    // English, as does a language without a translation.
    const std::pair<const char*, const char*> cases[] = {
        {"zh-Hans_CN", "zh-CN"}, {"de_DE.UTF-8", "de"}, {"ja", "ja"}, {"kok_IN", "en"}, {"pt_BR", "en"}};
    for (const auto& [system, expected] : cases) {
        const RecordingScript defaults("defaults", std::string(system) + "\n");
        auto on_macos = macos_platform();
        on_macos.locale_command[0] = defaults.path();
        // The two platforms ask different sources, macOS the program and Linux the variable, so
        // both are given the same value.
        const test::ScopedVariable variable("LC_ALL", system);
        EXPECT_EQ(detect_ui_locale(on_macos, "auto"), expected);
        EXPECT_EQ(detect_ui_locale(linux_platform(), "auto"), expected);
        // A language the user has chosen wins over the system's.
        EXPECT_EQ(detect_ui_locale(on_macos, "ru"), "ru");
    }
}

TEST(Desktop, AnEmptyLocaleVariableLeavesTheChoiceToTheNext) {
    using Variables = std::array<std::optional<std::string>, 3>;
    // The values are for LC_ALL, LC_MESSAGES and LANG in that order. An empty one is passed over
    // like an unset one, and with all three empty the result is English.
    const std::pair<Variables, const char*> cases[] = {
        {{"", "de_DE.UTF-8", "fr_FR.UTF-8"}, "de"},
        {{"", "", "ja_JP.UTF-8"}, "ja"},
        {{std::nullopt, "", "ko_KR"}, "ko"},
        {{"ru_RU", "", "ja_JP"}, "ru"},
        {{"", "", ""}, "en"},
    };
    for (const auto& [values, expected] : cases) {
        const test::ScopedVariable all("LC_ALL", values[0]), messages("LC_MESSAGES", values[1]),
            lang("LANG", values[2]);
        EXPECT_EQ(detect_ui_locale(linux_platform(), "auto"), expected);
    }
}

TEST(FontLookup, FindsAFaceByWhatItIsWhereverItIsKept) {
    const test::PrivateFonts fonts{test::regular_face, test::bold_face};
    if (fonts.is_incomplete()) GTEST_SKIP() << "the system has not got the faces to copy";
    const auto& wanted = linux_platform().fonts;
    const FontLookup lookup;
    // A miss becomes an empty path, so hits and misses can be compared in the same way.
    const auto path_for = [&](const SystemFont& font) { return lookup.find(*font.query).value_or(FoundFont{}).path; };
    EXPECT_EQ(path_for(wanted.latin), fonts.copy_of(test::regular_face));
    EXPECT_EQ(path_for(wanted.symbols), fonts.copy_of(test::regular_face));
    EXPECT_EQ(path_for(wanted.latin_bold), fonts.copy_of(test::bold_face));
    EXPECT_EQ(lookup.find(*wanted.latin.query)->family, "DejaVu Sans");
    // Neither of the two copied faces serves these scripts, and the lookup has to say so instead
    // of offering the nearest face.
    for (const auto* other_script : {&wanted.cjk, &wanted.korean_bold}) EXPECT_EQ(path_for(*other_script), "");
}

TEST(FontLookup, FindsNothingWhereNothingIsInstalled) {
    const test::PrivateFonts fonts{};
    EXPECT_EQ(FontLookup().find(*linux_platform().fonts.latin.query), std::nullopt);
}

TEST(Desktop, RegistersAsViewerUntilItHasWorkedOnce) {
    const test::TempDir settings;
    auto platform = macos_platform();
    // The first round fails and leaves one line break in the file, the second succeeds and adds
    // another, and the third must not run the command, so the count stays at two.
    for (const auto& [command, calls] :
         {std::pair{"echo >> \"$0\"; false", "\n"}, {"echo >> \"$0\"", "\n\n"}, {"echo >> \"$0\"", "\n\n"}}) {
        // With sh -c the argument after the command becomes $0, which is how the command learns
        // the path of the file it appends to.
        platform.register_handlers_command = {"sh", "-c", command, settings / "calls"};
        register_file_handlers_once(platform, settings.path());
        EXPECT_EQ(test::file_text(settings / "calls"), calls);
    }
    EXPECT_TRUE(path_exists(settings / ".handlers_registered_v1"));
}

}  // namespace
}  // namespace kestrune
