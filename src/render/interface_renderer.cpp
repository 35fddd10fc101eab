/*
 * Draws ImGui's lists onto a framebuffer in one pass, each list through the same two buffers,
 * which are refilled before its commands are drawn. The texture id of a command is the address of
 * the pixels it shows, and their texture is kept from draw to draw under that address until the
 * pixels are gone. Colours reach the blending already multiplied by their alpha.
 */
#include "render/interface_renderer.hpp"

#include <imgui.h>

namespace kestrune {
namespace {

// Positions are in pixels from the target's upper left corner. In a target of 800 by 600, (0, 0)
// becomes (-1, 1) and (800, 600) becomes (1, -1).
constexpr std::string_view vertex_shader = R"(
layout(location = 0) in vec2 position;
layout(location = 1) in vec2 uv;
layout(location = 2) in vec4 color;
uniform vec2 target_size;
out vec2 texel_uv;
out vec4 tint;

void main() {
    texel_uv = uv;
    tint = color;
    gl_Position = vec4((position / target_size * 2.0 - 1.0) * vec2(1.0, -1.0), 0.0, 1.0);
}
)";

// A coverage texel has one number, which is spread to all four channels as white of that opacity:
// 0.5 under a half opaque red tint gives (0.25, 0, 0, 0.25).
constexpr std::string_view fragment_shader = R"(
uniform sampler2D picture;
uniform float is_coverage;
in vec2 texel_uv;
in vec4 tint;
out vec4 result;

void main() {
    vec4 texel = texture(picture, texel_uv);
    result = mix(texel, texel.rrrr, is_coverage) * vec4(tint.rgb * tint.a, tint.a);
}
)";

constexpr gpu::VertexAttribute vertex_attributes[] = {
    {0, gpu::Component::Float, 2, offsetof(ImDrawVert, pos)},
    {1, gpu::Component::Float, 2, offsetof(ImDrawVert, uv)},
    {2, gpu::Component::Unorm8, 4, offsetof(ImDrawVert, col)},
};

/// Filtering straight alpha would bleed the colour of transparent pixels into a picture's edge.
Bulk<std::uint8_t> premultiplied(Bulk<std::uint8_t> rgba) {
    for (std::size_t i = 0; i < rgba.size(); i += 4) {
        // Adding 127 rounds to the nearest: 3 at an alpha of 128 gives 511 / 255, so 2, where
        // plain division would give 1.
        for (std::size_t channel = i; channel < i + 3; ++channel)
            rgba[channel] = static_cast<std::uint8_t>((rgba[channel] * rgba[i + 3] + 127) / 255);
    }
    return rgba;
}

gpu::Texture upload(const ui::TexturePixels& pixels) {
    const gpu::Size size{pixels.width, pixels.height};
    if (pixels.format == ui::TexturePixels::Format::Coverage) {
        return gpu::Texture(
            {.label = "Interface Glyphs", .size = size, .format = gpu::Format::R8, .filter = gpu::Filter::Nearest},
            bytes_of(pixels.bytes));
    }
    return gpu::Texture({.label = "Interface Picture", .size = size, .levels = gpu::mip_level_count(size)},
                        bytes_of(premultiplied(pixels.bytes)));
}

gpu::Rect scissor_of(const ImVec4& clip, gpu::Size target_size) {
    const Vec2 min = glm::clamp(Vec2(clip.x, clip.y), Vec2(0), Vec2(target_size));
    // The far corner is held at or beyond the near one, so that no side is negative: a clip from
    // (-10, 20) to (900, 10) in a target of 800 by 600 comes out 800 wide and 0 high.
    const gpu::Size corner(min), size(glm::clamp(Vec2(clip.z, clip.w), min, Vec2(target_size)) - min);
    return {corner.x, corner.y, size.x, size.y};
}

template <class T>
ByteSpan contents_of(const ImVector<T>& list) {
    return std::as_bytes(std::span(list.begin(), list.end()));
}

}  // namespace

void InterfaceRenderer::draw(const ImDrawData& data, const gpu::Framebuffer& target) {
    if (!program_) {
        program_.emplace("Interface", vertex_shader, fragment_shader);
        vertices_ = gpu::Buffer("Interface Vertex Buffer", sizeof(ImDrawVert));
        indices_ = gpu::Buffer("Interface Index Buffer", sizeof(ImDrawIdx));
    }
    // First, because a new texture may have the address of one that is gone.
    std::erase_if(textures_, [](const auto& entry) { return entry.second.source.expired(); });

    gpu::Pass pass("Interface Pass", target);
    pass.set_state({.blend = gpu::Blend::Premultiplied});
    pass.use(*program_);
    pass.set("target_size", Vec2(target.size()));
    for (int i = 0; i < data.CmdListsCount; ++i) draw_list(pass, *data.CmdLists[i], target.size());
}

const gpu::Texture& InterfaceRenderer::resident(const ui::TexturePixels& pixels) {
    auto& entry = textures_[&pixels];
    // The pixels must be owned by a shared_ptr. Otherwise the source counts as expired, and the
    // next draw drops the texture and uploads it again.
    if (entry.revision != pixels.revision) entry = {pixels.weak_from_this(), pixels.revision, upload(pixels)};
    return entry.texture;
}

void InterfaceRenderer::draw_list(gpu::Pass& pass, const ImDrawList& list, gpu::Size target_size) {
    if (list.IdxBuffer.empty()) return;
    vertices_.replace(contents_of(list.VtxBuffer));
    indices_.replace(contents_of(list.IdxBuffer));
    pass.set_vertices(vertices_, {sizeof(ImDrawVert), vertex_attributes});
    // Has to match ImDrawIdx, which is 16 bits wide by default.
    pass.set_indices(indices_, gpu::IndexType::Uint16);

    for (const auto& command : list.CmdBuffer) {
        if (command.ElemCount == 0) continue;
        const auto& pixels = *static_cast<const ui::TexturePixels*>(command.TextureId);
        pass.bind("picture", resident(pixels));
        pass.set("is_coverage", pixels.format == ui::TexturePixels::Format::Coverage ? 1.0f : 0.0f);
        pass.set_scissor(scissor_of(command.ClipRect, target_size));
        // VtxOffset is added to each index, so that 16 bits can reach beyond vertex 65535: index 5
        // with an offset of 70000 is vertex 70005.
        pass.draw_indexed(gpu::Primitive::Triangles, command.IdxOffset, command.ElemCount, command.VtxOffset);
    }
}

}  // namespace kestrune
