/*
 * Wraps the system's file calls so that failures come back as a `Result` made from `errno`. Paths
 * are mostly checked by `c_path` before the system sees them. `File` and `FileLock` own a
 * descriptor, with -1 for none, and close it on destruction. Whole-file reads split the work over
 * `File::read_at`, while whole-file writes go through `write_and_finish`, on which the atomic save
 * builds by writing a temporary and renaming it.
 */
#include "base/file.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <thread>

#include "base/environment.hpp"
#include "base/function.hpp"
#include "base/parallel.hpp"
#include "base/path.hpp"
#include "base/text.hpp"

namespace kestrune {
namespace {

// Must follow the failed call directly, since any other call may overwrite `errno`.
tl::unexpected<Error> fail_with_errno() { return fail_with(system_error(errno)); }

Result<> checked(int status) {
    if (status != 0) return fail_with_errno();
    return {};
}

Result<> checked(const std::error_code& error) {
    if (error) return fail_with(system_error(error.value()));
    return {};
}

/// A NUL would silently cut the path short, and so name another file.
Result<const char*> c_path(const std::string& path) {
    if (path.find('\0') != std::string::npos) return fail_with(system_error(EINVAL));
    return path.c_str();
}

FileStatus status_of(const struct stat& status) {
#ifdef __APPLE__
    const auto modified = status.st_mtimespec;
#else
    const auto modified = status.st_mtim;
#endif
    const auto since_epoch = std::chrono::seconds(modified.tv_sec) + std::chrono::nanoseconds(modified.tv_nsec);
    const auto kind = S_ISREG(status.st_mode)   ? FileKind::Regular
                      : S_ISDIR(status.st_mode) ? FileKind::Directory
                      : S_ISLNK(status.st_mode) ? FileKind::Link
                                                : FileKind::Other;
    return FileStatus{kind, static_cast<std::uint64_t>(status.st_size),
                      WallTime(std::chrono::duration_cast<WallClock::duration>(since_epoch))};
}

// `query` is `stat` or `lstat`, which decides whether a link at the end of the path is followed.
Result<FileStatus> status_by(int (*query)(const char*, struct stat*), const std::string& path) {
    struct stat status {};
    TRY(checked(query(TRY(c_path(path)), &status)));
    return status_of(status);
}

// A path that is missing or cannot be examined has no kind, and a link counts as what it leads to.
bool has_kind(const std::string& path, FileKind kind) {
    const auto status = file_status(path);
    return status && status->kind == kind;
}

Result<> write_and_finish(const std::string& path, ByteSpan bytes, File::IfPresent if_present, Access access) {
    auto file = TRY(File::create(path, if_present, access));
    TRY(file.write(bytes));
    // The destructor would close the file too, but could not report that the content failed to
    // reach the disk.
    return file.finish();
}

/// The writer's process id, a hyphen and a serial number follow.
constexpr std::string_view temporary_prefix = ".kestrune-saving-";

/// A process that is killed in the middle of a save leaves its temporary behind.
void remove_abandoned_temporaries(const std::string& folder) {
    // Tidying up must not stop a save, so a folder that cannot be listed counts as empty.
    for (const auto& name : list_directory(folder).value_or(std::vector<std::string>())) {
        if (!name.starts_with(temporary_prefix)) continue;
        // From ".kestrune-saving-4711-0" this takes 4711. A name without a readable process id is
        // left alone.
        const auto writer =
            parse_int<pid_t>(split(std::string_view(name).substr(temporary_prefix.size()), '-').front());
        // Signal 0 is not delivered; it only asks whether the process exists. Just ESRCH proves it
        // gone: EPERM means that it runs under another user, whose save may still be under way.
        if (writer && kill(*writer, 0) != 0 && errno == ESRCH) unlink(join_path(folder, name).c_str());
    }
}

}  // namespace

Result<FileStatus> file_status(const std::string& path) { return status_by(stat, path); }

Result<FileStatus> link_status(const std::string& path) { return status_by(lstat, path); }

Result<> check_unchanged(const File& file, const std::string& path, const FileStatus& read) {
    const auto status = file.status();
    // A status that cannot be had counts as a change.
    if (!status || status->size != read.size || status->modified != read.modified)
        return fail("{} has changed since it was read", utf8_lossy(path));
    return {};
}

std::optional<WallTime> file_creation_time(const std::string& path) {
#ifdef __APPLE__
    struct stat status {};
    if (stat(path.c_str(), &status) != 0) return std::nullopt;
    return WallClock::from_time_t(status.st_birthtime);
#else
    struct statx status {};
    // The call can succeed without a creation time, so the mask has to be asked whether the field
    // was filled in.
    if (statx(AT_FDCWD, path.c_str(), 0, STATX_BTIME, &status) != 0 || !(status.stx_mask & STATX_BTIME))
        return std::nullopt;
    return WallClock::from_time_t(status.stx_btime.tv_sec);
#endif
}

bool is_regular_file(const std::string& path) { return has_kind(path, FileKind::Regular); }

bool is_directory(const std::string& path) { return has_kind(path, FileKind::Directory); }

Result<std::string> canonical_path(const std::string& path) {
    char resolved[PATH_MAX];
    // This needs every part of the path to exist, so there is no canonical path for a file yet to
    // be created.
    if (!realpath(TRY(c_path(path)), resolved)) return fail_with_errno();
    return resolved;
}

namespace {

Result<Owned<DIR, closedir>> open_directory(const std::string& path) {
    // An empty path means the working folder, which `opendir` itself would not accept.
    Owned<DIR, closedir> folder(opendir(path.empty() ? "." : TRY(c_path(path))));
    if (!folder) return fail_with_errno();
    return folder;
}

// The view points into the directory entry and holds only until the next read or until the folder
// is closed, so `list_directory` copies each name.
std::optional<std::string_view> next_name(DIR* folder) {
    while (const auto* entry = readdir(folder)) {
        const std::string_view name = entry->d_name;
        if (name != "." && name != "..") return name;
    }
    return std::nullopt;
}

}  // namespace

Result<std::vector<std::string>> list_directory(const std::string& path) {
    const auto folder = TRY(open_directory(path));
    std::vector<std::string> names;
    while (const auto name = next_name(folder.get())) names.emplace_back(*name);
    // The system gives names in no particular order.
    std::ranges::sort(names);
    return names;
}

Result<bool> is_empty_directory(const std::string& path) {
    const auto folder = TRY(open_directory(path));
    return !next_name(folder.get());
}

Result<FileLock> FileLock::take(const std::string& path, Clock::duration patience) {
    // Another process may hold it for as long as it likes, so it is asked for again now and then instead of waited on.
    constexpr auto asking_interval = std::chrono::milliseconds(2);
    const auto* name = TRY(c_path(path));
    // The lock belongs to the open file, so a child program that inherited the descriptor would
    // keep it held after this process let go. O_CLOEXEC prevents that.
    int descriptor = open(name, O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    // flock needs no write access.
    if (descriptor < 0 && (errno == EACCES || errno == EROFS)) descriptor = open(name, O_RDONLY | O_CLOEXEC);
    if (descriptor < 0) return fail_with_errno();
    // From here on the object owns the descriptor, and each failing return below closes it.
    FileLock lock(descriptor);
    for (const auto give_up = Clock::now() + patience;;) {
        if (flock(descriptor, LOCK_EX | LOCK_NB) == 0) return lock;
        if (errno == EINTR) continue;
        // The lock is tried before the clock is looked at, so even a patience of zero gets one
        // attempt. With 5 ms, attempts come at about 0, 2, 4 and 6 ms, and the last one fails with
        // EWOULDBLOCK, which `is_held_elsewhere` recognizes.
        if (errno != EWOULDBLOCK || Clock::now() >= give_up) return fail_with_errno();
        std::this_thread::sleep_for(asking_interval);
    }
}

FileLock::~FileLock() {
    // Closing the descriptor is what releases the lock. A lock that was moved from holds -1 and
    // releases nothing.
    if (descriptor_ >= 0) close(descriptor_);
}

// Opens first and checks the kind on the descriptor, not on the path, which could come to name
// something else in between. `access` matters only with O_CREAT, and the process's umask still
// takes bits from it.
Result<File> File::open_regular(const std::string& path, int flags, Access access) {
    // Without O_NONBLOCK, opening a pipe waits for its other end.
    File file(::open(TRY(c_path(path)), flags | O_CLOEXEC | O_NONBLOCK | O_NOCTTY, static_cast<unsigned>(access)));
    if (file.descriptor_ < 0) return fail_with_errno();
    struct stat status {};
    TRY(checked(fstat(file.descriptor_, &status)));
    if (S_ISDIR(status.st_mode)) return fail_with(system_error(EISDIR));
    if (!S_ISREG(status.st_mode)) return fail("Not a regular file");
    file.size_ = static_cast<std::uint64_t>(status.st_size);
    return file;
}

Result<File> File::open(const std::string& path) { return open_regular(path, O_RDONLY, Access::Everyone); }

Result<File> File::create(const std::string& path, IfPresent if_present, Access access) {
    // With O_CREAT, O_EXCL fails when anything has the name, and it doesn't follow a link there.
    const int mode = if_present == IfPresent::Truncate ? O_TRUNC : if_present == IfPresent::Append ? O_APPEND : O_EXCL;
    return open_regular(path, O_WRONLY | O_CREAT | mode, access);
}

// The file held until now passes to `other` and is closed when that is destroyed.
File& File::operator=(File&& other) noexcept {
    std::swap(descriptor_, other.descriptor_);
    std::swap(size_, other.size_);
    return *this;
}

File::~File() {
    if (descriptor_ >= 0) close(descriptor_);
}

Result<FileStatus> File::status() const {
    struct stat status {};
    TRY(checked(fstat(descriptor_, &status)));
    return status_of(status);
}

Result<> File::read_at(std::uint64_t offset, std::span<std::byte> into) const {
    while (!into.empty()) {
        // `pread` takes its own offset and leaves the file position alone, which is what lets
        // threads share one descriptor. It may return less than asked, so the loop goes on with
        // the rest.
        const auto count = pread(descriptor_, into.data(), into.size(), static_cast<off_t>(offset));
        if (count < 0 && errno == EINTR) continue;
        if (count < 0) return fail_with_errno();
        if (count == 0) return fail("Unexpected end of file");
        offset += static_cast<std::size_t>(count);
        into = into.subspan(static_cast<std::size_t>(count));
    }
    return {};
}

Result<> File::write(ByteSpan bytes) {
    while (!bytes.empty()) {
        // Some systems refuse a count above INT_MAX, so larger data goes out in several calls.
        // Each continues at the file position, so unlike reads, writes depend on their order.
        const auto count = ::write(descriptor_, bytes.data(), std::min<std::size_t>(bytes.size(), INT_MAX));
        if (count < 0 && errno == EINTR) continue;
        if (count < 0) return fail_with_errno();
        bytes = bytes.subspan(static_cast<std::size_t>(count));
    }
    return {};
}

Result<> File::finish() {
    // Some network file systems have no sync at all.
    if (fsync(descriptor_) != 0 && errno != EINVAL && errno != ENOTSUP) return fail_with_errno();
    // The descriptor is given up before the result of closing is known. Otherwise the destructor
    // would close the number again, which might belong to another file by then.
    return checked(close(std::exchange(descriptor_, -1)));
}

Result<Bytes> read_file(const std::string& path) { return read_file(TRY(File::open(path))); }

Result<Bytes> read_file(const File& file) {
    constexpr std::size_t chunk_size = std::size_t{4} << 20;

    // Checked before the allocation, since a sparse file can claim a size far beyond what it
    // occupies.
    if (file.size() > installed_memory()) return fail_with(system_error(EFBIG));

    Bytes bytes(file.size());
    // Rounds up to whole chunks: 9 MiB make three tasks of 4, 4 and 1 MiB, and an empty file makes
    // none. Each task fills its own part of `bytes`, so they need no lock. A file that has shrunk
    // since it was opened fails in `read_at`.
    TRY(try_parallel_tasks((bytes.size() + chunk_size - 1) / chunk_size, [&](std::size_t i) {
        const auto offset = i * chunk_size;
        return file.read_at(offset, std::span(bytes).subspan(offset, std::min(chunk_size, bytes.size() - offset)));
    }));
    return bytes;
}

Result<std::string> read_text_file(const std::string& path) {
    const auto bytes = TRY(read_file(path));
    return std::string(as_text(bytes));
}

Result<> write_file(const std::string& path, ByteSpan bytes) {
    return write_and_finish(path, bytes, File::IfPresent::Truncate, Access::Everyone);
}

Result<> write_file_atomically(const std::string& path, ByteSpan bytes, Access access) {
    // Keeps apart the temporaries of saves that run at once in this process.
    static std::atomic<unsigned> serial;

    // Through a link, it is the file behind it that is replaced.
    const auto target = canonical_path(path).value_or(path);
    const std::string folder(parent_path(target));
    remove_abandoned_temporaries(folder);
    // The temporary lies in the target's own folder because a rename works only within one file
    // system.
    const auto temporary = join_path(folder, fmt::format("{}{}-{}", temporary_prefix, getpid(), serial++));
    // An earlier process with the same id may have left this name behind.
    // `remove_abandoned_temporaries` spares it, as that id is now alive, and creating the file
    // with `IfPresent::Fail` would then fail.
    unlink(temporary.c_str());
    auto saved = write_and_finish(temporary, bytes, File::IfPresent::Fail, access);
    // The content has been synced by now, so the name passes in one step from the old content to
    // the complete new one. When anything fails before, the old file is untouched.
    if (saved) saved = rename_file(temporary, target);
    if (!saved) unlink(temporary.c_str());
    return saved;
}

Result<std::string> move_aside(const std::string& path) {
    for (int attempt = 1;; ++attempt) {
        // Tries "a.damaged", then "a.damaged-2", "a.damaged-3" and so on. Only a taken name leads
        // to another attempt; any other error ends the search.
        auto aside = attempt == 1 ? path + ".damaged" : fmt::format("{}.damaged-{}", path, attempt);
        const auto moved = rename_without_replacing(path, aside);
        if (moved) return aside;
        if (moved.error().system_code != EEXIST) return fail_with(moved.error());
    }
}

Result<> restrict_to_owner(const std::string& path) {
    if (!is_regular_file(path)) return {};
    // A path with a NUL never gets here, since `is_regular_file` is false for it.
    return checked(chmod(path.c_str(), static_cast<mode_t>(Access::OwnerOnly)));
}

Result<> rename_file(const std::string& from, const std::string& to) {
    // Replaces a file that already has the new name.
    return checked(rename(TRY(c_path(from)), TRY(c_path(to))));
}

Result<> rename_without_replacing(const std::string& from, const std::string& to) {
    const auto* source = TRY(c_path(from));
    const auto* target = TRY(c_path(to));
#ifdef __APPLE__
    if (renamex_np(source, target, RENAME_EXCL) == 0) return {};
#else
    if (renameat2(AT_FDCWD, source, AT_FDCWD, target, RENAME_NOREPLACE) == 0) return {};
#endif
    // These three codes say that the exclusive rename is unsupported. Any other, such as EEXIST,
    // is the real answer and is returned.
    if (errno != EINVAL && errno != ENOTSUP && errno != ENOSYS) return fail_with_errno();
    // This file system has no exclusive rename, so looking first is the best there is.
    if (link_status(to)) return fail_with(system_error(EEXIST));
    return rename_file(from, to);
}

Result<> remove_file(const std::string& path) { return checked(unlink(TRY(c_path(path)))); }

Result<> remove_tree(const std::string& path) {
    std::error_code error;
    // A path that doesn't exist is no error here.
    std::filesystem::remove_all(TRY(c_path(path)), error);
    return checked(error);
}

Result<> create_directories(const std::string& path) {
    if (path.empty()) return {};
    std::error_code error;
    std::filesystem::create_directories(TRY(c_path(path)), error);
    return checked(error);
}

Result<> ensure_private_directory(const std::string& path) {
    if (mkdir(TRY(c_path(path)), S_IRWXU) != 0 && errno != EEXIST) return fail_with_errno();
    struct stat status {};
    // `lstat` doesn't follow a link, so a link to a folder is refused as not being one.
    TRY(checked(lstat(path.c_str(), &status)));
    // An existing folder is judged, not repaired: mode 0700 passes, while 0750 fails for its group
    // bits.
    if (!S_ISDIR(status.st_mode) || status.st_uid != geteuid() || (status.st_mode & (S_IRWXG | S_IRWXO))) {
        return fail_with(Error{"Not a private folder of this user", EPERM});
    }
    return {};
}

}  // namespace kestrune
