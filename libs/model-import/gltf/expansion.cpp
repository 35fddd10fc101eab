/*
 * Weighs how much the lists read from a glTF file could hold against how much the file stores, and
 * fails when the first is out of proportion. The budget comes from the stored size, while the load
 * is added up use by use, so data named twice counts twice. Only the document and the sizes of the
 * loaded buffers are consulted, so the buffers must be loaded first.
 */
#include "model-import/gltf/expansion.hpp"

#include <algorithm>

#include "model-import/gltf/accessor.hpp"

namespace kestrune::gltf {
namespace {

constexpr std::uint64_t free_elements = 1 << 26;
constexpr std::uint64_t elements_per_byte = 4;
constexpr std::uint64_t elements_per_matrix = 4;

std::uint64_t uri_size(const ImageSource& image) { return image.uri ? image.uri->size() : 0; }

/// No read of the accessor gives more.
std::uint64_t most_elements(const GltfSource& source, Link link) {
    if (!link) return 0;
    const auto& accessor = source.document.accessors[*link];
    // Without a view, elements can come only from sparse values, and no buffer bounds the claimed
    // count, so a fixed cap does.
    if (!accessor.view) return accessor.sparse ? std::min(accessor.count, max_elements_without_view) : 0;
    const auto buffer = source.document.views[*accessor.view].buffer;
    // An element takes at least one byte: a claimed count of 4,000,000,000 over a 300-byte buffer
    // weighs 300.
    return buffer ? std::min<std::uint64_t>(accessor.count, source.buffers[*buffer].size()) : 0;
}

std::uint64_t most_elements(const GltfSource& source, const Primitive& primitive) {
    const auto& [position, normal, tangent, color, joints, weights, texcoords] = primitive.attributes;
    std::uint64_t elements = 0;
    for (const auto link : {primitive.indices, position, normal, tangent, color, joints, weights})
        elements += most_elements(source, link);
    for (const auto set : texcoords) elements += most_elements(source, set);
    return elements;
}

std::uint64_t expanded_size(const GltfSource& source) {
    const auto& document = source.document;
    std::uint64_t elements = 0;
    for (const auto& mesh : document.meshes) {
        for (const auto& primitive : mesh.primitives) elements += most_elements(source, primitive);
    }
    for (const auto& skin : document.skins)
        elements += elements_per_matrix * most_elements(source, skin.inverse_bind_matrices);
    for (const auto& animation : document.animations) {
        for (const auto& channel : animation.channels)
            elements += most_elements(source, channel.input) + most_elements(source, channel.output);
    }
    for (const auto& texture : document.textures) {
        if (texture.source && *texture.source < document.images.size())
            elements += uri_size(document.images[*texture.source]);
    }
    return elements;
}

}  // namespace

Result<> check_expansion(const GltfSource& source) {
    auto bytes = stored_size(source);
    for (const auto& image : source.document.images) bytes += uri_size(image);
    // With 1 MiB stored, the limit is 67,108,864 + 4 * 1,048,576 = 71,303,168 elements.
    if (expanded_size(source) > free_elements + elements_per_byte * bytes)
        return fail("the file repeats its data too often");
    return {};
}

}  // namespace kestrune::gltf
