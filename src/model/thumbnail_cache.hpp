#pragma once

#include <optional>
#include <string>
#include <unordered_set>
#include <variant>
#include <vector>

#include "base/channel.hpp"
#include "image/image.hpp"

// Finished thumbnails are kept as WebP files named "<key>_<fingerprint>_<size>.webp". One thread alone writes and
// deletes them, serving its requests in the order in which they were sent.

namespace kestrune {

/// Stands for a model's path in the names of its cache files.
std::uint64_t thumbnail_cache_key(std::string_view model_path);

/// Changes when the model file does. Nothing when the file cannot be examined.
std::optional<std::uint64_t> thumbnail_fingerprint(const std::string& model_path);

/// All that the name of a cache file says.
struct CachedThumbnailName {
    std::uint64_t key = 0;
    std::uint64_t fingerprint = 0;
    /// The picture's height in pixels.
    std::uint32_t size = 0;

    bool operator==(const CachedThumbnailName&) const = default;
};

struct CachedThumbnailFile : CachedThumbnailName {
    std::string path;
};

std::string cached_thumbnail_path(std::string_view folder, const CachedThumbnailName& name);
std::optional<CachedThumbnailName> parse_thumbnail_file_name(std::string_view file_name);
std::vector<CachedThumbnailFile> list_cached_thumbnails(const std::string& folder, std::uint64_t key);

namespace thumbnail_io {

/// The only request that is answered. The generation comes back untouched.
struct Lookup {
    std::string path;
    std::uint32_t generation = 0;
    std::uint32_t size = 0;
};
/// Replaces every earlier thumbnail of the key.
struct Store {
    std::uint64_t key = 0;
    std::uint64_t fingerprint = 0;
    Image image;
};
struct DeleteKey {
    std::uint64_t key = 0;
};
struct RenameKey {
    std::uint64_t old_key = 0;
    std::uint64_t new_key = 0;
};
/// Deletes every file in the folder that is not a thumbnail of one of these keys.
struct Prune {
    std::unordered_set<std::uint64_t> keep;
};

/// A picture of the model as it is now, though perhaps not of the size that was asked for.
struct Hit {
    std::string path;
    std::uint32_t generation = 0;
    std::uint64_t fingerprint = 0;
    Image image;
};
struct Miss {
    std::string path;
    std::uint32_t generation = 0;
    std::uint64_t fingerprint = 0;
};
/// The model file itself cannot be examined.
struct Missing {
    std::string path;
    std::uint32_t generation = 0;
};

}  // namespace thumbnail_io

using ThumbnailIoRequest = std::variant<thumbnail_io::Lookup, thumbnail_io::Store, thumbnail_io::DeleteKey,
                                        thumbnail_io::RenameKey, thumbnail_io::Prune>;
using ThumbnailIoResult = std::variant<thumbnail_io::Hit, thumbnail_io::Miss, thumbnail_io::Missing>;

/// The way to the cache's thread, which ends when this is dropped.
struct ThumbnailCacheIo {
    std::string folder;
    Sender<ThumbnailIoRequest> requests;
    Receiver<ThumbnailIoResult> results;
};

std::string thumbnail_cache_folder();

/// Nothing, and a warning, when the thread cannot start or the folder cannot be made. One in the shared temporary
/// folder must be this user's own, because the thread deletes what it finds there.
std::optional<ThumbnailCacheIo> start_thumbnail_cache_io(std::string folder);

/// The thread's body: serves requests until their channel closes.
void run_thumbnail_cache_io(const std::string& folder, Receiver<ThumbnailIoRequest>& requests,
                            const Sender<ThumbnailIoResult>& results);

}  // namespace kestrune
