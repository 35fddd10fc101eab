/*
 * Screens a stream by the counts it announces, hands it to the decoding process with limits
 * derived from its length, and books the time it took. One lock is held through the whole decode,
 * so streams take turns and the counters change together. Failed streams use up a count of their
 * own, and once that is gone the rest are turned away unread. The two time queries take the same
 * lock, so they wait for a running decode.
 */
#include "bridge/draco_budget.hpp"

#include <draco/compression/point_cloud/point_cloud_decoder.h>
#include <draco/core/varint_decoding.h>
#include <draco/metadata/metadata_decoder.h>

#include <algorithm>
#include <exception>

#include "bridge/draco_mesh.hpp"

namespace kestrune::bridge {
namespace {

using std::chrono::milliseconds;

/// The larger of the numbers of faces and of points that a stream announces; nothing when it is not a triangle mesh.
std::optional<std::uint32_t> announced_size(std::span<const char> bytes) {
    draco::DecoderBuffer stream;
    stream.Init(bytes.data(), bytes.size());
    draco::DracoHeader header;
    if (!draco::PointCloudDecoder::DecodeHeader(&stream, &header).ok()) return std::nullopt;
    if (header.encoder_type != draco::TRIANGULAR_MESH) return std::nullopt;
    draco::GeometryMetadata metadata;
    // The counts come after the metadata, so it has to be decoded just to get past it.
    if ((header.flags & METADATA_FLAG_MASK) && !draco::MetadataDecoder().DecodeGeometryMetadata(&stream, &metadata))
        return std::nullopt;

    const auto is_before = [&](int major, int minor) {
        return std::pair<int, int>(header.version_major, header.version_minor) < std::pair(major, minor);
    };
    const bool is_edgebreaker = header.encoder_method == draco::MESH_EDGEBREAKER_ENCODING;
    // Older streams hold their counts as plain 32-bit numbers, later ones as varints. The change
    // falls at 2.0 for edgebreaker and at 2.2 for the other method, so a 2.1 stream is read either
    // way depending on its method.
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

draco_status status_of(DecodeFailure failure) {
    switch (failure) {
        case DecodeFailure::None: return DRACO_DECODED;
        case DecodeFailure::TimedOut: return DRACO_TIMED_OUT;
        case DecodeFailure::OverMemory: return DRACO_OVER_MEMORY;
        case DecodeFailure::NotStarted: return DRACO_NOT_STARTED;
        case DecodeFailure::Malformed: break;
    }
    return DRACO_MALFORMED;
}

}  // namespace

draco_mesh* DracoBudget::decode(std::span<const char> stream, draco_status& status) {
    const std::scoped_lock turn(turn_);
    status = DRACO_MALFORMED;
    draco_mesh* mesh = nullptr;
    try {
        mesh = decode_in_turn(stream, status);
    } catch (const std::exception&) {
        // The decoded lists are as long as the stream says, so damaged data can exhaust memory.
        status = DRACO_OVER_MEMORY;
    }
    // A decoder that cannot be started is no fault of the stream.
    if (!mesh && status != DRACO_NOT_STARTED && status != DRACO_LEFT_OUT && failures_left_ > 0) --failures_left_;
    return mesh;
}

draco_mesh* DracoBudget::decode_in_turn(std::span<const char> stream, draco_status& status) {
    if (failures_left_ == 0) {
        status = DRACO_LEFT_OUT;
        return nullptr;
    }
    const auto announced = announced_size(stream);
    // The status is still the DRACO_MALFORMED that `decode` set before the call.
    if (!announced) return nullptr;
    // With the default limits, a stream of 1,000 bytes may announce up to 1,048,576 + 64,000 =
    // 1,112,576 faces or points.
    if (*announced > limits_.free_elements + limits_.elements_per_byte * stream.size()) {
        status = DRACO_OVER_MEMORY;
        return nullptr;
    }

    // By default 10,240 bytes earn 20 + 10 = 30 ms; the division drops any part of a millisecond.
    const auto own_time = limits_.least_time + milliseconds(stream.size() / limits_.bytes_per_ms);
    const DecodeLimits limits{.processor_time = own_time + shared_left_,
                              .memory_bytes = limits_.free_memory + limits_.memory_per_byte * stream.size()};
    auto [decoded, spent, failure] = process_.decode(stream, limits);
    // The reported time can exceed the limit slightly, and capping it keeps `charged_` within
    // `allowance()`.
    spent = std::min(spent, limits.processor_time);
    own_given_ += own_time;
    charged_ += spent;
    // Only time beyond the stream's own is taken from the shared part: 130 ms spent against 30 ms
    // of its own takes 100. A stream that needs less than its own time gives nothing back.
    shared_left_ -= std::clamp(spent - own_time, milliseconds(0), shared_left_);
    status = status_of(failure);
    return decoded ? new draco_mesh{std::move(*decoded)} : nullptr;
}

std::chrono::milliseconds DracoBudget::charged() const {
    const std::scoped_lock turn(turn_);
    return charged_;
}

std::chrono::milliseconds DracoBudget::allowance() const {
    const std::scoped_lock turn(turn_);
    return own_given_ + limits_.shared_time;
}

}  // namespace kestrune::bridge
