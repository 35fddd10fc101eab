#pragma once

#include "base/function.hpp"
#include "image/image.hpp"
#include "render/gpu/buffer.hpp"
#include "render/gpu/framebuffer.hpp"

namespace kestrune::gpu {

/// A copy of a framebuffer's pixels on its way back from the device. The framebuffer need not outlive it.
class Readback {
public:
    explicit Readback(const Framebuffer& source);

    /// Whether `pixels` would return without waiting.
    bool is_ready() const;

    /// The pixels as they were stored, top row first.
    Image pixels() const;

private:
    static void delete_fence(void* fence);

    Size size_;
    Buffer buffer_;
    Owned<void, delete_fence> fence_;
};

/// Waits for what has been drawn into `source`.
inline Image read_pixels(const Framebuffer& source) { return Readback(source).pixels(); }

}  // namespace kestrune::gpu
