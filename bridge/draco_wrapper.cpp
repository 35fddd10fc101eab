#include "bridge/draco_wrapper.hpp"

#include <draco/compression/point_cloud/point_cloud_decoder.h>
#include <draco/core/varint_decoding.h>
#include <draco/metadata/metadata_decoder.h>

#include <algorithm>
#include <exception>
#include <mutex>
#include <optional>

#include "bridge/draco_process.hpp"

struct draco_mesh {
    kestrune::bridge::DecodedMesh decoded;
};

struct draco_decoder {
    std::mutex turn;
    kestrune::bridge::DecoderProcess process;
};

namespace {

using std::chrono::milliseconds;

// The decoder fills tables for all that a stream announces before it reads any of it. Real meshes take a byte or more
// to a face; only flat grids come anywhere near these.
constexpr std::uint64_t free_elements = 1 << 20;
constexpr std::uint64_t elements_per_byte = 64;

// Real streams decode ten times faster than this, even under a sanitiser. The least is what starting the child costs.
constexpr milliseconds least_time(20);
constexpr std::size_t bytes_per_ms = 1024;
constexpr std::uint32_t default_extra_ms = 1000;
// The decoder's tables take about a hundred bytes to a face, and a dense stream holds ten faces to a byte. A small
// stream stays under 512 MiB.
constexpr std::uint64_t free_memory = 448 << 20;
constexpr std::uint64_t memory_per_byte = 1024;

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

draco_status status_of(kestrune::bridge::DecodeFailure failure) {
    using kestrune::bridge::DecodeFailure;
    switch (failure) {
        case DecodeFailure::None: return DRACO_DECODED;
        case DecodeFailure::TimedOut: return DRACO_TIMED_OUT;
        case DecodeFailure::OverMemory: return DRACO_OVER_MEMORY;
        case DecodeFailure::NotStarted: return DRACO_NOT_STARTED;
        case DecodeFailure::Malformed: break;
    }
    return DRACO_MALFORMED;
}

draco_mesh* decode_triangle_mesh(draco_decoder& decoder, const void* data, std::size_t size, std::uint32_t extra_ms,
                                 std::uint32_t* used_extra_ms, draco_status& status) {
    draco::DecoderBuffer buffer;
    buffer.Init(static_cast<const char*>(data), size);
    const auto announced = announced_size(buffer);
    if (!announced || *announced > free_elements + elements_per_byte * size) return nullptr;

    const auto own_time = least_time + milliseconds(size / bytes_per_ms);
    const kestrune::bridge::DecodeLimits limits{.processor_time = own_time + milliseconds(extra_ms),
                                                .memory_bytes = free_memory + memory_per_byte * size};
    const std::lock_guard turn(decoder.turn);
    auto [mesh, spent, failure] = decoder.process.decode({static_cast<const char*>(data), size}, limits);
    status = status_of(failure);
    if (used_extra_ms)
        *used_extra_ms = static_cast<std::uint32_t>(std::clamp(spent - own_time, {}, milliseconds(extra_ms)).count());
    return mesh ? new draco_mesh{std::move(*mesh)} : nullptr;
}

const kestrune::bridge::DecodedAttribute* find_attribute(const draco_mesh& mesh, std::int32_t unique_id) {
    const auto& attributes = mesh.decoded.attributes;
    const auto found = std::find_if(attributes.begin(), attributes.end(),
                                    [&](const auto& attribute) { return attribute.unique_id == unique_id; });
    return found == attributes.end() ? nullptr : &*found;
}

}  // namespace

draco_mesh* draco_decode_mesh(const void* data, std::size_t size) {
    return draco_decode_mesh_within(data, size, default_extra_ms, nullptr);
}

draco_mesh* draco_decode_mesh_within(const void* data, std::size_t size, std::uint32_t extra_ms,
                                     std::uint32_t* used_extra_ms) {
    const std::unique_ptr<draco_decoder, decltype(&draco_decoder_free)> decoder(draco_decoder_new(),
                                                                                draco_decoder_free);
    return draco_decoder_decode(decoder.get(), data, size, extra_ms, used_extra_ms, nullptr);
}

draco_decoder* draco_decoder_new() { return new (std::nothrow) draco_decoder; }

void draco_decoder_free(draco_decoder* decoder) { delete decoder; }

draco_mesh* draco_decoder_decode(draco_decoder* decoder, const void* data, std::size_t size, std::uint32_t extra_ms,
                                 std::uint32_t* used_extra_ms, int* status) {
    if (used_extra_ms) *used_extra_ms = 0;
    draco_status outcome = DRACO_MALFORMED;
    draco_mesh* mesh = nullptr;
    if (decoder != nullptr && data != nullptr && size != 0) {
        try {
            mesh = decode_triangle_mesh(*decoder, data, size, extra_ms, used_extra_ms, outcome);
        } catch (const std::exception&) {
            // The decoded lists are as long as the stream says, so damaged data can exhaust memory.
            outcome = DRACO_OVER_MEMORY;
        }
    }
    if (status) *status = outcome;
    return mesh;
}

void draco_mesh_free(draco_mesh* mesh) { delete mesh; }

std::uint32_t draco_mesh_num_points(const draco_mesh* mesh) { return mesh ? mesh->decoded.points : 0; }

std::uint32_t draco_mesh_num_faces(const draco_mesh* mesh) {
    return mesh ? static_cast<std::uint32_t>(mesh->decoded.indices.size() / 3) : 0;
}

int draco_mesh_copy_attribute_f32(const draco_mesh* mesh, std::int32_t unique_id, std::uint32_t components, float* out,
                                  std::size_t out_length) {
    if (mesh == nullptr || components == 0 || out == nullptr) return 0;
    const auto* attribute = find_attribute(*mesh, unique_id);
    const std::uint32_t points = draco_mesh_num_points(mesh);
    if (attribute == nullptr || out_length / components < points) return 0;

    const std::uint32_t kept = std::min(components, attribute->components);
    for (std::uint32_t point = 0; point < points; ++point, out += components) {
        const float* value = attribute->values.data() + std::size_t{point} * attribute->components;
        std::fill(std::copy_n(value, kept, out), out + components, 0.0f);
    }
    return 1;
}

std::size_t draco_mesh_copy_indices(const draco_mesh* mesh, std::uint32_t* out, std::size_t out_length) {
    if (mesh == nullptr || out == nullptr || out_length < mesh->decoded.indices.size()) return 0;
    std::copy(mesh->decoded.indices.begin(), mesh->decoded.indices.end(), out);
    return mesh->decoded.indices.size();
}
