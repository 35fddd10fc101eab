#include "render/textures.hpp"

#include <map>

#include "image/decode.hpp"
#include "image/resample.hpp"
#include "render/artwork.hpp"
#include "render/gpu/device.hpp"

namespace kestrune {
namespace {

std::size_t texel_bytes(TextureKind kind) { return kind == TextureKind::SingleChannel ? 1 : 4; }

gpu::Format texture_format(TextureKind kind) {
    if (kind == TextureKind::SingleChannel) return gpu::Format::R8;
    return kind == TextureKind::Color ? gpu::Format::Srgba8 : gpu::Format::Rgba8;
}

bool is_complete(const MaterialTexture& texture) {
    const auto bytes = std::uint64_t{texture.width} * texture.height * texel_bytes(texture.kind);
    return bytes > 0 && texture.pixels && texture.pixels->size() >= bytes;
}

/// A single channel is repeated in all four.
Image to_rgba(const MaterialTexture& texture) {
    Image image{texture.width, texture.height};
    image.pixels.resize(image.pixel_count() * 4);
    const auto repeats = 4 / texel_bytes(texture.kind);
    for (std::size_t i = 0; i < image.pixels.size(); ++i) image.pixels[i] = (*texture.pixels)[i / repeats];
    return image;
}

gpu::Texture upload_repeating(std::string_view label, gpu::Size size, gpu::Format format, ByteSpan pixels) {
    return gpu::Texture({.label = label,
                         .size = size,
                         .format = format,
                         .levels = gpu::mip_level_count(size),
                         .wrap = gpu::Wrap::Repeat},
                        pixels);
}

std::optional<float> single_value(const SharedTexture& texture) {
    if (!texture || texture->width != 1 || texture->height != 1 || !is_complete(*texture)) return std::nullopt;
    return static_cast<float>(texture->pixels->front()) / 255.0f;
}

}  // namespace

gpu::Texture create_texture_from_rgba(const MaterialTexture& texture) {
    constexpr std::array<std::uint8_t, 4> white{255, 255, 255, 255};

    if (!is_complete(texture)) return upload_repeating(texture.label, {1, 1}, gpu::Format::Rgba8, bytes_of(white));
    const gpu::Size size(texture.width, texture.height);
    const auto fitted = glm::min(size, gpu::device().max_texture_size);
    if (fitted == size) {
        return upload_repeating(texture.label, size, texture_format(texture.kind), bytes_of(*texture.pixels));
    }
    const auto format = texture.kind == TextureKind::Color ? gpu::Format::Srgba8 : gpu::Format::Rgba8;
    const auto image = resample_image(to_rgba(texture), fitted.x, fitted.y);
    return upload_repeating(texture.label, fitted, format, bytes_of(image.pixels));
}

gpu::Texture create_matcap_texture(Matcap matcap) {
    const auto image = decode_image_bytes(matcap_bytes(matcap)).value();
    return gpu::Texture({.label = "Matcap", .size = {image.width, image.height}, .format = gpu::Format::Srgba8},
                        bytes_of(image.pixels));
}

std::vector<GpuMaterial> upload_materials(std::span<const RuntimeMaterial> materials) {
    std::map<const MaterialTexture*, std::shared_ptr<const gpu::Texture>> uploaded;
    std::vector<GpuMaterial> gpu_materials;
    for (const auto& material : materials) {
        auto& gpu_material = gpu_materials.emplace_back();
        auto textures = material.textures;
        const auto take_as_factor = [&](TextureSlot slot, float& factor) {
            if (const auto value = single_value(textures[slot])) {
                factor = *value;
                textures[slot] = nullptr;
            }
        };
        take_as_factor(TextureSlot::Metallic, gpu_material.metallic);
        take_as_factor(TextureSlot::Roughness, gpu_material.roughness);

        for (std::size_t slot = 0; slot < texture_slot_count; ++slot) {
            if (!textures[slot]) continue;
            auto& shared = uploaded[textures[slot].get()];
            if (!shared) shared = std::make_shared<gpu::Texture>(create_texture_from_rgba(*textures[slot]));
            gpu_material.textures[slot] = shared;
        }
    }
    return gpu_materials;
}

}  // namespace kestrune
