/*
 * Copies a framebuffer into a device buffer and sets a fence behind the copy, so that `is_ready`
 * can poll it and `pixels` can later fetch the bytes and turn the rows over.
 */
#include "render/gpu/readback.hpp"

#include <epoxy/gl.h>

#include <algorithm>

namespace kestrune::gpu {
namespace {

std::size_t row_bytes(Size size) { return std::size_t{size.x} * 4; }

/// OpenGL counts rows from the bottom.
void flip_rows(Image& image) {
    const std::size_t stride = row_bytes({image.width, image.height});
    // Of five rows, 0 swaps with 4 and 1 with 3, and the middle one stays.
    for (std::size_t y = 0; y < image.height / 2; ++y) {
        auto* upper = &image.pixels[y * stride];
        std::swap_ranges(upper, upper + stride, &image.pixels[(image.height - 1 - y) * stride]);
    }
}

}  // namespace

Readback::Readback(const Framebuffer& source)
    : size_(source.size()), buffer_("Readback Buffer", row_bytes(size_) * size_.y) {
    glBindFramebuffer(GL_READ_FRAMEBUFFER, source.id());
    glBindBuffer(GL_PIXEL_PACK_BUFFER, buffer_.id());
    // With a pack buffer bound, the null pointer means offset 0 in it, and the call need not wait
    // for the pixels.
    glReadPixels(0, 0, static_cast<GLsizei>(size_.x), static_cast<GLsizei>(size_.y), GL_RGBA, GL_UNSIGNED_BYTE,
                 nullptr);
    glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    fence_.reset(glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0));
}

bool Readback::is_ready() const {
    // The flush sends the fence to the device; without it, polling might never see it signalled.
    return glClientWaitSync(static_cast<GLsync>(fence_.get()), GL_SYNC_FLUSH_COMMANDS_BIT, 0) != GL_TIMEOUT_EXPIRED;
}

Image Readback::pixels() const {
    Image image{size_.x, size_.y, Bulk<std::uint8_t>(buffer_.size())};
    glBindBuffer(GL_COPY_READ_BUFFER, buffer_.id());
    glGetBufferSubData(GL_COPY_READ_BUFFER, 0, static_cast<GLsizeiptr>(buffer_.size()), image.pixels.data());
    glBindBuffer(GL_COPY_READ_BUFFER, 0);
    flip_rows(image);
    return image;
}

void Readback::delete_fence(void* fence) { glDeleteSync(static_cast<GLsync>(fence)); }

}  // namespace kestrune::gpu
