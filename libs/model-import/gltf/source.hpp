#pragma once

#include <memory>

#include "base/bytes.hpp"
#include "image/image.hpp"
#include "model-import/gltf/document.hpp"
#include "model-import/texture_file.hpp"

namespace kestrune {

struct StoredFile {
    std::string path;
    FileStatus status;
};

/// A glTF file with everything that it names, in memory.
struct GltfSource {
    gltf::Document document;
    /// One for each of the document's buffers, at least as long as it declares.
    std::vector<ByteSpan> buffers;
    /// One for each of the document's images, known by its header; null where that could not be read.
    std::vector<SharedEncodedImage> images;
    /// The JSON chunk of a GLB container, as the file holds it. Absent for a text file.
    std::optional<std::string_view> json_chunk;
    /// What `buffers` and `json_chunk` point into.
    std::vector<std::shared_ptr<const Bytes>> storage;
    /// For each block of `storage`, the file that it holds whole; absent for one that no file holds as it is, such as
    /// a data URI's.
    std::vector<std::optional<StoredFile>> storage_files;
};

namespace gltf {

/// A file whose document has been parsed, before anything that the document names is loaded.
struct UnloadedSource {
    GltfSource source;
    std::optional<ByteSpan> binary_chunk;
};

/// Reads text or a GLB container, whatever the extension.
Result<UnloadedSource> read_document(const std::string& path);

/// Loads the buffers and images that the document names. A buffer that cannot be loaded fails; an image does not.
Result<GltfSource> load_contents(UnloadedSource file, const std::string& path);

/// The bytes that its buffers hold, each counted once.
std::uint64_t stored_size(const GltfSource& source);

/// Nothing when the view is absent or does not lie inside its buffer.
std::optional<ByteSpan> view_bytes(const GltfSource& source, Link view);

/// Null when the texture is absent or has no usable image.
SharedEncodedImage texture_image(const GltfSource& source, Link texture);

}  // namespace gltf
}  // namespace kestrune
