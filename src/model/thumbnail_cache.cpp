/*
 * Keeps thumbnails as WebP files in one folder and serves requests for them on a thread of its
 * own. A file's name holds a hash of the model's path, a fingerprint of the model file's state and
 * the picture's size, so the name alone tells whether a picture is current. Requests are handled
 * one at a time, and only lookups are answered; stores, deletions, renames and prunes just change
 * the folder.
 */
#include "model/thumbnail_cache.hpp"

#include "base/digest.hpp"
#include "base/environment.hpp"
#include "base/file.hpp"
#include "base/function.hpp"
#include "base/path.hpp"
#include "base/text.hpp"
#include "base/thread.hpp"
#include "config/folders.hpp"
#include "image/decode.hpp"
#include "image/encode.hpp"
#include "utils/logger.hpp"

namespace kestrune {
namespace {

using namespace thumbnail_io;

/// Part of every fingerprint: raising it retires all stored thumbnails.
constexpr std::uint32_t thumbnail_format_version = 11;
constexpr float webp_quality = 80.0f;
constexpr std::string_view file_suffix = ".webp";

// Takes the first eight bytes of the digest in a fixed byte order, so the result does not depend
// on the machine's own.
std::uint64_t sha256_prefix_u64(ByteSpan bytes) { return load_le<std::uint64_t>(sha256(bytes).data()); }

// A folder that cannot be listed counts as empty.
std::vector<std::string> names_in(const std::string& folder) {
    return list_directory(folder).value_or(std::vector<std::string>());
}

/// The file of the wanted name, or else one of another size. Pictures of the model as it once was are deleted.
std::optional<std::string> find_current_file(const std::string& folder, const CachedThumbnailName& wanted) {
    auto exact = cached_thumbnail_path(folder, wanted);
    // An exact match ends the search without listing the folder, so outdated files may stay until
    // a later lookup or store lists them.
    if (is_regular_file(exact)) return exact;

    std::optional<std::string> other_size;
    for (const auto& file : list_cached_thumbnails(folder, wanted.key)) {
        if (file.fingerprint != wanted.fingerprint) {
            remove_file(file.path);
        } else if (!other_size) {
            other_size = file.path;
        }
    }
    return other_size;
}

// A hit may be of another size than asked for; the image's own height tells the receiver.
ThumbnailIoResult look_up(const std::string& folder, const Lookup& lookup) {
    const auto fingerprint = thumbnail_fingerprint(lookup.path);
    if (!fingerprint) return Missing{lookup.path, lookup.generation};

    if (const auto file = find_current_file(folder, {thumbnail_cache_key(lookup.path), *fingerprint, lookup.size})) {
        auto image = read_file(*file).and_then(decode_webp_rgba);
        if (image) return Hit{lookup.path, lookup.generation, *fingerprint, std::move(*image)};
        // A file that cannot be read or decoded would fail again at each lookup. Deleting it and
        // answering with a miss lets a new render take its place.
        remove_file(*file);
    }
    return Miss{lookup.path, lookup.generation, *fingerprint};
}

Result<> write_thumbnail(const std::string& folder, const Store& store) {
    TRY(prepare_cache_directory(folder));
    const auto path = cached_thumbnail_path(folder, {store.key, store.fingerprint, store.image.height});
    const auto encoded = TRY(encode_webp(store.image, webp_quality));
    // Writing under another name and then renaming keeps a half-written file from ever bearing the
    // final name. Listings skip the ".part" file, as it lacks the suffix.
    TRY(write_file(path + ".part", encoded));
    TRY(rename_file(path + ".part", path));
    // Older pictures go only once the new one is in place, so a failed write leaves them as they
    // were.
    for (const auto& file : list_cached_thumbnails(folder, store.key)) {
        if (file.path != path) remove_file(file.path);
    }
    return {};
}

void serve(const std::string& folder, const Store& store) {
    const auto written = write_thumbnail(folder, store);
    if (!written) log_warn("Failed to write thumbnail cache: {}", written.error().message);
}

void serve(const std::string& folder, const DeleteKey& request) {
    for (const auto& file : list_cached_thumbnails(folder, request.key)) remove_file(file.path);
}

// The fingerprint does not depend on the path, so a model file moved with its size and time
// unchanged still matches under the new key.
void serve(const std::string& folder, const RenameKey& request) {
    for (const auto& file : list_cached_thumbnails(folder, request.old_key)) {
        rename_file(file.path, cached_thumbnail_path(folder, {request.new_key, file.fingerprint, file.size}));
    }
}

// Names that do not parse are deleted too, leftover ".part" files among them, so the folder must
// hold nothing but thumbnails. Names that are not valid UTF-8 are left alone.
void serve(const std::string& folder, const Prune& prune) {
    for (const auto& name : names_in(folder)) {
        const auto parsed = parse_thumbnail_file_name(name);
        if (is_valid_utf8(name) && !(parsed && prune.keep.contains(parsed->key))) remove_file(join_path(folder, name));
    }
}

}  // namespace

std::uint64_t thumbnail_cache_key(std::string_view model_path) { return sha256_prefix_u64(as_bytes(model_path)); }

std::optional<std::uint64_t> thumbnail_fingerprint(const std::string& model_path) {
    const auto status = file_status(model_path);
    if (!status) return std::nullopt;

    // Times before the clock's epoch are negative and all count as 0 in the record.
    const auto modified = std::chrono::nanoseconds(status->modified.time_since_epoch()).count();
    // The record is 28 bytes: the size, the time in 128 bits, and the version in 32.
    const std::uint64_t record[] = {status->size, modified < 0 ? 0 : static_cast<std::uint64_t>(modified), 0,
                                    thumbnail_format_version};
    // The four words take 32 bytes. On a little-endian machine the cut drops only the upper half
    // of the last word, which is zero, and keeps the version. Any change to this layout changes
    // every fingerprint and so retires the stored files.
    return sha256_prefix_u64(bytes_of(record).first(28));
}

std::string cached_thumbnail_path(std::string_view folder, const CachedThumbnailName& name) {
    // Key 0x1a, fingerprint 0x2b and size 80 give "000000000000001a_000000000000002b_80.webp".
    // `parse_thumbnail_file_name` must be kept in step with this form.
    return join_path(folder, fmt::format("{:016x}_{:016x}_{}{}", name.key, name.fingerprint, name.size, file_suffix));
}

std::optional<CachedThumbnailName> parse_thumbnail_file_name(std::string_view file_name) {
    if (!file_name.ends_with(file_suffix)) return std::nullopt;
    file_name.remove_suffix(file_suffix.size());
    const auto parts = split(file_name, '_');
    if (parts.size() != 3) return std::nullopt;

    const auto key = parse_int<std::uint64_t>(parts[0], 16);
    const auto fingerprint = parse_int<std::uint64_t>(parts[1], 16);
    const auto size = parse_int<std::uint32_t>(parts[2]);
    if (!key || !fingerprint || !size) return std::nullopt;
    return CachedThumbnailName{*key, *fingerprint, *size};
}

std::vector<CachedThumbnailFile> list_cached_thumbnails(const std::string& folder, std::uint64_t key) {
    // The fixed width and the underscore make the prefix fit one key only.
    const auto prefix = fmt::format("{:016x}_", key);
    std::vector<CachedThumbnailFile> files;
    for (const auto& name : names_in(folder)) {
        if (!name.starts_with(prefix)) continue;
        if (const auto parsed = parse_thumbnail_file_name(name)) files.push_back({*parsed, join_path(folder, name)});
    }
    return files;
}

std::string thumbnail_cache_folder() {
    const auto home = home_directory();
    return cache_directory("thumbnails", home ? home : account_home_directory());
}

std::optional<ThumbnailCacheIo> start_thumbnail_cache_io(std::string folder) {
    auto requests = make_channel<ThumbnailIoRequest>();
    auto results = make_channel<ThumbnailIoResult>();
    // The thread outlives this call, so the body owns its ends of the channels and a copy of the
    // folder's name.
    auto body = [folder, receiver = std::move(requests.receiver), sender = std::move(results.sender)]() mutable {
        run_thumbnail_cache_io(folder, receiver, sender);
    };
    // The folder is prepared first, and if that fails no thread is started. The caller then gets
    // nothing and has to do without a cache.
    const auto started =
        prepare_cache_directory(folder).and_then([&] { return spawn_thread("thumb-io", std::move(body)); });
    if (!started) {
        log_warn("Thumbnail I/O thread failed to start: {}", started.error().message);
        return std::nullopt;
    }
    return ThumbnailCacheIo{std::move(folder), std::move(requests.sender), std::move(results.receiver)};
}

void run_thumbnail_cache_io(const std::string& folder, Receiver<ThumbnailIoRequest>& requests,
                            const Sender<ThumbnailIoResult>& results) {
    // Requests take effect in the order received, which a rename followed by a lookup or a prune
    // relies on. The loop ends when `receive` yields nothing.
    while (const auto request = requests.receive()) {
        // The exact overload wins for a lookup; each other kind of request needs a `serve` of its
        // own.
        std::visit(Overloaded{[&](const Lookup& lookup) { results.send(look_up(folder, lookup)); },
                              [&](const auto& unanswered) { serve(folder, unanswered); }},
                   *request);
    }
}

}  // namespace kestrune
