#pragma once

#include <cstdint>
#include <string_view>

#include "base/result.hpp"

namespace kestrune {

struct LoadOptions {
    /// Fit the model into the unit box.
    bool normalize = true;
    /// The largest vertex or index buffer that the GPU takes, in bytes.
    std::uint32_t max_buffer_size = 1u << 31;
};

/// Fails with "`buffer` (12.5 MB`detail`) exceeds GPU limit (8 MB)" when it does. Call it before the list is made.
Result<> check_buffer_size(std::string_view buffer, std::uint64_t bytes, const LoadOptions& options,
                           std::string_view detail = {});

}  // namespace kestrune
