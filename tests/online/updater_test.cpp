/*
 * Takes an updater through checking, downloading, verifying and handing over, with a local server
 * that supplies two manifests and the installers. An action starts work whose results arrive
 * through `poll_updater_events`; `settle` polls until the state is no longer busy, and `check`
 * turns the final state into a path or a message. The first manifest is the main source and the
 * second the fallback. The version and manifest parsers are tested on their own, since the updater
 * relies on their order and on their refusals.
 */
#include "online/updater.hpp"

#include <gmock/gmock.h>

#include "base/file.hpp"
#include "base/path.hpp"
#include "online/version.hpp"
#include "support/environment.hpp"
#include "support/log.hpp"
#include "support/recording_script.hpp"
#include "support/web_server.hpp"

namespace kestrune {
namespace {

using namespace testing;
using namespace updater_state;

// The hash below belongs to these three bytes. It is in upper case, so comparing it with a
// computed one must ignore case.
const std::string installer = "abc";
const std::string installer_sha256 = "BA7816BF8F01CFEA414140DE5DAE2223B00361A396177A9CB410FF61F20015AD";

// The default platform is the one the fixture's updater looks for. The size is null, so a manifest
// without a known size has to be accepted.
std::string manifest(std::string_view version, std::string_view url, std::string_view platform = "macos-aarch64") {
    return fmt::format(R"({{"version":"{}","platforms":{{"{}":{{"url":"{}","sha256":"{}","size":null}}}}}})", version,
                       platform, url, installer_sha256);
}

TEST(Version, OrdersByPrecedenceAndThenByBuild) {
    // Numbers compare as numbers, so pre-release 2 comes before 10, and both before `beta`. Builds
    // take part as well: `+1` is below `+01`, which has the same value but more digits. Spaces and
    // small leading `v`s are dropped.
    const std::vector ascending{"0.4.82",         "0.4.82+1",       "0.4.82+01",         "0.4.82+build.7",
                                "0.4.83-2",       "0.4.83-10",      "0.4.83-beta",       "0.4.83-beta.2",
                                "0.4.83-beta.11", "0.4.83-beta.a-", "0.4.83-rc.1+a-b.0", " vv0.4.83\n",
                                "0.10.0",         "1.0.0"};
    for (std::size_t a = 0; a < ascending.size(); ++a) {
        for (std::size_t b = 0; b < ascending.size(); ++b) {
            // Every pair is compared in both directions and each version with itself, so the
            // expected result is simply the order of the indices.
            EXPECT_EQ(parse_lenient_version(ascending[a]).value() <=> parse_lenient_version(ascending[b]).value(),
                      a <=> b)
                << ascending[a] << " " << ascending[b];
        }
    }
    // A capital V, a missing or extra part and a leading zero are refused, but `+01` above is
    // allowed, as the rule on zeros does not cover builds. The last text has a number too large to
    // hold.
    for (const auto* text : {"", "V1.0.0", "1.0", "1.0.0.0", "1..0", "01.0.0", "1.0.0-", "1.0.0-01", "1.0.0+a..b",
                             "1.+0.0", "1.0.0-ü", "1.0.99999999999999999999"}) {
        EXPECT_FALSE(parse_lenient_version(text)) << text;
    }
}

TEST(UpdateManifest, IsRefusedWholeForAnyFlaw) {
    // The entry is for a platform that nobody here runs on, and its flaws must still refuse the
    // manifest. The query ends in `.pkg`, yet the type has to be read from the path.
    const auto sound = manifest("1.0.0", "https://host/App.DMG?from=a/b.pkg", "another-platform");
    ASSERT_TRUE(parse_update_manifest(sound));

    // Each row replaces one piece of the sound text. `15A` leaves 63 hex digits instead of 64, and
    // the final row puts text after the closing brace.
    const std::array<std::string, 3> cases[] = {
        {"https:", "http:", "insecure url"},
        {".DMG", ".PKG", "unsupported installer: pkg"},
        {".DMG", "", "unsupported installer: unknown"},
        {"15AD", "15A", "invalid manifest: Invalid sha256 length or format: BA78"},
        {"1.0.0", "V1.0.0", "invalid version: V1.0.0"},
        {R"("platforms")", R"("minimum_supported_version":"x","platforms")", "invalid version: x"},
        {R"("platforms")", R"("version":"2.0.0","platforms")", "invalid manifest: duplicate field `version` at line 1"},
        {R"("platforms")", R"("notes":null,"platforms")", "invalid manifest: invalid type"},
        {R"("platforms")", R"("others")", "invalid manifest: missing field `platforms`"},
        {"null", "-1", "invalid manifest: invalid type"},
        {"}}}", "}}} x", "invalid manifest: invalid JSON"},
    };
    for (const auto& [from, to, error] : cases) {
        const auto parsed = parse_update_manifest(replace_all(sound, from, to));
        ASSERT_FALSE(parsed) << to;
        EXPECT_THAT(fmt_update_error(parsed.error()), StartsWith(error));
    }
}

// Addresses that begin with the bucket's prefix are fetched under the CDN's prefix instead, which
// leads them to the local server. The bucket's own host is not meant to be reached.
struct UpdaterTest : Test {
    test::WebServer server;
    test::TempDir temporary;
    const std::string folder = temporary / "downloads";
    Updater updater =
        make_updater({true, server.url("/first"), server.url("/second"), false},
                     {.bucket_prefix = "https://bucket.invalid/", .cdn_prefix = server.url("/cdn/")}, macos_platform());

    // The manifest's address thus becomes `/cdn/App%20Setup.dmg?sig=a/b`, and the server is given
    // the decoded path.
    UpdaterTest() {
        updater.context.download_folder = folder;
        server.serve("/first", manifest("v9.0.0", "https://bucket.invalid/App%20Setup.dmg?sig=a/b"));
        server.serve("/cdn/App Setup.dmg", installer);
    }

    // The poll comes before the test for being busy, so a check that the poll itself starts is
    // also waited for.
    void settle() {
        test::poll_until([&] {
            poll_updater_events(updater);
            return !is_busy(updater.state);
        });
    }

    /// The path of the installer, or the failure.
    std::string check() {
        // What earlier steps logged and requested is thrown away, so later assertions see this
        // check alone.
        test::take_log();
        server.take_requests();
        run_update_action(updater, UpdateAction::Check);
        settle();
        const auto* downloaded = std::get_if<Downloaded>(&updater.state);
        return downloaded ? downloaded->path : update_error_message(std::get<Failed>(updater.state).error);
    }
};

TEST_F(UpdaterTest, DownloadsReusesAndHandsOverToTheInstaller) {
    test::must(ensure_private_directory(folder));
    // An installer left over from before is removed by the next download, whereas the folder
    // `kept` must survive.
    temporary.write("downloads/old.dmg", "old");
    temporary.write("downloads/kept/file", "");

    const auto path = check();
    EXPECT_EQ(test::file_text(path), installer);
    EXPECT_THAT(test::must(list_directory(folder)), ElementsAre("App_20Setup.dmg", "kept"));
    EXPECT_EQ(test::take_log(),
              "[INFO] Checking for updates...\n[INFO] New version available: v9.0.0\n"
              "[INFO] Starting download: " +
                  server.url("/cdn/App%20Setup.dmg?sig=a/b") + "\n[INFO] Update package downloaded and verified.\n");

    // The file on disk still matches the manifest's hash, so the manifest is fetched again but the
    // installer is not.
    EXPECT_EQ(check(), path);
    EXPECT_THAT(server.take_targets(), ElementsAre("/first"));

    const test::RecordingScript shell("sh");
    // The recording script's folder goes first in the search path, so it is run in place of the
    // real shell.
    const test::ScopedVariable search_path("PATH", fmt::format("{}:{}", parent_path(shell.path()), getenv("PATH")));
    run_update_action(updater, UpdateAction::Install);
    ASSERT_TRUE(updater.exit_after_installer);
    // The shell waits until this process has gone and then opens the installer. The path arrives
    // as `$1`, outside the script's text, so its characters are not read as shell code.
    const auto script = fmt::format("while kill -0 {} 2>/dev/null; do sleep 1; done\nexec open \"$1\"", getpid());
    EXPECT_THAT(shell.next_call(), ElementsAre("-c", script, "sh", path));

    run_update_action(updater, UpdateAction::Check);
    EXPECT_THAT(test::take_log(), HasSubstr("[ERROR] Update action failed: busy"));
}

TEST_F(UpdaterTest, AWrongHashLeavesNoFileAndLeadsToTheFallbackOfTheSameVersion) {
    server.serve("/cdn/App Setup.dmg", "tampered");
    server.serve("/mirror.dmg", installer);

    // The fallback offers 9.0.1, not the 9.0.0 that was found, so it is not used and the hash
    // error stands. Once both name the same version, with or without the `v`, the fallback's
    // installer is taken.
    server.serve("/second", manifest("9.0.1", server.url("/mirror.dmg")));
    EXPECT_EQ(check(), "File verification failed");
    EXPECT_THAT(test::must(list_directory(folder)), IsEmpty());

    server.serve("/second", manifest("9.0.0", server.url("/mirror.dmg")));
    EXPECT_EQ(check(), folder + "/mirror.dmg");
    EXPECT_THAT(test::take_log(), HasSubstr(": File verification failed. Trying the next update source."));
}

TEST_F(UpdaterTest, TheCheckFallsBackAndFailsWithTheLastError) {
    // The first manifest has no installer for this platform, and `/second` has no route. The later
    // of the two errors is the one shown, and the earlier is left to the log.
    server.serve("/first", manifest("9.0.0", server.url("/a.dmg"), "another-platform"));
    EXPECT_EQ(check(), "Network request failed");
    EXPECT_THAT(test::take_log(), HasSubstr("/first: Update manifest is missing installer for this platform."));

    // Apart from the spaces this is the main address again, so it must be asked once and not
    // twice.
    updater.config.fallback_manifest_url = " " + updater.config.manifest_url + " ";
    check();
    EXPECT_THAT(server.take_targets(), ElementsAre("/first"));
    EXPECT_EQ(std::get<Failed>(updater.state).advice, "");

    updater.config.manifest_url = updater.config.fallback_manifest_url = "";
    EXPECT_EQ(check(), "Network request failed");
    EXPECT_THAT(std::get<Failed>(updater.state).advice, HasSubstr("updater.manifest_url"));

    run_update_action(updater, UpdateAction::Dismiss);
    EXPECT_TRUE(std::holds_alternative<Idle>(updater.state));
}

TEST_F(UpdaterTest, TheStartupCheckRunsOnce) {
    server.serve("/first", manifest(current_version, server.url("/a.dmg")));
    updater.config.check_on_startup = true;
    settle();
    // The second round must not start another check; a repeated request would show in the list
    // below.
    settle();
    EXPECT_TRUE(std::holds_alternative<UpToDate>(updater.state));
    EXPECT_THAT(server.take_targets(), ElementsAre("/first"));
}

TEST_F(UpdaterTest, AnInstallerThatChangedSinceItWasVerifiedIsNotOpened) {
    // Verified during the check and altered afterwards: the hash has to be tested again
    // immediately before opening.
    test::must(write_file(check(), as_bytes("tampered")));
    run_update_action(updater, UpdateAction::Install);
    EXPECT_FALSE(updater.exit_after_installer);
    EXPECT_EQ(update_error_message(std::get<Failed>(updater.state).error), "File verification failed");
}

TEST_F(UpdaterTest, ALinkInPlaceOfTheDownloadFolderIsNotFollowed) {
    // A download clears old files out of its folder, as with `old.dmg` above. Through the link
    // this file would be among them, so the link has to be refused before the clearing.
    const auto precious = temporary.write("documents/thesis", "");
    ASSERT_EQ(symlink((temporary / "documents").c_str(), folder.c_str()), 0);
    EXPECT_EQ(check(), "File system error");
    EXPECT_TRUE(path_exists(precious));
}

}  // namespace
}  // namespace kestrune
