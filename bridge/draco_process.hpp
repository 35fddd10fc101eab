#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

// Decoding a Draco stream apart from the application. Draco believes counts deep inside a stream that nothing before
// them bounds, and spends seconds and hundreds of megabytes on false ones, so a stream is decoded in a child process
// that is stopped when it takes longer or grows larger than its limits.

namespace kestrune::bridge {

struct DecodedAttribute {
    std::int32_t unique_id = 0;
    /// As many as the attribute has: a caller that asks for fewer drops the rest.
    std::uint32_t components = 0;
    /// Point after point; a value that cannot be converted is all zeros.
    std::vector<float> values;
};

struct DecodedMesh {
    std::uint32_t points = 0;
    std::vector<std::uint32_t> indices;
    std::vector<DecodedAttribute> attributes;
};

struct DecodeLimits {
    std::chrono::milliseconds processor_time;
    /// What the child may take beyond the memory that it shares with the application, and what it may send back.
    std::uint64_t memory_bytes = 0;
};

struct DecodeOutcome {
    std::optional<DecodedMesh> mesh;
    std::chrono::milliseconds processor_time{0};
    /// The child was stopped by a limit, or by the parent when it outran the clock on the wall.
    bool was_stopped = false;
};

/// Nothing when the stream is not a triangle mesh, or its decoding failed or went beyond the limits.
DecodeOutcome decode_in_child(std::span<const char> stream, const DecodeLimits& limits);

}  // namespace kestrune::bridge
