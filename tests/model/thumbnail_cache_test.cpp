/*
 * Runs the thumbnail cache's request loop on the test's own thread against a temporary folder.
 * serve() passes in one request and returns the answer, if there is one; store() and found_size()
 * build on it. A picture's file name joins a key made from the model's path, a fingerprint of the
 * model file and the picture size, and the tests change each of these to see which files are
 * found, replaced or deleted.
 */
#include "model/thumbnail_cache.hpp"

#include <gmock/gmock.h>
#include <unistd.h>
#include <utime.h>

#include "base/file.hpp"
#include "support/environment.hpp"
#include "support/files.hpp"
#include "support/log.hpp"

namespace kestrune {
namespace {

using namespace thumbnail_io;

class ThumbnailCache : public testing::Test {
protected:
    std::optional<ThumbnailIoResult> serve(ThumbnailIoRequest request) const {
        auto requests = make_channel<ThumbnailIoRequest>();
        auto results = make_channel<ThumbnailIoResult>();
        // The sender moves into a temporary that ends with this statement, which closes the
        // channel. The loop below then returns after the one request instead of waiting for more.
        Sender(std::move(requests.sender)).send(std::move(request));
        run_thumbnail_cache_io(folder, requests.receiver, results.sender);
        return results.receiver.try_receive();
    }

    void store(std::uint32_t size) const {
        // Four bytes for each pixel. The model file must exist, because its fingerprint is
        // dereferenced.
        serve(Store{key, *thumbnail_fingerprint(model), {size, size, Bulk<std::uint8_t>(size * size * 4, 200)}});
    }

    /// The size of the picture that a lookup finds, or 0.
    std::uint32_t found_size(const std::string& path, std::uint32_t wanted) const {
        const auto result = *serve(Lookup{path, 7, wanted});
        const auto* hit = std::get_if<Hit>(&result);
        return hit ? hit->image.height : 0;
    }

    std::size_t file_count() const { return test::must(list_directory(folder)).size(); }

    // The order matters, as each of the later members is initialized from earlier ones.
    const test::TempDir dir;
    const std::string folder = dir / "cache";
    const std::string model = dir.write("a.obj", "abc");
    const std::uint64_t key = thumbnail_cache_key(model);
};

TEST_F(ThumbnailCache, NamesStayTheSameFromVersionToVersion) {
    // A fixed modification time keeps the fingerprint in the expected name the same on every run.
    const utimbuf times{1, 1};
    ASSERT_EQ(utime(model.c_str(), &times), 0);
    EXPECT_EQ(cached_thumbnail_path("/c", {thumbnail_cache_key("abc"), *thumbnail_fingerprint(model), 80}),
              "/c/eacf018fbf1678ba_24958b10dcc8a7bc_80.webp");

    // The first two parts are hexadecimal and the size is decimal, so "+A" reads as 10, "0b" as 11
    // and "80" as 80.
    EXPECT_EQ(parse_thumbnail_file_name("+A_0b_80.webp"), (CachedThumbnailName{10, 11, 80}));
    for (const auto* name : {"a_b_80.webp.part", "a_b_80_1.webp", "a__80.webp", "a_b_4294967296.webp", "-a_b_8.webp"}) {
        EXPECT_FALSE(parse_thumbnail_file_name(name)) << name;
    }
}

TEST_F(ThumbnailCache, KeepsTheNewestPictureAndOffersItAtAnySize) {
    EXPECT_TRUE(std::holds_alternative<Missing>(*serve(Lookup{dir / "absent.obj"})));
    EXPECT_EQ(std::get<Miss>(*serve(Lookup{model, 7, 80})).generation, 7u);
    store(80);
    EXPECT_EQ(found_size(model, 144), 80u);
    // Replaces the smaller picture of the same model, so one file remains. Lookups accept it
    // whatever size they want.
    store(144);
    EXPECT_EQ(found_size(model, 80), 144u);
    EXPECT_EQ(file_count(), 1u);
}

TEST_F(ThumbnailCache, DropsPicturesThatAreStaleOrDamaged) {
    store(80);
    // The new text changes the fingerprint, so the stored picture no longer belongs to the model
    // and the lookup deletes it.
    dir.write("a.obj", "a longer model");
    EXPECT_EQ(found_size(model, 80), 0u);
    EXPECT_EQ(file_count(), 0u);

    store(80);
    // The name still matches, so the damage shows only when the picture is decoded.
    write_file(list_cached_thumbnails(folder, key).at(0).path, as_bytes("junk"));
    EXPECT_EQ(found_size(model, 80), 0u);
    EXPECT_EQ(file_count(), 0u);

    test::take_log();
    // An 8 by 8 picture needs 256 bytes, but this one has no pixels.
    serve(Store{key, 1, {8, 8}});
    EXPECT_EQ(test::take_log(), "[WARN] Failed to write thumbnail cache: WebP encode failed\n");
}

TEST_F(ThumbnailCache, FollowsRenamesPrunesAndDeletes) {
    store(80);
    const auto renamed = dir / "b.obj";
    const auto new_key = thumbnail_cache_key(renamed);
    rename_file(model, renamed);
    // The key depends on the path and has to be changed, while the fingerprint survives the
    // rename. That is why the picture is found again below.
    serve(RenameKey{key, new_key});

    for (const auto* stray : {"cache/1_2_80.webp", "cache/1_2_80.webp.part"}) dir.write(stray, "");
    // Everything outside the list goes, including the unfinished ".part" file.
    serve(Prune{{new_key}});
    EXPECT_EQ(file_count(), 1u);
    EXPECT_EQ(found_size(renamed, 80), 80u);
    serve(DeleteKey{new_key});
    EXPECT_EQ(file_count(), 0u);
}

TEST_F(ThumbnailCache, RefusesASharedFolderThatSomeoneElsePrepared) {
    const test::ScopedVariable temporary("TMPDIR", dir.path());
    dir.write("victim/thumbnails/precious.txt", "");
    // The target is relative to the link's own folder, so the path given below leads into
    // "victim", where a folder with a file in it already waits.
    ASSERT_EQ(symlink("victim", (dir / "molvar-kestrune").c_str()), 0);
    EXPECT_FALSE(start_thumbnail_cache_io(dir / "molvar-kestrune/thumbnails"));
}

}  // namespace
}  // namespace kestrune
