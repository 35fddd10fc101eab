#pragma once

#include <cerrno>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/bytes.hpp"
#include "base/result.hpp"
#include "base/time.hpp"

// Errors carry the system's words and its code but not the path, which callers put into their own message.

namespace kestrune {

enum class FileKind { Regular, Directory, Link, Other };

struct FileStatus {
    FileKind kind;
    std::uint64_t size;
    WallTime modified;
};

/// Follows links.
Result<FileStatus> file_status(const std::string& path);
/// Describes a link itself.
Result<FileStatus> link_status(const std::string& path);

/// Follows links. Nothing where the file system keeps no such time.
std::optional<WallTime> file_creation_time(const std::string& path);

inline bool path_exists(const std::string& path) { return file_status(path).has_value(); }
bool is_regular_file(const std::string& path);
bool is_directory(const std::string& path);

/// Absolute, with links and relative parts resolved.
Result<std::string> canonical_path(const std::string& path);
/// The names in a folder, sorted.
Result<std::vector<std::string>> list_directory(const std::string& path);
/// Whether a folder holds nothing; it reads no more than the first name.
Result<bool> is_empty_directory(const std::string& path);

/// Who may read a file that is created.
enum class Access : unsigned { Everyone = 0666, OwnerOnly = 0600 };

/// An open regular file.
class File {
public:
    /// Refuses devices and pipes, which a model could name to make a read endless.
    static Result<File> open(const std::string& path);

    enum class IfPresent { Truncate, Append, Fail };
    static Result<File> create(const std::string& path, IfPresent if_present, Access access = Access::Everyone);

    File(File&& other) noexcept : descriptor_(std::exchange(other.descriptor_, -1)), size_(other.size_) {}
    File& operator=(File&& other) noexcept;
    ~File();

    /// The size when it was opened.
    std::uint64_t size() const { return size_; }
    /// Of the file that is open now, whatever its path has come to name since.
    Result<FileStatus> status() const;
    /// Fills `into` from `offset` on, or fails. Any number of threads may read at once.
    Result<> read_at(std::uint64_t offset, std::span<std::byte> into) const;

    Result<> write(ByteSpan bytes);
    /// Waits until what was written is on the disk, and closes. A full disk may show only here.
    Result<> finish();

private:
    explicit File(int descriptor) : descriptor_(descriptor) {}
    static Result<File> open_regular(const std::string& path, int flags, Access access);

    int descriptor_;
    std::uint64_t size_ = 0;
};

/// Fails when the open file is no longer the one that `read` describes: what is read of it again would be another's.
/// `path` is what the message names.
Result<> check_unchanged(const File& file, const std::string& path, const FileStatus& read);

/// Held by one process at a time, and let go on destruction or when the process ends. The lock file is created when it
/// is missing and never removed: another process may be waiting on it.
class FileLock {
public:
    /// Waits at most `patience` for another holder to let go, and then fails with `EWOULDBLOCK`. A lock file that this
    /// user cannot write, or that lies where nothing can be written, is still taken.
    static Result<FileLock> take(const std::string& path, Clock::duration patience);
    static bool is_held_elsewhere(const Error& error) { return error.system_code == EWOULDBLOCK; }

    FileLock(FileLock&& other) noexcept : descriptor_(std::exchange(other.descriptor_, -1)) {}
    FileLock& operator=(FileLock&&) = delete;
    ~FileLock();

private:
    explicit FileLock(int descriptor) : descriptor_(descriptor) {}

    int descriptor_;
};

/// The one way to read a model or a file that a model names: regular files only.
Result<Bytes> read_file(const std::string& path);
/// All of an open file, as long as it was when it was opened.
Result<Bytes> read_file(const File& file);
Result<std::string> read_text_file(const std::string& path);

/// Creates the file or replaces its content in place.
Result<> write_file(const std::string& path, ByteSpan bytes);
/// For the user's own data: whatever happens, the file holds all of its old content or all of the new. What an
/// interrupted save has left in the folder goes with the next.
Result<> write_file_atomically(const std::string& path, ByteSpan bytes, Access access = Access::Everyone);

/// Keeps a damaged file under an unused name beside it, which is returned.
Result<std::string> move_aside(const std::string& path);

/// Gives a regular file mode 0600. Anything else is left as it is.
Result<> restrict_to_owner(const std::string& path);

Result<> rename_file(const std::string& from, const std::string& to);
/// Fails with `EEXIST` when anything, even a dangling link, has the new name.
Result<> rename_without_replacing(const std::string& from, const std::string& to);
Result<> remove_file(const std::string& path);
/// Removes a folder with all in it. Links are removed, not followed.
Result<> remove_tree(const std::string& path);

Result<> create_directories(const std::string& path);
/// For a fixed name in a shared folder: creates it with mode 0700, or checks that it is a real folder of this user
/// that nobody else may enter.
Result<> ensure_private_directory(const std::string& path);

}  // namespace kestrune
