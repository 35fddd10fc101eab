/*
 * Builds render targets out of textures and asks the device for their sample positions.
 * Construction leaves the new framebuffer on the read binding, so a pass keeps its draw target.
 * `sample_positions` resets both bindings to 0 and so does not belong inside a pass.
 */
#include "render/gpu/framebuffer.hpp"

#include <epoxy/gl.h>

#include <algorithm>

namespace kestrune::gpu {

Framebuffer::Framebuffer(const FramebufferDescription& description)
    : object_(ObjectKind::Framebuffer), size_(description.size), multisampled_(description.multisampled) {
    const auto attach = [&](GLenum attachment, Format format) {
        // Colour and depth share one shape, since attachments with different sample counts make a
        // framebuffer incomplete.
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

std::vector<Vec2> sample_positions(const Framebuffer& target) {
    glBindFramebuffer(GL_FRAMEBUFFER, target.id());
    GLint count = 0;
    glGetIntegerv(GL_SAMPLES, &count);
    std::vector<Vec2> positions;
    for (GLuint i = 0; i < static_cast<GLuint>(std::max(count, 1)); ++i) {
        Vec2 position(0.5f);
        // The call writes two floats, x and then y. A target without multisampling reports 0
        // samples and keeps the pixel's middle.
        if (count > 0) glGetMultisamplefv(GL_SAMPLE_POSITION, i, &position.x);
        positions.push_back(position);
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    return positions;
}

Framebuffer Framebuffer::window(Size size) {
    // A default object has id 0, which OpenGL takes for the window, and its destructor deletes
    // nothing.
    Framebuffer back_buffer;
    back_buffer.size_ = size;
    return back_buffer;
}

}  // namespace kestrune::gpu
