#pragma once

#include <map>
#include <memory>
#include <optional>

#include "framework/texture.hpp"
#include "render/gpu/pass.hpp"

struct ImDrawData;
struct ImDrawList;

namespace kestrune {

/// Draws the interface's draw lists over what a framebuffer holds. It touches the device only from the first `draw` on.
class InterfaceRenderer {
public:
    /// Uploads the textures that are new or changed, and releases those that nobody holds any more.
    void draw(const ImDrawData& data, const gpu::Framebuffer& target);

private:
    struct Resident {
        std::weak_ptr<const ui::TexturePixels> source;
        std::uint64_t revision = 0;
        gpu::Texture texture;
    };

    const gpu::Texture& resident(const ui::TexturePixels& pixels);
    void draw_list(gpu::Pass& pass, const ImDrawList& list, gpu::Size target_size);

    std::optional<gpu::Program> program_;
    gpu::Buffer vertices_, indices_;
    std::map<const ui::TexturePixels*, Resident> textures_;
};

}  // namespace kestrune
