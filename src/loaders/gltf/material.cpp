#include "loaders/gltf/material.hpp"

#include <algorithm>
#include <cmath>

#include "base/parallel.hpp"

namespace kestrune::gltf {
namespace {

using enum TextureSlot;

struct MinFilter {
    std::uint32_t code;
    TextureFilter filter;
    std::optional<TextureFilter> mipmap_filter;
};

constexpr MinFilter min_filters[] = {
    {sampler_code::nearest, TextureFilter::Nearest, std::nullopt},
    {sampler_code::linear, TextureFilter::Linear, std::nullopt},
    {sampler_code::nearest_mipmap_nearest, TextureFilter::Nearest, TextureFilter::Nearest},
    {sampler_code::linear_mipmap_nearest, TextureFilter::Linear, TextureFilter::Nearest},
    {sampler_code::nearest_mipmap_linear, TextureFilter::Nearest, TextureFilter::Linear},
    {sampler_code::linear_mipmap_linear, TextureFilter::Linear, TextureFilter::Linear},
};

/// Any code that is not one of the other two repeats, as a missing one does.
TextureWrap wrap_of(std::uint32_t code) {
    if (code == sampler_code::clamp_to_edge) return TextureWrap::ClampToEdge;
    return code == sampler_code::mirrored_repeat ? TextureWrap::MirroredRepeat : TextureWrap::Repeat;
}

/// Repeating and trilinear where the file leaves it open.
TextureSampling sampling_of(const Sampler& sampler) {
    TextureSampling sampling{.wrap_s = wrap_of(sampler.wrap_s), .wrap_t = wrap_of(sampler.wrap_t)};
    if (sampler.mag_filter == sampler_code::nearest) sampling.mag_filter = TextureFilter::Nearest;
    for (const auto& [code, filter, mipmap_filter] : min_filters) {
        if (sampler.min_filter != code) continue;
        sampling.min_filter = filter;
        sampling.mipmap_filter = mipmap_filter;
    }
    return sampling;
}

/// Scaled, then turned, then moved. The turn is counter-clockwise in the picture, whose v runs down.
Mat3 uv_matrix(const UvTransform& transform) {
    const float cosine = std::cos(transform.rotation);
    const float sine = std::sin(transform.rotation);
    return Mat3(Vec3(cosine, -sine, 0.0f) * transform.scale.x, Vec3(sine, cosine, 0.0f) * transform.scale.y,
                Vec3(transform.offset, 1.0f));
}

/// Only two sets of texture coordinates reach the shader: a texture that names a later one reads the first.
TextureMapping mapping_of(const Document& document, const TextureRef& reference) {
    const auto sampler = document.textures[reference.texture].sampler;
    return {.uv_set = static_cast<std::uint8_t>(reference.uv_set == 1 ? 1 : 0),
            .transform = uv_matrix(reference.transform),
            .sampling = sampler ? sampling_of(document.samplers[*sampler]) : TextureSampling{}};
}

/// An image this small is decoded with the material: it may hold a single texel, which becomes a factor, and its
/// thumbnail is all of it.
constexpr std::uint32_t small_image_side = texture_thumbnail_size;

/// The image's pixels, decoded now if they were not. Null where they do not decode.
TextureImage decoded(const TextureImage& image) {
    if (!image || image.decoded) return image;
    auto pixels = image.encoded->decode();
    return pixels ? TextureImage(std::move(pixels), image.encoded) : TextureImage();
}

/// Fills the slots of one material from the document's textures.
struct SlotFiller {
    const GltfSource& source;
    std::span<const TextureImage> images;
    TextureCache& cache;
    LoadedMaterial& loaded;

    TextureImage image(const TextureLink& reference) const {
        if (!reference || reference->texture >= images.size()) return {};
        const auto& image = images[reference->texture];
        const bool is_small = image && std::max(image.width(), image.height()) <= small_image_side;
        return is_small ? decoded(image) : image;
    }

    /// The image's URI or name, or else one that is made up and ends in `suffix`.
    std::string source_path(std::size_t texture, std::string_view suffix) const {
        const auto index = *texture_image_index(source.document.textures[texture]);
        if (index >= source.document.images.size()) return fmt::format("gltf_image_{}{}", index, suffix);
        const auto& record = source.document.images[index];
        if (record.uri && !record.uri->starts_with("data:")) return *record.uri;
        if (record.name && !record.name->empty()) return *record.name;
        return fmt::format("gltf_image_{}{}", index, suffix);
    }

    void assign(TextureSlot slot, const TextureLink& reference, SharedTexture made,
                std::string_view suffix = {}) const {
        if (!made) return;
        cache.assign(loaded, slot, std::move(made), source_path(reference->texture, suffix));
        loaded.material.mappings[slot] = mapping_of(source.document, *reference);
    }

    void assign_rgba(TextureSlot slot, const TextureLink& reference, TextureKind kind, std::string_view label) const {
        assign(slot, reference, cache.rgba(image(reference), kind, label));
    }

    /// Its alpha is looked for where the material blends.
    void assign_base_color(const TextureLink& reference) const {
        const auto base_color = image(reference);
        const bool blends = loaded.material.alpha_mode == AlphaMode::Blend;
        assign(BaseColor, reference,
               cache.rgba(blends ? decoded(base_color) : base_color, TextureKind::Color, "GLTF Base Color"));
    }

    void assign_channel(TextureSlot slot, const TextureLink& reference, ColorChannel channel, float factor,
                        std::string_view label, std::string_view suffix) const {
        assign(slot, reference, cache.channel(image(reference), channel, factor, label), suffix);
    }

    /// A slot that only a factor fills, without a preview.
    void assign_factor(TextureSlot slot, SharedTexture made) const {
        auto& texture = loaded.material.textures[slot];
        if (!texture) texture = std::move(made);
    }
};

void fill_shared_slots(const SlotFiller& slots, const Material& material) {
    slots.assign_rgba(Normal, material.normal_texture, TextureKind::Linear, "GLTF Normal");
    slots.assign_rgba(Emissive, material.emissive_texture, TextureKind::Color, "GLTF Emissive");
    slots.assign_channel(Occlusion, material.occlusion_texture, ColorChannel::Red, 1.0f, "GLTF AO", "_ao");
}

void fill_metallic_roughness_slots(const SlotFiller& slots, const Material& material) {
    const auto& packed = material.metallic_roughness_texture;
    slots.assign_base_color(material.base_color_texture);
    slots.assign_channel(Roughness, packed, ColorChannel::Green, material.roughness_factor, "GLTF Roughness",
                         "_roughness");
    slots.assign_channel(Metallic, packed, ColorChannel::Blue, material.metallic_factor, "GLTF Metallic", "_metallic");
    slots.assign_factor(Metallic, slots.cache.constant(material.metallic_factor, "GLTF Metallic Factor"));
    slots.assign_factor(Roughness, slots.cache.constant(material.roughness_factor, "GLTF Roughness Factor"));
}

SharedImage white_texel() {
    static const auto white = std::make_shared<const Image>(Image{1, 1, {255, 255, 255, 255}});
    return white;
}

/// The texture holds the specular colour, and the glossiness in its alpha. The shader multiplies the colour by the
/// specular factor; the glossiness factor goes into the roughness here. Without the texture, a white texel lets the
/// factors alone speak.
void fill_specular_glossiness_slots(const SlotFiller& slots, const SpecularGlossiness& legacy) {
    const auto& packed = legacy.specular_glossiness_texture;
    const auto image = slots.image(packed);
    slots.assign_base_color(legacy.diffuse_texture);
    slots.assign(Roughness, packed,
                 slots.cache.inverted_channel(image, ColorChannel::Alpha, legacy.glossiness_factor,
                                              "GLTF Roughness (from glossiness)"),
                 "_roughness");
    slots.assign(Specular, packed, slots.cache.opaque(image, "GLTF Specular"), "_specular");
    slots.assign_factor(Roughness, slots.cache.constant(1.0f - legacy.glossiness_factor, "GLTF Roughness Factor"));
    slots.assign_factor(Specular, slots.cache.rgba(white_texel(), TextureKind::Color, "GLTF Specular Factor"));
}

/// Where a coordinate that `wrap` moves into 0..1 lies among `size` texels.
std::size_t texel_at(float coordinate, TextureWrap wrap, std::uint32_t size) {
    float within = coordinate;
    if (wrap == TextureWrap::Repeat) within = coordinate - std::floor(coordinate);
    if (wrap == TextureWrap::MirroredRepeat)
        within = 1.0f - std::abs(coordinate - 2.0f * std::floor(coordinate / 2.0f) - 1.0f);
    // A coordinate that is not a number gives the first texel.
    return std::min<std::size_t>(saturating_cast<std::size_t>(within * static_cast<float>(size)), size - 1);
}

/// The nearest texel, in linear light.
Vec3 texel_color(const Image& image, const TextureMapping& mapping, Vec2 uv) {
    const Vec2 moved(mapping.transform * Vec3(uv, 1.0f));
    const auto x = texel_at(moved.x, mapping.sampling.wrap_s, image.width);
    const auto y = texel_at(moved.y, mapping.sampling.wrap_t, image.height);
    const auto* rgb = &image.pixels[4 * (y * image.width + x)];
    return {srgb_to_linear(rgb[0] / 255.0f), srgb_to_linear(rgb[1] / 255.0f), srgb_to_linear(rgb[2] / 255.0f)};
}

}  // namespace

void give_points_their_material(const GltfSource& source, ImportedPrimitive& points) {
    const auto& materials = source.document.materials;
    const Material fallback;
    const auto& material =
        points.material && *points.material < materials.size() ? materials[*points.material] : fallback;
    const auto& legacy = material.specular_glossiness;
    const Vec3 factor(legacy ? legacy->diffuse_factor : material.base_color_factor);
    const auto& texture = legacy ? legacy->diffuse_texture : material.base_color_texture;
    const auto encoded = texture && texture->texture < source.document.textures.size()
                             ? texture_image(source, texture->texture)
                             : nullptr;
    const auto image = encoded ? encoded->decode() : nullptr;
    const auto mapping = image ? mapping_of(source.document, *texture) : TextureMapping{};
    const auto uvs = mapping.uv_set < points.uv_sets.size() ? points.uv_sets[mapping.uv_set] : SharedArray<Vec2>();
    const bool is_textured = image && image->pixel_count() > 0 && uvs.size() == points.positions.size();

    Bulk<Vec4> colors(points.positions.size());
    parallel_for(colors.size(), [&](std::size_t i) {
        Vec3 color = factor * Vec3(points.colors.at_or(i, Vec4(1.0f)));
        if (is_textured) color *= texel_color(*image, mapping, uvs[i]);
        color = glm::clamp(color, 0.0f, 1.0f);
        colors[i] = Vec4(linear_to_srgb(color.r), linear_to_srgb(color.g), linear_to_srgb(color.b), 1.0f);
    });
    points.colors = std::move(colors);
}

std::vector<TextureImage> texture_images(const GltfSource& source) {
    std::vector<TextureImage> images;
    for (std::size_t texture = 0; texture < source.document.textures.size(); ++texture) {
        images.push_back(texture_image(source, texture));
    }
    return images;
}

LoadedMaterial load_gltf_material(const GltfSource& source, std::span<const TextureImage> images,
                                  const Material& material, TextureCache& cache) {
    // Where the extension is present it is the material; the metallic-roughness values beside it are a fallback for
    // viewers that do not read it.
    const auto& legacy = material.specular_glossiness;
    const Vec4 base_color = legacy ? legacy->diffuse_factor : material.base_color_factor;
    LoadedMaterial loaded{.material = {.alpha_mode = material.alpha_mode,
                                       .alpha_cutoff = material.alpha_cutoff,
                                       .opacity = std::clamp(base_color.a, 0.0f, 1.0f),
                                       .base_color_factor = base_color,
                                       .emissive_factor = material.emissive_factor,
                                       .specular_factor = legacy ? legacy->specular_factor : Vec3(1.0f),
                                       .unlit = material.unlit,
                                       .double_sided = material.double_sided},
                          .info = {.base_color_factor = base_color,
                                   .specular_workflow = legacy.has_value(),
                                   .kind = material.unlit ? MaterialKind::Unlit : MaterialKind::Pbr}};

    const SlotFiller slots{source, images, cache, loaded};
    if (legacy) {
        fill_specular_glossiness_slots(slots, *legacy);
    } else {
        fill_metallic_roughness_slots(slots, material);
    }
    fill_shared_slots(slots, material);
    return loaded;
}

SceneMaterials load_gltf_materials(const GltfSource& source, std::span<const TextureImage> images,
                                   std::span<const MeshPart> parts) {
    const auto& sources = source.document.materials;
    SceneMaterials result{std::vector(sources.size() + 1, default_material(ImportFormat::Gltf))};
    std::vector<bool> is_loaded(sources.size());
    TextureCache cache;
    for (const auto& part : parts) {
        if (!part.material || *part.material >= sources.size() || is_loaded[*part.material]) continue;
        const auto slot = *part.material;
        auto [material, info] = load_gltf_material(source, images, sources[slot], cache);
        info.name = sources[slot].name.value_or(fmt::format("Material {}", result.infos.size()));
        info.material_slot = slot;
        result.materials[slot] = std::move(material);
        result.infos.push_back(std::move(info));
        is_loaded[slot] = true;
    }
    return result;
}

}  // namespace kestrune::gltf
