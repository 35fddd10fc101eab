/*
 * Turns imported materials into runtime materials, each with a record of its textures. The plain
 * factors are copied first, and the maps are then put into their slots through a texture cache
 * that all materials of a scene share. The scene's list ends with a default material, and draw
 * units that name no valid material fall back on that last entry.
 */
#include "loaders/materials.hpp"

#include <algorithm>

namespace kestrune {
namespace {

struct TextureSource {
    SharedImage image;
    std::string path;
};

TextureSource texture_source(std::span<const ImportedTexture> textures, std::optional<std::size_t> index) {
    // No index, one out of range and a texture without an image all give a null image and an empty
    // path, which callers pass on to the cache unchecked.
    if (!index || *index >= textures.size() || !textures[*index].image) return {};
    const auto& [key, image, encoded] = textures[*index];
    // A data URI is the image itself, not a name for it.
    return {image, key.starts_with("data:") ? fmt::format("image:{}", *index) : key};
}

bool is_gltf(ImportFormat format) { return format == ImportFormat::Gltf || format == ImportFormat::Glb; }

// The opacity is held between 0 and 1, while the base colour factor keeps the alpha it came with.
// Outside glTF the default material is double-sided, so the source's own flag changes nothing
// there.
LoadedMaterial untextured_material(const ImportedMaterial& source, ImportFormat format) {
    const auto& connected = source.texture_connected;
    return {.material = {.alpha_mode = source.alpha_mode,
                         .alpha_cutoff = source.alpha_cutoff,
                         .opacity = std::clamp(source.base_color_factor.a, 0.0f, 1.0f),
                         .base_color_factor = source.base_color_factor,
                         .emissive_factor = source.emissive_factor,
                         .unlit = source.unlit,
                         .double_sided = source.double_sided || default_material(format).double_sided},
            .info = {.name = source.name,
                     .missing = {{connected.base_color, connected.normal, connected.metallic, connected.roughness,
                                  connected.emissive, connected.occlusion, connected.specular}},
                     .base_color_factor = source.base_color_factor,
                     .kind = source.unlit ? MaterialKind::Unlit : MaterialKind::Pbr}};
}

void assign_base_color(LoadedMaterial& loaded, const TextureSource& color, const TextureSource& opacity,
                       TextureCache& cache) {
    // An image that is connected to both carries the opacity in its own alpha.
    const bool has_opacity_map = opacity.image && opacity.image != color.image && opacity.path != color.path;
    auto texture = has_opacity_map ? cache.with_opacity(color.image, opacity.image, "Imported Base Color with Opacity")
                                   : cache.rgba(color.image, TextureKind::Color, "Imported Base Color");
    cache.assign(loaded, TextureSlot::BaseColor, std::move(texture), color.image ? color.path : opacity.path);
}

/// Unlike glTF, these formats have a map replace its factor.
void assign_metallic_roughness(LoadedMaterial& loaded, const ImportedMaterial& source, const TextureSource& map,
                               TextureCache& cache) {
    const auto assign = [&](TextureSlot slot, ColorChannel channel, float factor, bool is_mapped, const char* label) {
        // The factor of 1 leaves the map's values as they are, so the source's factor does not
        // scale them.
        if (is_mapped) cache.assign(loaded, slot, cache.channel(map.image, channel, 1.0f, label), map.path);
        // This must come after the map was tried. A roughness factor of 0.8 is dropped when the
        // map fills the slot, and becomes a constant texture of 0.8 when there is no map or it
        // left the slot empty.
        if (!loaded.material.textures[slot]) loaded.material.textures[slot] = cache.constant(factor, label);
    };
    assign(TextureSlot::Roughness, ColorChannel::Green, source.roughness_factor, source.packed_roles.roughness,
           "Imported Roughness");
    assign(TextureSlot::Metallic, ColorChannel::Blue, source.metallic_factor, source.packed_roles.metallic,
           "Imported Metallic");
}

}  // namespace

RuntimeMaterial default_material(ImportFormat format) { return {.double_sided = !is_gltf(format)}; }

LoadedMaterial upload_material_textures(const ImportedMaterial& source, std::span<const ImportedTexture> textures,
                                        ImportFormat format, TextureCache& cache) {
    LoadedMaterial loaded = untextured_material(source, format);
    const auto assign_rgba = [&](TextureSlot slot, std::optional<std::size_t> index, TextureKind kind,
                                 const char* label) {
        const auto map = texture_source(textures, index);
        cache.assign(loaded, slot, cache.rgba(map.image, kind, label), map.path);
    };

    assign_base_color(loaded, texture_source(textures, source.base_color_texture),
                      texture_source(textures, source.opacity_texture), cache);
    assign_metallic_roughness(loaded, source, texture_source(textures, source.metallic_roughness_texture), cache);
    assign_rgba(TextureSlot::Normal, source.normal_texture, TextureKind::Linear, "Imported Normal");
    assign_rgba(TextureSlot::Emissive, source.emissive_texture, TextureKind::Color, "Imported Emissive");
    assign_rgba(TextureSlot::Specular, source.specular_texture, TextureKind::Color, "Imported Specular");
    const auto occlusion = texture_source(textures, source.occlusion_texture);
    cache.assign(loaded, TextureSlot::Occlusion, cache.channel(occlusion.image, ColorChannel::Red, 1.0f, "Imported AO"),
                 occlusion.path);
    return loaded;
}

SceneMaterials upload_scene_materials(const ImportedScene& scene, ImportFormat format) {
    SceneMaterials result;
    TextureCache cache;
    for (const auto& source : scene.materials) {
        auto [material, info] = upload_material_textures(source, scene.textures, format, cache);
        // Taken before the material is added, so it is the index that the material is about to
        // get.
        info.material_slot = result.materials.size();
        result.materials.push_back(std::move(material));
        result.infos.push_back(std::move(info));
    }
    // It has no record, so the list of materials is one longer than that of the records.
    result.materials.push_back(default_material(format));
    return result;
}

SubMesh build_submesh_material(std::span<const RuntimeMaterial> materials, std::optional<std::size_t> material,
                               std::uint32_t first, std::uint32_t count, bool uses_vertex_colors,
                               bool has_vertex_alpha) {
    // The list must hold at least one material, or the subtraction wraps round. With four
    // materials, index 2 stays 2, while index 9 and no index at all both give 3.
    const auto slot = std::min(material.value_or(materials.size()), materials.size() - 1);
    const auto& chosen = materials[slot];
    return {.first = first,
            .count = count,
            .material = slot,
            .uses_vertex_colors = uses_vertex_colors,
            .transparent = is_transparent(chosen) || (has_vertex_alpha && chosen.alpha_mode == AlphaMode::Blend)};
}

}  // namespace kestrune
