/*
 * Runs the fetching of one panorama from three hosts against a single local web server, and the
 * choice of its cache folder. The fixture opens a library on a temporary folder, and `fetch`
 * requests the preset and polls until it is Available or Failed. Tests then compare the status
 * with the requests the server saw, the log and the cache file. The `take_` calls empty what they
 * return, so each assertion covers what happened since the last one.
 */
#include "online/environment_library.hpp"

#include <gmock/gmock.h>
#include <unistd.h>

#include "base/file.hpp"
#include "support/environment.hpp"
#include "support/files.hpp"
#include "support/log.hpp"
#include "support/web_server.hpp"
#include "utils/translate.hpp"

namespace kestrune {
namespace {

using namespace testing;
using Stage = HdrPresetStatus::Stage;

constexpr auto city = EnvironmentPreset::City;
const std::string on_file_host = "/plugins/molvar-kestrune/hdr/city_2k.hdr";
const std::string on_mirror = "/fe-molvar-studio" + on_file_host;
const std::string in_library = "/file/ph-assets/HDRIs/hdr/2k/potsdamer_platz_2k.hdr";

// A text header, then four plain bytes a pixel: 45 + 32 = 77 bytes for 4 by 2. The first byte of
// each pixel climbs from 64 to 71, so a resumed download that loses or repeats a part no longer
// compares equal.
std::string radiance_file(int width, int height) {
    auto file = fmt::format("#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n-Y {} +X {}\n", height, width);
    for (int i = 0; i < width * height; ++i) file += {static_cast<char>(64 + i), 'g', 'b', '\x80'};
    return file;
}

// `open` reads `server` and `folder`, and members are initialised in the order written, so
// `library` must come after both.
struct EnvironmentLibraryTest : Test {
    test::WebServer server;
    test::TempDir folder;
    const std::string panorama = radiance_file(4, 2);
    const std::string cache_file = folder / "2k/city_2k.hdr";
    EnvironmentLibrary library = open();

    EnvironmentLibrary open() const {
        const auto host = server.host();
        return open_environment_library({.file_host = host, .file_mirror = host, .hdri_library_host = host},
                                        folder / "2k");
    }

    HdrPresetStatus status() const { return library.statuses[index_of(city)]; }

    // City is requested whatever `wanted` is, which just tells the poll whose image to hand over.
    // Each poll overwrites `image`, so the result is that of the poll which ended the wait.
    std::optional<HdrImage> fetch(EnvironmentPreset wanted = city) {
        request_hdr_environment(library, city);
        std::optional<HdrImage> image;
        test::poll_until([&] {
            image = poll_hdr_events(library, wanted);
            return status().stage == Stage::Available || status().stage == Stage::Failed;
        });
        return image;
    }
};

TEST_F(EnvironmentLibraryTest, FallsThroughItsSourcesResumesAndIsCachedForTheNextRun) {
    // Well formed but square, so it is refused for its shape and the next source is tried.
    server.serve(on_mirror, radiance_file(2, 2));
    // The second reply is the whole file again, not a 206, so the 9 bytes already held must be
    // dropped. The next range therefore starts at 20 and not at 9 + 20 = 29.
    server.on(in_library, {{.body = panorama, .cut_after = 9},
                           {.body = panorama, .cut_after = 20},
                           {.body = panorama.substr(20), .status = 206}});

    request_hdr_environment(library, city);
    EXPECT_EQ(status().stage, Stage::Downloading);
    // This requests the preset a second time while the download runs; the five requests below show
    // that it starts no other.
    EXPECT_EQ(fetch().value().width, 4u);
    EXPECT_EQ(status().progress, 1.0f);

    std::vector<std::pair<std::string, std::string>> asked;
    for (auto& request : server.take_requests()) asked.emplace_back(request.target, request.headers["Range"]);
    EXPECT_THAT(asked, ElementsAre(Pair(on_file_host, ""), Pair(on_mirror, ""), Pair(in_library, ""),
                                   Pair(in_library, "bytes=9-"), Pair(in_library, "bytes=20-")));
    EXPECT_EQ(test::file_text(cache_file), panorama);

    library = open();
    EXPECT_EQ(status().stage, Stage::Available);
    EXPECT_TRUE(fetch());
    EXPECT_FALSE(fetch(EnvironmentPreset::Dawn));
    EXPECT_THAT(server.take_targets(), IsEmpty());
}

TEST_F(EnvironmentLibraryTest, ABrokenCacheFileIsReplacedAndChineseUsersStartAtTheMirror) {
    const ScopeExit restore([] { set_locale("en"); });
    set_locale("zh-CN");
    // The library was opened before this file existed, so the flaw is found at the request.
    folder.write("2k/city_2k.hdr", radiance_file(2, 2));
    server.on(on_mirror, {{.body = panorama, .announces_length = false}});

    EXPECT_TRUE(fetch());
    // Without an announced length there is no total to divide by, so progress stays at 0 even
    // after success.
    EXPECT_EQ(status().progress, 0.0f);
    EXPECT_THAT(test::take_log(), HasSubstr("broken HDR cache " + cache_file + ": expected 2:1 equirect, got 2x2"));
    EXPECT_THAT(server.take_targets(), ElementsAre(on_mirror));
    EXPECT_EQ(test::file_text(cache_file), panorama);
}

TEST_F(EnvironmentLibraryTest, AFailureListsEverySourceAndCanBeRetried) {
    // One byte over 64 MiB. A single byte is sent, so the refusal has to come from the announced
    // length.
    server.on(on_mirror, {{.body = std::string((64 << 20) + 1, 'x'), .cut_after = 1}});
    server.on(in_library, {{.body = panorama, .cut_after = 1}});

    EXPECT_FALSE(fetch());
    EXPECT_EQ(status().stage, Stage::Failed);
    EXPECT_EQ(status().failure, HdrFailureReason{HdrFailureReason::Kind::BadFile});
    EXPECT_THAT(test::take_log(),
                HasSubstr(fmt::format("HDR preset city unavailable: {}: status code 404; {}: response too large; {}: ",
                                      server.url(on_file_host), server.url(on_mirror), server.url(in_library))));
    // The 404 and the oversized reply cost one request each, while the connection that keeps
    // breaking is tried eight times.
    EXPECT_EQ(server.take_targets().size(), 2u + 8u);

    library.services.file_host.clear();
    server.serve(on_mirror, panorama);
    EXPECT_TRUE(fetch());
    EXPECT_THAT(server.take_targets(), ElementsAre(on_mirror));
}

TEST_F(EnvironmentLibraryTest, AFailureSaysWhy) {
    using enum HdrFailureReason::Kind;
    EXPECT_FALSE(fetch());
    EXPECT_EQ(status().failure, (HdrFailureReason{ErrorStatus, 404}));

    // The hosts that are not named become empty and drop out, which leaves one source that refuses
    // connections.
    library.services = {.hdri_library_host = test::refusing_host};
    EXPECT_FALSE(fetch());
    EXPECT_EQ(status().failure, HdrFailureReason{NoConnection});

    library.services.hdri_library_host.clear();
    EXPECT_FALSE(fetch());
    EXPECT_EQ(status().failure, HdrFailureReason{NoSource});
}

TEST(EnvironmentCache, WithoutAHomeItIsUsedOnlyInAPrivateFolder) {
    const test::TempDir temporary;
    const test::ScopedVariable no_home("HOME", std::nullopt);
    const test::ScopedVariable temporary_variable("TMPDIR", temporary.path());
    EXPECT_EQ(hdr_cache_dir(), temporary / "molvar-kestrune/hdr/2k");

    // `symlink` fails on a name that exists, so the folder has to go first.
    test::must(remove_tree(temporary / "molvar-kestrune"));
    ASSERT_EQ(symlink(temporary.path().c_str(), (temporary / "molvar-kestrune").c_str()), 0);
    EXPECT_EQ(hdr_cache_dir(), std::nullopt);
}

}  // namespace
}  // namespace kestrune
