/*
 * Measures a buffer's bytes against the limit in the load options, which itself still passes, and
 * words the failure in megabytes of 1,048,576 bytes.
 */
#include "loaders/load_options.hpp"

namespace kestrune {

Result<> check_buffer_size(std::string_view buffer, std::uint64_t bytes, const LoadOptions& options,
                           std::string_view detail) {
    constexpr double bytes_per_megabyte = 1 << 20;

    if (bytes <= options.max_buffer_size) return {};
    return fail("{} ({:.1f} MB{}) exceeds GPU limit ({} MB)", buffer, static_cast<double>(bytes) / bytes_per_megabyte,
                detail, options.max_buffer_size / bytes_per_megabyte);
}

}  // namespace kestrune
