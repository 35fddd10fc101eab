#pragma once

#include <algorithm>
#include <atomic>
#include <cstdint>

#include "base/result.hpp"

namespace kestrune::fbx {

/// The bytes that one file may unfold into. Compression, layers that hold one value for all corners and objects
/// connected many times over each multiply what a file holds, far beyond any memory when it was made to.
class ExpansionBudget {
public:
    explicit ExpansionBudget(std::uint64_t file_size)
        : limit_(std::clamp(file_size * largest_ratio, smallest_limit, largest_limit)) {}

    /// To be asked before the bytes are allocated or worked through. Any number of threads may ask at once.
    Result<> spend(std::uint64_t bytes) {
        if (bytes <= limit_ && (spent_ += bytes) <= limit_) return {};
        return fail("FBX file expands to more than {} MB", limit_ >> 20);
    }

private:
    static constexpr std::uint64_t largest_ratio = 1024;
    static constexpr std::uint64_t smallest_limit = std::uint64_t{512} << 20;
    static constexpr std::uint64_t largest_limit = std::uint64_t{16} << 30;

    std::uint64_t limit_;
    std::atomic<std::uint64_t> spent_ = 0;
};

}  // namespace kestrune::fbx
