#pragma once

#include <vector>

#include "render/gpu/texture.hpp"

namespace kestrune::gpu {

struct FramebufferDescription {
    std::string_view label;
    Size size{1, 1};
    Format format = Format::Rgba8;
    bool depth = false;
    bool multisampled = false;
};

/// Something to draw into: a colour texture with an optional depth buffer, or the window.
class Framebuffer {
public:
    Framebuffer() = default;
    explicit Framebuffer(const FramebufferDescription& description);

    /// The window's back buffer, which has the given size in physical pixels.
    static Framebuffer window(Size size);

    /// What was drawn, with the bottom row at v = 0. The window has no texture.
    const Texture& color() const { return color_; }
    Size size() const { return size_; }
    bool is_multisampled() const { return multisampled_; }
    std::uint32_t id() const { return object_.id(); }

private:
    Object object_;
    Texture color_;
    Texture depth_;
    Size size_{0, 0};
    bool multisampled_ = false;
};

/// Where the samples of each pixel lie, from its lower left corner, in the order the device takes them.
std::vector<Vec2> sample_positions(const Framebuffer& target);

}  // namespace kestrune::gpu
