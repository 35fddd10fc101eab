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

/// Where a texel's alpha lies among its four bytes.
constexpr std::size_t alpha_offset = 3;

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

/// The host's pixels with the rider's single channel as their alpha. Where the rider's pixels cannot be had, the host's
/// alpha stays, as the white texel of an incomplete texture would have read.
SharedPixels with_alpha_of(const SharedPixels& host, const MaterialTexture& rider) {
    const auto values = rider.pixels.get();
    if (!is_complete(rider, values)) return host;
    auto combined = std::make_shared<Bulk<std::uint8_t>>(*host);
    parallel_for(values->size(), [&](std::size_t i) { (*combined)[i * 4 + alpha_offset] = (*values)[i]; });
    return combined;
}

/// The device would build the levels below the first on one thread, which took three seconds for 160 maps of
/// 1024 x 1024; here they are built on the pool.
PreparedTexture prepare_texture(const MaterialTexture& texture, const MaterialTexture* in_alpha = nullptr) {
    static constexpr std::array<std::uint8_t, 4> white{255, 255, 255, 255};

    PreparedTexture prepared{.label = texture.label, .pixels = texture.pixels.get()};
    if (!is_complete(texture, prepared.pixels)) {
        prepared.top = bytes_of(white);
        return prepared;
    }
    if (in_alpha) prepared.pixels = with_alpha_of(prepared.pixels, *in_alpha);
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

/// The material's textures, less those of metallic and roughness that hold one texel: those become the factors.
PerSlot<SharedTexture> take_single_texels_as_factors(const RuntimeMaterial& material, GpuMaterial& gpu_material) {
    auto textures = material.textures;
    const auto take_as_factor = [&](TextureSlot slot, float& factor) {
        if (const auto value = single_value(textures[slot])) {
            factor = *value;
            textures[slot] = nullptr;
        }
    };
    take_as_factor(TextureSlot::Metallic, gpu_material.metallic);
    take_as_factor(TextureSlot::Roughness, gpu_material.roughness);
    return textures;
}

/// A texture of the model on the device, with the single-channel texture that rides in its alpha, if any.
struct DeviceTextureKey {
    const MaterialTexture* texture = nullptr;
    const MaterialTexture* in_alpha = nullptr;

    // NOLINTNEXTLINE(modernize-use-nullptr): the check mistakes the comparison that the compiler writes here
    auto operator<=>(const DeviceTextureKey&) const = default;
};

/// One device texture to each key, filled once all materials have named theirs.
struct SharedTextures {
    std::map<DeviceTextureKey, std::shared_ptr<gpu::Texture>> on_device;
    /// In the order in which the materials first name them.
    std::vector<DeviceTextureKey> distinct;
};

std::shared_ptr<const gpu::Texture> share_texture(SharedTextures& shared, DeviceTextureKey key) {
    auto& on_device = shared.on_device[key];
    if (!on_device) {
        on_device = std::make_shared<gpu::Texture>();
        shared.distinct.push_back(key);
    }
    return on_device;
}

using SharedSamplers = std::map<gpu::SamplerDescription, std::shared_ptr<const gpu::Sampler>>;

std::shared_ptr<const gpu::Sampler> share_sampler(SharedSamplers& samplers, const TextureSampling& sampling) {
    const auto description = sampler_description(sampling);
    auto& sampler = samplers[description];
    if (!sampler) sampler = std::make_shared<gpu::Sampler>(description);
    return sampler;
}

std::shared_ptr<const gpu::Buffer> mappings_block(const RuntimeMaterial& material, const PerSlot<bool>& is_textured) {
    const auto rows = mapping_rows(material, is_textured);
    if (!rows) return nullptr;
    return std::make_shared<gpu::Buffer>("Texture Mappings", bytes_of(*rows));
}

/// Whether the rider's single channel can take the place of the host texture's alpha: nothing reads that alpha, and
/// both are read at the same texels.
bool rides_in_alpha(const RuntimeMaterial& material, const PerSlot<SharedTexture>& sampled, TextureSlot host,
                    TextureSlot rider) {
    const auto& host_texture = sampled[host];
    const auto& rider_texture = sampled[rider];
    if (!host_texture || !rider_texture) return false;
    // A base colour's alpha is read where the material blends or cuts holes.
    if (host == TextureSlot::BaseColor && material.alpha_mode != AlphaMode::Opaque) return false;
    return host_texture->kind != TextureKind::SingleChannel && rider_texture->kind == TextureKind::SingleChannel &&
           host_texture->width == rider_texture->width && host_texture->height == rider_texture->height &&
           material.mappings[host] == material.mappings[rider];
}

GpuMaterial share_material(const RuntimeMaterial& material, SharedTextures& textures, SharedSamplers& samplers) {
    GpuMaterial gpu_material;
    const auto sampled = take_single_texels_as_factors(material, gpu_material);
    PerSlot<DeviceTextureKey> keys{};
    for (std::size_t slot = 0; slot < texture_slot_count; ++slot) keys[slot].texture = sampled[slot].get();
    const auto ride = [&](TextureSlot host, TextureSlot rider, bool& in_alpha) {
        in_alpha = rides_in_alpha(material, sampled, host, rider);
        if (!in_alpha) return;
        keys[host].in_alpha = keys[rider].texture;
        keys[rider] = keys[host];
    };
    ride(TextureSlot::BaseColor, TextureSlot::Metallic, gpu_material.metallic_in_alpha);
    ride(TextureSlot::Normal, TextureSlot::Roughness, gpu_material.roughness_in_alpha);

    PerSlot<bool> is_textured{};
    for (std::size_t slot = 0; slot < texture_slot_count; ++slot) {
        if (!sampled[slot]) continue;
        gpu_material.textures[slot] = share_texture(textures, keys[slot]);
        gpu_material.samplers[slot] = share_sampler(samplers, material.mappings[slot].sampling);
        gpu_material.reads_second_uv_set |= material.mappings[slot].uv_set == 1;
        is_textured[slot] = true;
    }
    gpu_material.mappings = mappings_block(material, is_textured);
    return gpu_material;
}

/// The levels are made on the pool a batch at a time, and each texture's pixels go once the device has them: a
/// preview that asks for them has them made again.
void upload_and_let_go(const SharedTextures& textures) {
    // One texture to each worker keeps the pool busy. Twice as many cost some 50 MB more at the peak of 120 maps of
    // 1024 x 1024, and no time that could be measured.
    const std::size_t batch_size = worker_count();

    const auto& distinct = textures.distinct;
    std::vector<PreparedTexture> prepared(batch_size);
    for (std::size_t first = 0; first < distinct.size(); first += batch_size) {
        const auto count = std::min(batch_size, distinct.size() - first);
        parallel_tasks(count, [&](std::size_t i) {
            const auto [texture, in_alpha] = distinct[first + i];
            prepared[i] = prepare_texture(*texture, in_alpha);
        });
        for (std::size_t i = 0; i < count; ++i) {
            const auto& key = distinct[first + i];
            *textures.on_device.at(key) = upload_prepared(std::exchange(prepared[i], {}));
            key.texture->pixels.let_go();
            if (key.in_alpha) key.in_alpha->pixels.let_go();
        }
    }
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
    SharedTextures textures;
    SharedSamplers samplers;
    std::vector<GpuMaterial> gpu_materials;
    gpu_materials.reserve(materials.size());
    for (const auto& material : materials) gpu_materials.push_back(share_material(material, textures, samplers));
    upload_and_let_go(textures);
    return gpu_materials;
}

}  // namespace kestrune
