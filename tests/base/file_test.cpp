/*
 * Exercises reading, replacing, moving, private folders and locks on real files. Each test makes
 * its own TempDir, so none depends on what another left. `must` unwraps the results a test needs
 * to go on, while expected refusals are checked on the result itself.
 */
#include "base/file.hpp"

#include <gmock/gmock.h>
#include <sys/stat.h>
#include <unistd.h>

#include "support/files.hpp"
#include "support/restricted.hpp"

namespace kestrune {
namespace {

using test::file_text;
using test::must;

TEST(File, ReadsRegularFilesOnly) {
    const test::TempDir dir;
    ASSERT_EQ(mkfifo((dir / "pipe").c_str(), 0600), 0);
    // The pipe has no writer, so a blocking open would hang; /dev/zero never ends; and the last
    // path would name the existing file "a" if it were cut at its NUL.
    for (const auto& path : {dir / "pipe", std::string("/dev/zero"), dir.path(), dir.write("a", "x") + '\0'}) {
        EXPECT_FALSE(read_file(path)) << path;
    }
    EXPECT_TRUE(read_file(dir / "absent").error().is_not_found());

    std::string large(9'000'001, 'a');
    for (std::size_t i = 0; i < large.size(); i += 4099) large[i] = static_cast<char>(i);
    EXPECT_TRUE(file_text(dir.write("large", large)) == large);
}

TEST(File, AnOpenFileIsCheckedItselfAndNotWhatItsPathNamesNow) {
    const test::TempDir dir;
    const auto path = dir.write("model", "first");
    const auto read = must(file_status(path));
    const auto file = must(File::open(path));
    must(write_file_atomically(path, as_bytes("second, longer")));
    // The path now names the second file, but the check passes because the open descriptor still
    // refers to the file that `read` describes.
    EXPECT_TRUE(check_unchanged(file, path, read));
    EXPECT_EQ(as_text(must(read_file(file))), "first");

    const auto replaced = must(File::open(path));
    EXPECT_THAT(check_unchanged(replaced, path, read).error().message, testing::HasSubstr("has changed since"));
}

TEST(File, AtomicWriteKeepsLinksAndLeavesNoTemporary) {
    const test::TempDir dir;
    const auto real = dir.write("real", "old");
    ASSERT_EQ(symlink(real.c_str(), (dir / "link").c_str()), 0);
    must(write_file_atomically(dir / "link", as_bytes("new"), Access::OwnerOnly));

    struct stat status {};
    stat(real.c_str(), &status);
    EXPECT_EQ(status.st_mode & 0777, 0600u);
    // Had the link itself been replaced, "real" would still hold "old".
    EXPECT_EQ(file_text(real), "new");
    EXPECT_THAT(must(list_directory(dir.path())), testing::ElementsAre("link", "real"));
}

TEST(File, NothingIsRenamedOver) {
    const test::TempDir dir;
    // The link's target does not exist, so an existence check that follows links would take the
    // name as free.
    ASSERT_EQ(symlink("nowhere", (dir / "dangling").c_str()), 0);
    EXPECT_FALSE(rename_without_replacing(dir.write("a", "first"), dir / "dangling"));

    const auto first = must(move_aside(dir / "a"));
    const auto second = must(move_aside(dir.write("a", "second")));
    // Both files were moved from the name "a", so the second move must not land on the first one's
    // new name.
    EXPECT_EQ(file_text(first), "first");
    EXPECT_EQ(file_text(second), "second");
}

TEST(File, PrivateDirectoryRefusesLinksAndOpenFolders) {
    const test::TempDir dir;
    EXPECT_TRUE(ensure_private_directory(dir / "own"));
    ASSERT_EQ(symlink((dir / "own").c_str(), (dir / "link").c_str()), 0);
    EXPECT_FALSE(ensure_private_directory(dir / "link"));
    chmod((dir / "own").c_str(), 0777);
    EXPECT_FALSE(ensure_private_directory(dir / "own"));
}

TEST(File, ALockIsRefusedWhileHeldAndTakenWhereItCannotBeWritten) {
    const test::TempDir dir;
    const auto path = dir / "lock";
    std::optional held{must(FileLock::take(path, Clock::duration::zero()))};
    const auto refused = FileLock::take(path, std::chrono::milliseconds(5));
    ASSERT_FALSE(refused);
    EXPECT_TRUE(FileLock::is_held_elsewhere(refused.error()));

    // Released first, since a lock still held here would refuse the next take whatever the file's
    // mode.
    held.reset();
    const test::Restricted read_only(dir, "lock", 0444);
    held.emplace(must(FileLock::take(path, Clock::duration::zero())));
    EXPECT_FALSE(FileLock::take(path, Clock::duration::zero()));
}

}  // namespace
}  // namespace kestrune
