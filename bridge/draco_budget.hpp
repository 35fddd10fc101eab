#pragma once

#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>
#include <span>
#include <string>

#include "bridge/draco_process.hpp"
#include "bridge/draco_wrapper.hpp"

// What the Draco streams of one file may take. Draco believes counts that nothing before them bounds, so a file of
// crafted streams could hold a load for as long as they say; its streams share one allowance instead.

namespace kestrune::bridge {

struct DracoLimits {
    /// What a stream may always take, the least being what starting the decoder costs. Real streams decode ten times
    /// faster than this, even under a sanitiser.
    std::chrono::milliseconds least_time{20};
    std::size_t bytes_per_ms = 1024;
    /// What the streams of a file share beyond their own: as long as one crafted stream may hold a load.
    std::chrono::milliseconds shared_time{1000};
    /// The decoder's tables take about a hundred bytes to a face, and a dense stream holds ten faces to a byte. A small
    /// stream stays under 512 MiB.
    std::uint64_t free_memory = 448 << 20;
    std::uint64_t memory_per_byte = 1024;
    /// The decoder fills tables for all that a stream announces before it reads any of it. Real meshes take a byte or
    /// more to a face; only flat grids come anywhere near these.
    std::uint64_t free_elements = 1 << 20;
    std::uint64_t elements_per_byte = 64;
    /// A stream that the decoder does not survive costs a new process, so after this many have failed, the file's
    /// other streams are left out: the streams of one file come from one writer.
    std::uint32_t failures = 4;
};

/// The allowance of one file's streams, and the process that decodes them one after another. Any number of threads
/// may decode through it; their streams take turns.
class DracoBudget {
public:
    explicit DracoBudget(DracoLimits limits = {}, std::optional<std::string> program = find_decoder_program())
        : limits_(limits), process_(std::move(program)) {}

    /// Null, with the reason in `status`, when the stream gives no mesh. The caller releases the mesh with
    /// `draco_mesh_free`.
    draco_mesh* decode(std::span<const char> stream, draco_status& status);

    /// The processor time that the streams have taken, and the most that they could have: their own times and the
    /// shared time.
    std::chrono::milliseconds charged() const;
    std::chrono::milliseconds allowance() const;

private:
    draco_mesh* decode_in_turn(std::span<const char> stream, draco_status& status);

    const DracoLimits limits_;
    mutable std::mutex turn_;
    DecoderProcess process_;
    std::chrono::milliseconds shared_left_ = limits_.shared_time;
    std::chrono::milliseconds own_given_{0};
    std::chrono::milliseconds charged_{0};
    std::uint32_t failures_left_ = limits_.failures;
};

}  // namespace kestrune::bridge
