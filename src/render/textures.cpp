#include "render/textures.hpp"

#include <map>

#include "base/parallel.hpp"
#include "image/decode.hpp"
#include "image/mip_levels.hpp"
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

bool is_complete(const MaterialTexture& texture, const SharedPixels& pixels) {
    const auto bytes = std::uint64_t{texture.width} * texture.height * texel_bytes(texture.kind);
    return bytes > 0 && pixels && pixels->size() >= bytes;
}

/// A single channel is repeated in all four.
Image to_rgba(const MaterialTexture& texture, const Bulk<std::uint8_t>& pixels) {
    Image image{texture.width, texture.height};
    image.pixels.resize(image.pixel_count() * 4);
    const auto repeats = 4 / texel_bytes(texture.kind);
    for (std::size_t i = 0; i < image.pixels.size(); ++i) image.pixels[i] = pixels[i / repeats];
    return image;
}

/// A texture's levels in the process, ready for the device. Made on any thread; the device takes them on the main one.
struct PreparedTexture {
    std::string_view label;
    gpu::Size size{1, 1};
    gpu::Format format = gpu::Format::Rgba8;
    /// Level 0: `pixels`, or `fitted`.
    ByteSpan top;
    SharedPixels pixels;
    std::optional<Image> fitted;
    std::vector<Bulk<std::uint8_t>> below;
};

/// The device would build the levels below the first on one thread, which took three seconds for 160 maps of
/// 1024 x 1024; here they are built on the pool.
PreparedTexture prepare_texture(const MaterialTexture& texture) {
    static constexpr std::array<std::uint8_t, 4> white{255, 255, 255, 255};

    PreparedTexture prepared{.label = texture.label, .pixels = texture.pixels.get()};
    if (!is_complete(texture, prepared.pixels)) {
        prepared.top = bytes_of(white);
        return prepared;
    }
    const gpu::Size size(texture.width, texture.height);
    const auto fitted = glm::min(size, gpu::device().max_texture_size);
    auto channels = static_cast<std::uint32_t>(texel_bytes(texture.kind));
    prepared.format = texture_format(texture.kind);
    if (fitted == size) {
        prepared.top = bytes_of(*prepared.pixels);
    } else {
        prepared.format = texture.kind == TextureKind::Color ? gpu::Format::Srgba8 : gpu::Format::Rgba8;
        channels = 4;
        prepared.fitted = resample_image(to_rgba(texture, *std::exchange(prepared.pixels, {})), fitted.x, fitted.y);
        prepared.top = bytes_of(prepared.fitted->pixels);
    }
    prepared.size = fitted;
    const auto space = prepared.format == gpu::Format::Srgba8 ? TexelSpace::Srgb : TexelSpace::Stored;
    prepared.below = mip_levels_below(prepared.top, fitted.x, fitted.y, channels, space);
    return prepared;
}

gpu::Texture upload_prepared(const PreparedTexture& prepared) {
    std::vector<ByteSpan> levels{prepared.top};
    for (const auto& level : prepared.below) levels.push_back(bytes_of(level));
    return gpu::Texture({.label = prepared.label,
                         .size = prepared.size,
                         .format = prepared.format,
                         .levels = static_cast<std::uint32_t>(levels.size()),
                         .wrap = gpu::Wrap::Repeat},
                        std::span<const ByteSpan>(levels));
}

gpu::Edge edge_of(TextureWrap wrap) {
    if (wrap == TextureWrap::ClampToEdge) return gpu::Edge::Clamp;
    return wrap == TextureWrap::MirroredRepeat ? gpu::Edge::Mirror : gpu::Edge::Repeat;
}

gpu::Filter filter_of(TextureFilter filter) {
    return filter == TextureFilter::Nearest ? gpu::Filter::Nearest : gpu::Filter::Linear;
}

gpu::SamplerDescription sampler_description(const TextureSampling& sampling) {
    return {.edge_s = edge_of(sampling.wrap_s),
            .edge_t = edge_of(sampling.wrap_t),
            .mag_filter = filter_of(sampling.mag_filter),
            .min_filter = filter_of(sampling.min_filter),
            .mipmap_filter = sampling.mipmap_filter ? std::optional(filter_of(*sampling.mipmap_filter)) : std::nullopt};
}

/// Two rows a slot, in the layout of the block `TextureMappings`: the rows of the transform, and in the first row's w
/// the set that it reads.
using MappingRows = std::array<Vec4, 2 * texture_slot_count>;

std::optional<MappingRows> mapping_rows(const RuntimeMaterial& material, const PerSlot<bool>& is_textured) {
    MappingRows rows{};
    bool is_needed = false;
    for (std::size_t slot = 0; slot < texture_slot_count; ++slot) {
        const auto& [uv_set, transform, sampling] = material.mappings[slot];
        if (!is_textured[slot]) continue;
        is_needed |= uv_set != 0 || transform != Mat3(1.0f);
        rows[2 * slot] = {transform[0][0], transform[1][0], transform[2][0], static_cast<float>(uv_set)};
        rows[2 * slot + 1] = {transform[0][1], transform[1][1], transform[2][1], 0.0f};
    }
    if (!is_needed) return std::nullopt;
    return rows;
}

std::optional<float> single_value(const SharedTexture& texture) {
    if (!texture || texture->width != 1 || texture->height != 1) return std::nullopt;
    const auto pixels = texture->pixels.get();
    if (!is_complete(*texture, pixels)) return std::nullopt;
    return static_cast<float>(pixels->front()) / 255.0f;
}

}  // namespace

gpu::Texture create_texture_from_rgba(const MaterialTexture& texture) {
    return upload_prepared(prepare_texture(texture));
}

gpu::Texture create_matcap_texture(Matcap matcap) {
    const auto image = decode_image_bytes(matcap_bytes(matcap)).value();
    return gpu::Texture({.label = "Matcap", .size = {image.width, image.height}, .format = gpu::Format::Srgba8},
                        bytes_of(image.pixels));
}

std::vector<GpuMaterial> upload_materials(std::span<const RuntimeMaterial> materials) {
    // Enough to keep the pool busy, with a few megabytes of levels on their way.
    const std::size_t batch_size = 2 * worker_count();

    std::map<const MaterialTexture*, std::shared_ptr<gpu::Texture>> uploaded;
    std::vector<const MaterialTexture*> distinct;
    std::map<gpu::SamplerDescription, std::shared_ptr<const gpu::Sampler>> samplers;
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

        PerSlot<bool> is_textured{};
        for (std::size_t slot = 0; slot < texture_slot_count; ++slot) {
            if (!textures[slot]) continue;
            auto& shared = uploaded[textures[slot].get()];
            if (!shared) {
                shared = std::make_shared<gpu::Texture>();
                distinct.push_back(textures[slot].get());
            }
            gpu_material.textures[slot] = shared;

            const auto description = sampler_description(material.mappings[slot].sampling);
            auto& sampler = samplers[description];
            if (!sampler) sampler = std::make_shared<gpu::Sampler>(description);
            gpu_material.samplers[slot] = sampler;
            gpu_material.reads_second_uv_set |= material.mappings[slot].uv_set == 1;
            is_textured[slot] = true;
        }
        if (const auto rows = mapping_rows(material, is_textured)) {
            gpu_material.mappings = std::make_shared<gpu::Buffer>("Texture Mappings", bytes_of(*rows));
        }
    }

    std::vector<PreparedTexture> prepared(batch_size);
    for (std::size_t first = 0; first < distinct.size(); first += batch_size) {
        const auto count = std::min(batch_size, distinct.size() - first);
        parallel_tasks(count, [&](std::size_t i) { prepared[i] = prepare_texture(*distinct[first + i]); });
        for (std::size_t i = 0; i < count; ++i) {
            *uploaded[distinct[first + i]] = upload_prepared(std::exchange(prepared[i], {}));
            // The device has them now, and a preview that asks for them has them made again.
            distinct[first + i]->pixels.let_go();
        }
    }
    return gpu_materials;
}

}  // namespace kestrune
