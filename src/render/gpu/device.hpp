#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace kestrune::gpu {

/// What the graphics device can do.
struct Device {
    std::string name;
    /// Drawing runs on the processor, where some techniques cost far more than they give.
    bool is_software = false;
    bool has_debug_labels = false;
    /// A buffer can live in the program's own memory, which spares the copy.
    bool shares_memory = false;
    std::uint32_t max_texture_size = 0;
    /// Samples per pixel of a multisampled target.
    std::uint32_t samples = 1;
    float anisotropy = 1.0f;
};

/// The device behind the current context, examined on first use.
const Device& device();

/// Blocks until everything submitted has been carried out.
void wait_until_idle();

enum class DeviceError : std::uint8_t { OutOfMemory, InvalidCall };

/// The gravest error since the last call, if there was one.
std::optional<DeviceError> take_error();

}  // namespace kestrune::gpu
