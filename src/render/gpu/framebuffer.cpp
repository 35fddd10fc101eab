#include "render/gpu/framebuffer.hpp"

#include <epoxy/gl.h>

namespace kestrune::gpu {

Framebuffer::Framebuffer(const FramebufferDescription& description)
    : object_(ObjectKind::Framebuffer), size_(description.size) {
    const auto attach = [&](GLenum attachment, Format format) {
        const Shape shape = description.multisampled ? Shape::Multisampled : Shape::Flat;
        Texture texture({.label = description.label, .size = size_, .format = format, .shape = shape});
        glFramebufferTexture(GL_READ_FRAMEBUFFER, attachment, texture.id(), 0);
        return texture;
    };
    glBindFramebuffer(GL_READ_FRAMEBUFFER, id());
    object_.set_label(description.label);
    color_ = attach(GL_COLOR_ATTACHMENT0, description.format);
    if (description.depth) depth_ = attach(GL_DEPTH_ATTACHMENT, Format::Depth);
}

Framebuffer Framebuffer::window(Size size) {
    Framebuffer back_buffer;
    back_buffer.size_ = size;
    return back_buffer;
}

void copy_pixels(const Framebuffer& from, const Framebuffer& to) {
    const auto width = static_cast<GLint>(from.size().x);
    const auto height = static_cast<GLint>(from.size().y);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, from.id());
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, to.id());
    glDisable(GL_SCISSOR_TEST);
    glBlitFramebuffer(0, 0, width, height, 0, 0, width, height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
}

}  // namespace kestrune::gpu
