#pragma once

#include <cstdint>

// What the application and its Draco decoder say to each other over the decoder's standard input and output. Both are
// built from the same sources, so numbers go in the machine's own order.
//
// The application sends a request and the stream's bytes; the decoder answers with a reply, and for a decoded mesh a
// header, three indices per face, then each attribute as a header and its values. It then waits for the next request.

namespace kestrune::bridge::protocol {

/// The name of the decoder's program, beside the application's.
inline constexpr const char* decoder_name = "kestrune-draco-decoder";

struct Request {
    std::uint64_t stream_bytes;
    std::uint64_t processor_ms;
    /// What the decoder may take beyond the memory that it has mapped before it starts on the stream.
    std::uint64_t memory_bytes;
};

enum class Status : std::uint32_t { Decoded, Malformed, OverMemory };

struct Reply {
    Status status;
    std::uint32_t processor_ms;
};

struct MeshHeader {
    std::uint32_t points;
    std::uint32_t faces;
    std::uint32_t attributes;
};

struct AttributeHeader {
    std::int32_t unique_id;
    std::uint32_t components;
};

}  // namespace kestrune::bridge::protocol
