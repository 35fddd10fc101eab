#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/process.hpp"

// Decoding Draco streams apart from the application, in a program of our own that keeps to the limits that each
// stream is given (see draco_child.hpp). The streams of one file go to one process, one after another; one that the
// process does not survive costs a new process for the next. What each stream may take is in draco_budget.hpp.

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
    /// What the decoder may take beyond the memory that it has already, and what it may send back.
    std::uint64_t memory_bytes = 0;
};

/// Why a stream gave no mesh.
enum class DecodeFailure { None, Malformed, TimedOut, OverMemory, NotStarted };

struct DecodeOutcome {
    std::optional<DecodedMesh> mesh;
    std::chrono::milliseconds processor_time{0};
    DecodeFailure failure = DecodeFailure::None;
};

/// Where the decoder's program is: beside the running program, or in the build tree for one that runs there.
std::optional<std::string> find_decoder_program();

/// One decoding process, started for the first stream. Used by one thread at a time.
class DecoderProcess {
public:
    /// Without a program, no stream is decoded.
    explicit DecoderProcess(std::optional<std::string> program) : program_(std::move(program)) {}
    ~DecoderProcess();
    DecoderProcess(const DecoderProcess&) = delete;
    DecoderProcess& operator=(const DecoderProcess&) = delete;

    /// Nothing when the stream is not a triangle mesh, or its decoding failed or went beyond the limits.
    DecodeOutcome decode(std::span<const char> stream, const DecodeLimits& limits);

private:
    bool start();
    /// Sends the stream to the process, starting one where there is none or the last has ended.
    bool hand_over(std::span<const char> stream, const DecodeLimits& limits);
    /// Ends the process and says why it ended.
    DecodeFailure stop(bool is_killed);

    std::optional<std::string> program_;
    std::optional<ChildProcess> child_;
};

}  // namespace kestrune::bridge
