#include "bridge/draco_wrapper.hpp"

#include <draco/compression/decode.h>
#include <draco/compression/point_cloud/point_cloud_decoder.h>
#include <draco/core/varint_decoding.h>
#include <draco/metadata/metadata_decoder.h>

#include <algorithm>
#include <exception>
#include <limits>
#include <memory>
#include <optional>

struct draco_mesh {
    std::unique_ptr<draco::Mesh> decoded;
};

namespace {

/// Draco counts the components of a value in a signed byte.
constexpr std::uint32_t max_components = std::numeric_limits<std::int8_t>::max();

// The decoder fills tables for all that a stream announces before it reads any of it. Real meshes take a byte or more
// to a face; only flat grids come anywhere near these.
constexpr std::uint64_t free_elements = 1 << 20;
constexpr std::uint64_t elements_per_byte = 64;

/// The larger of the numbers of faces and of points that a stream announces.
std::optional<std::uint32_t> announced_size(draco::DecoderBuffer stream) {
    draco::DracoHeader header;
    if (!draco::PointCloudDecoder::DecodeHeader(&stream, &header).ok()) return std::nullopt;
    if (header.encoder_type != draco::TRIANGULAR_MESH) return std::nullopt;
    draco::GeometryMetadata metadata;
    if ((header.flags & METADATA_FLAG_MASK) && !draco::MetadataDecoder().DecodeGeometryMetadata(&stream, &metadata))
        return std::nullopt;

    const auto is_before = [&](int major, int minor) {
        return std::pair<int, int>(header.version_major, header.version_minor) < std::pair(major, minor);
    };
    const bool is_edgebreaker = header.encoder_method == draco::MESH_EDGEBREAKER_ENCODING;
    const bool has_plain_counts = is_edgebreaker ? is_before(2, 0) : is_before(2, 2);
    if (is_edgebreaker) stream.Advance(1);  // the kind of traversal

    std::uint32_t largest = 0;
    // Older edgebreaker streams begin with a third count, that of the vertices which splits add.
    for (int left = is_edgebreaker && is_before(2, 2) ? 3 : 2; left > 0; --left) {
        std::uint32_t count = 0;
        if (!(has_plain_counts ? stream.Decode(&count) : draco::DecodeVarint(&count, &stream))) return std::nullopt;
        largest = std::max(largest, count);
    }
    return largest;
}

std::unique_ptr<draco::Mesh> decode_triangle_mesh(const void* data, std::size_t size) {
    draco::DecoderBuffer buffer;
    buffer.Init(static_cast<const char*>(data), size);
    const auto announced = announced_size(buffer);
    if (!announced || *announced > free_elements + elements_per_byte * size) return nullptr;
    auto mesh = draco::Decoder().DecodeMeshFromBuffer(&buffer);
    return mesh.ok() ? std::move(mesh).value() : nullptr;
}

bool convert_point(const draco::PointAttribute& attribute, std::uint32_t point, std::uint32_t components, float* out) {
    // A damaged stream can leave an attribute with fewer values than points, which Draco does not check.
    if (!attribute.is_mapping_identity() && point >= attribute.indices_map_size()) return false;
    const draco::AttributeValueIndex value = attribute.mapped_index(draco::PointIndex(point));
    return value.value() < attribute.size() &&
           attribute.ConvertValue(value, static_cast<std::int8_t>(std::min(components, max_components)), out);
}

}  // namespace

draco_mesh* draco_decode_mesh(const void* data, std::size_t size) {
    if (data == nullptr || size == 0) return nullptr;
    try {
        auto decoded = decode_triangle_mesh(data, size);
        return decoded ? new draco_mesh{std::move(decoded)} : nullptr;
    } catch (const std::exception&) {
        // The decoder sizes its lists by counts in the stream, so damaged data can exhaust memory.
        return nullptr;
    }
}

void draco_mesh_free(draco_mesh* mesh) { delete mesh; }

std::uint32_t draco_mesh_num_points(const draco_mesh* mesh) { return mesh ? mesh->decoded->num_points() : 0; }

std::uint32_t draco_mesh_num_faces(const draco_mesh* mesh) { return mesh ? mesh->decoded->num_faces() : 0; }

int draco_mesh_copy_attribute_f32(const draco_mesh* mesh, std::int32_t unique_id, std::uint32_t components, float* out,
                                  std::size_t out_length) {
    if (mesh == nullptr || components == 0 || out == nullptr) return 0;
    const auto* attribute = mesh->decoded->GetAttributeByUniqueId(static_cast<std::uint32_t>(unique_id));
    const std::uint32_t points = draco_mesh_num_points(mesh);
    if (attribute == nullptr || out_length / components < points) return 0;

    std::fill_n(out, std::size_t{points} * components, 0.0f);
    for (std::uint32_t point = 0; point < points; ++point, out += components) {
        if (!convert_point(*attribute, point, components, out)) std::fill_n(out, components, 0.0f);
    }
    return 1;
}

std::size_t draco_mesh_copy_indices(const draco_mesh* mesh, std::uint32_t* out, std::size_t out_length) {
    const std::uint32_t faces = draco_mesh_num_faces(mesh);
    if (out == nullptr || out_length / 3 < faces) return 0;
    for (std::uint32_t face = 0; face < faces; ++face) {
        for (const auto& corner : mesh->decoded->face(draco::FaceIndex(face))) *out++ = corner.value();
    }
    return std::size_t{faces} * 3;
}
