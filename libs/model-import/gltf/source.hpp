#pragma once

#include <memory>

#include "base/bytes.hpp"
#include "image/image.hpp"
#include "model-import/gltf/document.hpp"

namespace kestrune {

/// A glTF file with everything that it names, in memory.
struct GltfSource {
    gltf::Document document;
    /// One for each of the document's buffers, at least as long as it declares.
    std::vector<ByteSpan> buffers;
    /// One for each of the document's images; null where it could not be read or decoded.
    std::vector<std::shared_ptr<const Image>> images;
    /// The JSON chunk of a GLB container, as the file holds it. Absent for a text file.
    std::optional<std::string_view> json_chunk;
    /// What `buffers` and `json_chunk` point into.
    std::vector<std::shared_ptr<const Bytes>> storage;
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
std::shared_ptr<const Image> texture_image(const GltfSource& source, Link texture);

}  // namespace gltf
}  // namespace kestrune
