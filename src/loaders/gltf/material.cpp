#include "loaders/gltf/material.hpp"

#include <algorithm>

namespace kestrune::gltf {
namespace {

using enum TextureSlot;

/// Fills the slots of one material from the document's textures.
struct SlotFiller {
    const GltfSource& source;
    std::span<const SharedImage> images;
    TextureCache& cache;
    LoadedMaterial& loaded;

    SharedImage image(Link texture) const { return texture && *texture < images.size() ? images[*texture] : nullptr; }

    /// The image's URI or name, or else one that is made up and ends in `suffix`.
    std::string source_path(std::size_t texture, std::string_view suffix) const {
        const auto index = *texture_image_index(source.document.textures[texture]);
        if (index >= source.document.images.size()) return fmt::format("gltf_image_{}{}", index, suffix);
        const auto& record = source.document.images[index];
        if (record.uri && !record.uri->starts_with("data:")) return *record.uri;
        if (record.name && !record.name->empty()) return *record.name;
        return fmt::format("gltf_image_{}{}", index, suffix);
    }

    void assign(TextureSlot slot, Link texture, SharedTexture made, std::string_view suffix = {}) const {
        if (made) cache.assign(loaded, slot, std::move(made), source_path(*texture, suffix));
    }

    void assign_rgba(TextureSlot slot, Link texture, TextureKind kind, std::string_view label) const {
        assign(slot, texture, cache.rgba(image(texture), kind, label));
    }

    void assign_channel(TextureSlot slot, Link texture, ColorChannel channel, float factor, std::string_view label,
                        std::string_view suffix) const {
        assign(slot, texture, cache.channel(image(texture), channel, factor, label), suffix);
    }
};

void fill_shared_slots(const SlotFiller& slots, const Material& material, Link base_color) {
    const auto packed = material.metallic_roughness_texture;
    slots.assign_rgba(BaseColor, base_color, TextureKind::Color, "GLTF Base Color");
    slots.assign_channel(Roughness, packed, ColorChannel::Green, material.roughness_factor, "GLTF Roughness",
                         "_roughness");
    slots.assign_channel(Metallic, packed, ColorChannel::Blue, material.metallic_factor, "GLTF Metallic", "_metallic");
    slots.assign_rgba(Normal, material.normal_texture, TextureKind::Linear, "GLTF Normal");
    slots.assign_rgba(Emissive, material.emissive_texture, TextureKind::Color, "GLTF Emissive");
    slots.assign_channel(Occlusion, material.occlusion_texture, ColorChannel::Red, 1.0f, "GLTF AO", "_ao");
}

/// The texture holds the specular colour, and the glossiness in its alpha.
void fill_specular_glossiness_slots(const SlotFiller& slots, Link texture) {
    if (slots.loaded.material.textures[Roughness]) return;
    const auto image = slots.image(texture);
    slots.assign(Roughness, texture,
                 slots.cache.inverted_channel(image, ColorChannel::Alpha, "GLTF Roughness (from glossiness)"),
                 "_roughness");
    slots.assign(Specular, texture, slots.cache.opaque(image, "GLTF Specular"), "_specular");
}

void fill_factor_slots(const SlotFiller& slots, const Material& material) {
    auto& textures = slots.loaded.material.textures;
    if (!textures[Metallic])
        textures[Metallic] = slots.cache.constant(material.metallic_factor, "GLTF Metallic Factor");
    if (!textures[Roughness])
        textures[Roughness] = slots.cache.constant(material.roughness_factor, "GLTF Roughness Factor");
}

}  // namespace

std::vector<SharedImage> texture_images(const GltfSource& source) {
    std::vector<SharedImage> images;
    for (std::size_t texture = 0; texture < source.document.textures.size(); ++texture) {
        images.push_back(texture_image(source, texture));
    }
    return images;
}

LoadedMaterial load_gltf_material(const GltfSource& source, std::span<const SharedImage> images,
                                  const Material& material, TextureCache& cache) {
    // A base colour texture beside the extension is the file's own rendering of it as metallic-roughness.
    const auto legacy = material.base_color_texture ? std::nullopt : material.specular_glossiness;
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
    fill_shared_slots(slots, material, legacy ? legacy->diffuse_texture : material.base_color_texture);
    if (legacy) {
        fill_specular_glossiness_slots(slots, legacy->specular_glossiness_texture);
    } else {
        fill_factor_slots(slots, material);
    }
    return loaded;
}

SceneMaterials load_gltf_materials(const GltfSource& source, std::span<const SharedImage> images,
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
