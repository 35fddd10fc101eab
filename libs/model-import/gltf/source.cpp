/*
 * Loads a glTF file in two steps: `read_document` parses the JSON, and `load_contents` then
 * fetches the buffers and looks at the images. Bytes that must last go through `keep` into
 * `source.storage`, and the spans in `buffers` and `json_chunk` point into those blocks. Buffers
 * come before images, because an image can lie in a buffer view. A bad buffer ends the load with
 * an error, while a bad image becomes a null entry.
 */
#include "model-import/gltf/source.hpp"

#include <algorithm>
#include <map>

#include "base/byte_reader.hpp"
#include "base/encoding.hpp"
#include "base/file.hpp"
#include "base/parallel.hpp"
#include "base/path.hpp"
#include "base/text.hpp"
#include "model-import/texture_file.hpp"

namespace kestrune::gltf {
namespace {

constexpr std::string_view glb_magic = "glTF";
constexpr std::string_view data_scheme = "data:";

// Both spans point into the file's bytes and are valid only as long as those are.
struct Chunks {
    std::optional<ByteSpan> json;
    std::optional<ByteSpan> binary;
};

// Expects a file that starts with the magic, which the caller has tested and this function only
// skips.
Result<Chunks> read_glb_chunks(ByteSpan file) {
    constexpr std::size_t chunk_header_size = 8;

    ByteReader header(file, "GLB file is too small");
    TRY(header.skip(glb_magic.size()));
    if (TRY(header.u32()) != 2) return fail("unsupported version");
    const auto length = TRY(header.u32());
    if (length > file.size()) return fail("GLB length exceeds file size");

    // The second reader ends at the declared length, so anything after it in the file is ignored.
    // It goes on where the header stopped, at byte 12.
    ByteReader in(file.first(length), "GLB chunk exceeds file size");
    TRY(in.seek(header.position()));
    Chunks chunks;
    // Fewer than 8 bytes cannot hold another chunk header and are left unread. The loop also ends
    // once both chunks are found.
    while (in.remaining() >= chunk_header_size && !(chunks.json && chunks.binary)) {
        const auto size = TRY(in.u32());
        const auto type = as_text(TRY(in.bytes(4)));
        const auto data = TRY(in.bytes(size));
        // The first chunk of a type wins. Chunks of other types are passed over, since their data
        // has already been consumed.
        if (type == "JSON" && !chunks.json) chunks.json = data;
        // The fourth byte of this type is a NUL, so only the three letters are compared.
        if (type.starts_with("BIN") && !chunks.binary) chunks.binary = data;
    }
    if (!chunks.json) return fail("GLB JSON chunk not found");
    return chunks;
}

Result<Bytes> read_data_uri(std::string_view uri) {
    constexpr std::string_view marker = ";base64,";

    const auto start = uri.find(marker);
    // The media type before the marker is not looked at. A URI without the marker gets the same
    // error as one whose base64 is bad.
    auto bytes = start == uri.npos ? std::nullopt : decode_base64(uri.substr(start + marker.size()));
    if (!bytes) return fail("invalid base64 in a data URI");
    return *std::move(bytes);
}

Result<std::string> path_of_uri(std::string_view uri, std::string_view folder) {
    if (uri.starts_with("file:")) {
        uri.remove_prefix(uri.starts_with("file://") ? 7 : 5);
    } else if (uri.find(':') < uri.find('/')) {
        return fail("unsupported URI scheme");
    }
    // Decoding comes after the scheme test, so an escaped colon, as in `a%3Ab.bin`, is not taken
    // for a scheme.
    return join_path(folder, percent_decode(uri));
}

// Adds a block and returns a span over it. The span stays valid when `storage` grows, because the
// bytes lie behind a shared pointer. `storage_files` is first brought to the same length, so that
// equal indices mean the same block.
ByteSpan keep(GltfSource& source, Bytes bytes, std::optional<StoredFile> file = {}) {
    source.storage_files.resize(source.storage.size());
    source.storage_files.push_back(std::move(file));
    return *source.storage.emplace_back(std::make_shared<const Bytes>(std::move(bytes)));
}

/// The status is taken before the file is read: one that changes while it is read is found changed when read again.
Result<std::pair<Bytes, std::optional<StoredFile>>> read_stored_file(const std::string& path) {
    const auto status = file_status(path);
    auto bytes = TRY(read_file(path));
    std::optional<StoredFile> file;
    // If the status could not be taken, the block is kept without a file and image bytes in it are
    // copied by `where_stored`.
    if (status) file = StoredFile{canonical_path(path).value_or(path), *status};
    return std::pair(std::move(bytes), std::move(file));
}

/// By canonical path, so that no spelling has a file read a second time.
using LoadedFiles = std::map<std::string, ByteSpan>;

Result<ByteSpan> load_buffer(GltfSource& source, std::string_view uri, std::string_view folder, LoadedFiles& loaded) {
    if (uri.starts_with(data_scheme)) return keep(source, TRY(read_data_uri(uri)));
    const auto path = TRY(path_of_uri(uri, folder));
    const auto [entry, is_new] = loaded.try_emplace(canonical_path(path).value_or(path));
    // `a.bin` and `./a.bin` lead to one entry and share its block. A new entry holds an empty span
    // until the last line fills it; if reading fails in between, the whole load fails and the map
    // goes with it.
    if (!is_new) return entry->second;

    auto read = read_stored_file(path);
    // Without the name, a missing buffer would read as if the model itself were missing.
    if (!read) read.error().message = fmt::format("{}: {}", uri, read.error().message);
    auto [bytes, file] = TRY(std::move(read));
    return entry->second = keep(source, std::move(bytes), std::move(file));
}

Result<> load_buffers(GltfSource& source, std::string_view folder, std::optional<ByteSpan> binary_chunk) {
    LoadedFiles loaded;
    for (const auto& buffer : source.document.buffers) {
        if (!buffer.uri && !binary_chunk) return fail("missing binary portion of binary glTF");
        // The exchange hands out the binary chunk once: a second buffer without a URI finds it
        // gone and fails above.
        const auto data = buffer.uri ? TRY(load_buffer(source, *buffer.uri, folder, loaded))
                                     : *std::exchange(binary_chunk, std::nullopt);
        // More data than declared is accepted and kept whole. In the message, `buffers.size()` is
        // the index of the buffer at hand.
        if (data.size() < buffer.length) {
            return fail("buffer {}: expected {} bytes but received {} bytes", source.buffers.size(), buffer.length,
                        data.size());
        }
        source.buffers.push_back(data);
    }
    return {};
}

/// In the file that holds the block of storage that they lie in, else a copy: the storage goes once the model is
/// loaded.
EncodedBytes where_stored(const GltfSource& source, ByteSpan bytes) {
    // `std::less` orders pointers into different blocks consistently, which the built-in operator
    // does not promise.
    const std::less<> before;
    for (std::size_t i = 0; i < source.storage.size(); ++i) {
        const ByteSpan block = *source.storage[i];
        const auto* end = bytes.data() + bytes.size();
        // Skips blocks that do not contain the whole range. For a block of 500 bytes at address
        // 1000, bytes from 1100 to 1200 pass and give offset 100 below.
        if (before(bytes.data(), block.data()) || before(block.data() + block.size(), end)) continue;
        // The right block is found but no file holds it, so searching on is pointless and the
        // bytes are copied.
        if (i >= source.storage_files.size() || !source.storage_files[i]) break;
        const auto& [path, status] = *source.storage_files[i];
        // For a GLB the block is the whole container, so the offset counts from the start of the
        // file, not of the chunk.
        return EncodedBytes::in_file(path, status, static_cast<std::uint64_t>(bytes.data() - block.data()),
                                     bytes.size());
    }
    return EncodedBytes::kept(std::make_shared<const Bytes>(bytes.begin(), bytes.end()));
}

SharedEncodedImage look_at_image(const GltfSource& source, const ImageSource& image, std::string_view folder,
                                 TextureReader& reader) {
    // A view is tried first. If its bytes cannot be had, the URI is still tried when there is one.
    if (const auto bytes = view_bytes(source, image.view))
        return reader.look_at_part(*bytes, where_stored(source, *bytes));
    if (!image.uri) return nullptr;
    if (image.uri->starts_with(data_scheme)) {
        auto bytes = read_data_uri(*image.uri);
        return bytes ? reader.look_at(std::make_shared<const Bytes>(*std::move(bytes))) : nullptr;
    }
    // Some exporters write a file's name as it is, without escapes.
    if (auto found = reader.look_at_file(side_file_path(folder, *image.uri))) return found;
    // Reached only when no usable image has the literal name: `wood%20a.png` is now looked for as
    // `wood a.png`.
    const auto path = path_of_uri(*image.uri, folder);
    return path ? reader.look_at_file(*path) : nullptr;
}

/// Entries that name the same data share one image. Only headers are read here: the pixels are decoded where they are
/// needed.
void look_at_gltf_images(GltfSource& source, std::string_view folder) {
    const auto& images = source.document.images;
    // The keys view strings of the document, which must not change while this map is in use.
    std::map<std::pair<Link, std::optional<std::string_view>>, std::size_t> first_with_data;
    std::vector<std::size_t> original;
    original.reserve(images.size());
    for (const auto& image : images) {
        // Maps each image to the first with the same view and URI: for A, B, A the list is 0, 1,
        // 0. `try_emplace` leaves an existing entry as it is, and the size is read before the
        // push.
        original.push_back(first_with_data.try_emplace({image.view, image.uri}, original.size()).first->second);
    }

    TextureReader reader;
    reader.add_source(stored_size(source));
    std::vector<SharedEncodedImage> found(images.size());
    parallel_tasks(images.size(), [&](std::size_t i) {
        // Only first occurrences are looked at, and each task writes its own slot of `found`.
        if (original[i] == i) found[i] = look_at_image(source, images[i], folder, reader);
    });
    // Duplicates take the pointer of their original here, after the tasks, so `images` matches the
    // document's list index for index.
    for (std::size_t i = 0; i < images.size(); ++i) source.images.push_back(found[original[i]]);
}

}  // namespace

Result<UnloadedSource> read_document(const std::string& path) {
    UnloadedSource file;
    auto& source = file.source;
    auto [bytes, stored] = TRY(read_stored_file(path));
    // For a text file this points at the local `bytes`, which are dropped on return; `json_chunk`
    // therefore stays unset.
    Chunks chunks{.json = bytes};
    if (as_text(bytes).starts_with(glb_magic)) {
        // The bytes move into storage before the chunks are cut, so that the JSON and binary spans
        // outlive this function.
        chunks = TRY(read_glb_chunks(keep(source, std::move(bytes), std::move(stored))));
        source.json_chunk = as_text(*chunks.json);
    }
    source.document = TRY(parse_document(as_text(*chunks.json)));
    file.binary_chunk = chunks.binary;
    return file;
}

Result<GltfSource> load_contents(UnloadedSource file, const std::string& path) {
    auto& source = file.source;
    TRY(load_buffers(source, parent_path(path), file.binary_chunk));
    look_at_gltf_images(source, parent_path(path));
    return std::move(source);
}

std::uint64_t stored_size(const GltfSource& source) {
    std::uint64_t size = 0;
    for (const auto& block : source.storage) size += block->size();
    return size;
}

std::optional<ByteSpan> view_bytes(const GltfSource& source, Link view) {
    if (!view) return std::nullopt;
    const auto& range = source.document.views[*view];
    if (!range.buffer) return std::nullopt;
    const auto data = source.buffers[*range.buffer];
    // Compares without adding offset and length, whose sum could overflow: in 100 bytes, offset 90
    // leaves 10, so length 20 is refused.
    if (range.offset > data.size() || range.length > data.size() - range.offset) return std::nullopt;
    return data.subspan(range.offset, range.length);
}

SharedEncodedImage texture_image(const GltfSource& source, Link texture) {
    const auto image = texture ? texture_image_index(source.document.textures[*texture]) : std::nullopt;
    // Before `load_contents` has run `images` is empty, and the bounds test makes the result null.
    return image && *image < source.images.size() ? source.images[*image] : nullptr;
}

}  // namespace kestrune::gltf
