#include "render/textures.hpp"

#include <map>
#include <numeric>

#include "base/heap.hpp"
#include "base/parallel.hpp"
#include "image/decode.hpp"
#include "image/mip_levels.hpp"
#include "image/resample.hpp"
#include "render/artwork.hpp"
#include "render/gpu/device.hpp"
#include "scene/texture_preview.hpp"

namespace kestrune {
namespace {

/// Where a texel's alpha lies among its four bytes.
constexpr std::size_t alpha_offset = 3;

/// What an incomplete texture becomes: white, which leaves the factors alone, or for a normal map the normal that it
/// would not turn.
constexpr std::array<std::uint8_t, 4> white_texel{255, 255, 255, 255};
constexpr std::array<std::uint8_t, 4> flat_normal_texel{128, 128, 255, 255};

const std::array<std::uint8_t, 4>& incomplete_texel(TextureKind kind) {
    return kind == TextureKind::Linear ? flat_normal_texel : white_texel;
}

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
Image to_rgba(const MaterialTexture& texture, ByteSpan pixels) {
    Image image{texture.width, texture.height};
    image.pixels.resize(image.pixel_count() * 4);
    const auto repeats = 4 / texel_bytes(texture.kind);
    for (std::size_t i = 0; i < image.pixels.size(); ++i)
        image.pixels[i] = std::to_integer<std::uint8_t>(pixels[i / repeats]);
    return image;
}

/// How a texture goes to the device: one that is too large for it is scaled to fit, in four channels.
struct TextureLayout {
    gpu::Size size{1, 1};
    gpu::Format format = gpu::Format::Rgba8;
    std::uint32_t channels = 4;
    std::vector<std::size_t> level_sizes;

    /// Never fewer than the white texel needs.
    std::size_t bytes() const {
        return std::max(std::accumulate(level_sizes.begin(), level_sizes.end(), std::size_t{0}), white_texel.size());
    }
};

TextureLayout texture_layout(const MaterialTexture& texture) {
    const gpu::Size size(texture.width, texture.height);
    TextureLayout layout{.size = glm::min(size, gpu::device().max_texture_size),
                         .format = texture_format(texture.kind),
                         .channels = static_cast<std::uint32_t>(texel_bytes(texture.kind))};
    if (layout.size != size) {
        layout.format = texture.kind == TextureKind::Color ? gpu::Format::Srgba8 : gpu::Format::Rgba8;
        layout.channels = 4;
    }
    layout.level_sizes = mip_chain_sizes(layout.size.x, layout.size.y, layout.channels);
    return layout;
}

/// A texture's levels in the process, ready for the device: made on any thread into a block that is taken on the main
/// one, where the device takes them.
struct PreparedTexture {
    std::string_view label;
    gpu::Size size{1, 1};
    gpu::Format format = gpu::Format::Rgba8;
    std::vector<ByteSpan> levels;
    HeapBlock block;
};

/// Copied on the pool, so that the pages of `to` are faulted in there.
void copy_in_parallel(ByteSpan from, std::span<std::byte> to) {
    parallel_ranges(to.size(), [&](std::size_t begin, std::size_t end) {
        std::copy(from.begin() + static_cast<std::ptrdiff_t>(begin), from.begin() + static_cast<std::ptrdiff_t>(end),
                  to.begin() + static_cast<std::ptrdiff_t>(begin));
    });
}

/// The pixels, and the thumbnail made of them while they are here: where they are not kept, they would have to be
/// decoded again for it.
SharedPixels pixels_of(const MaterialTexture& texture) {
    auto pixels = texture.pixels.get();
    (void)texture_thumbnail(texture, pixels);
    return pixels;
}

/// A texture's pixels, and those of the single-channel texture that rides in its alpha.
struct HostAndRider {
    SharedPixels host;
    SharedPixels rider;
};

/// Both at once: either may have to be decoded first.
HostAndRider pixels_of(const MaterialTexture& host, const MaterialTexture* rider) {
    HostAndRider pixels;
    parallel_tasks(rider ? 2 : 1, [&](std::size_t i) {
        if (i == 0) pixels.host = pixels_of(host);
        if (i == 1) pixels.rider = pixels_of(*rider);
    });
    return pixels;
}

/// The host's pixels with the rider's single channel as their alpha. Where the rider's pixels cannot be had, the host's
/// alpha stays, as the white texel of an incomplete texture would have read.
void copy_with_alpha_of(ByteSpan host, const MaterialTexture* rider, const SharedPixels& values,
                        std::span<std::byte> to) {
    copy_in_parallel(host, to);
    if (!values || !is_complete(*rider, values)) return;
    parallel_for(to.size() / 4, [&](std::size_t i) { to[i * 4 + alpha_offset] = std::byte{(*values)[i]}; });
}

/// The device would build the levels below the first on one thread, which took three seconds for 160 maps of
/// 1024 x 1024; here they are built on the pool, into `block`, which holds at least the layout's bytes.
PreparedTexture prepare_texture(const MaterialTexture& texture, const MaterialTexture* in_alpha,
                                const TextureLayout& layout, HeapBlock block) {
    PreparedTexture prepared{.label = texture.label, .block = std::move(block)};
    const auto [pixels, rider] = pixels_of(texture, in_alpha);
    if (!is_complete(texture, pixels)) {
        std::ranges::copy(bytes_of(incomplete_texel(texture.kind)), prepared.block.get());
        prepared.levels = {{prepared.block.get(), white_texel.size()}};
        return prepared;
    }
    const std::span chain(prepared.block.get(), layout.bytes());
    const auto top = chain.first(layout.level_sizes[0]);
    if (layout.size == gpu::Size(texture.width, texture.height)) {
        copy_with_alpha_of(bytes_of(*pixels), in_alpha, rider, top);
    } else {
        Bulk<std::byte> whole(std::size_t{texture.width} * texture.height * texel_bytes(texture.kind));
        copy_with_alpha_of(bytes_of(*pixels), in_alpha, rider, whole);
        copy_in_parallel(
            bytes_of(resample_image(to_rgba(texture, bytes_of(whole)), layout.size.x, layout.size.y).pixels), top);
    }
    const auto space = layout.format == gpu::Format::Srgba8 ? TexelSpace::Srgb : TexelSpace::Stored;
    fill_mip_chain(std::span(reinterpret_cast<std::uint8_t*>(chain.data()), chain.size()), layout.size.x, layout.size.y,
                   layout.channels, space);
    prepared.size = layout.size;
    prepared.format = layout.format;
    for (std::size_t offset = 0; const auto size : layout.level_sizes) {
        prepared.levels.push_back(chain.subspan(offset, size));
        offset += size;
    }
    return prepared;
}

gpu::Texture upload_prepared(const PreparedTexture& prepared) {
    return gpu::Texture({.label = prepared.label,
                         .size = prepared.size,
                         .format = prepared.format,
                         .levels = static_cast<std::uint32_t>(prepared.levels.size()),
                         .wrap = gpu::Wrap::Repeat},
                        std::span<const ByteSpan>(prepared.levels));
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

/// A software device pads its levels a little beyond their bytes: 940 bytes for 1024 x 1024.
constexpr std::size_t device_padding = 64 << 10;

/// The pixels and levels are made on the pool while the device takes those made before (an image not decoded yet is
/// decoded there), and each texture's pixels go once its levels are made: a preview that asks for them has them made
/// again.
///
/// A software device copies each texture into memory that it takes from the C library, and faulting in fresh pages on
/// the main thread cost more than the copy: 1.1 ms a MB here. So each texture's levels are made in one block of the
/// heap, faulted in on the pool, large enough for the device's copy of the next texture too; it is freed right before
/// that one goes up, after the block for a later one has been taken, so that the device's copy lands in its pages.
void upload_and_let_go(const SharedTextures& textures) {
    // One texture to each worker keeps the pool busy.
    const std::size_t ahead = worker_count();

    const auto& distinct = textures.distinct;
    std::vector<TextureLayout> layouts;
    layouts.reserve(distinct.size());
    for (const auto& key : distinct) layouts.push_back(texture_layout(*key.texture));
    const auto block_bytes = [&](std::size_t i) {
        const auto next = i + 1 < layouts.size() ? layouts[i + 1].bytes() : 0;
        return std::max(layouts[i].bytes(), next) + device_padding;
    };

    LargeBlocksInHeap in_heap;
    std::vector<HeapBlock> blocks(distinct.size());
    std::vector<PreparedTexture> prepared(distinct.size());
    for (std::size_t i = 0; i < std::min(ahead, distinct.size()); ++i) blocks[i] = in_heap.allocate(block_bytes(i));
    pipeline_tasks(
        distinct.size(), ahead,
        [&](std::size_t i) {
            const auto [texture, in_alpha] = distinct[i];
            prepared[i] = prepare_texture(*texture, in_alpha, layouts[i], std::move(blocks[i]));
            // The block holds them now; let go here, they are unmapped off the main thread.
            texture->pixels.let_go();
            if (in_alpha) in_alpha->pixels.let_go();
        },
        [&](std::size_t i) {
            if (i > 0) prepared[i - 1] = {};
            const auto& key = distinct[i];
            *textures.on_device.at(key) = upload_prepared(prepared[i]);
            if (i + ahead < distinct.size()) blocks[i + ahead] = in_heap.allocate(block_bytes(i + ahead));
        });
}

}  // namespace

gpu::Texture create_texture_from_rgba(const MaterialTexture& texture) {
    const auto layout = texture_layout(texture);
    return upload_prepared(prepare_texture(texture, nullptr, layout, allocate_heap_block(layout.bytes())));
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
