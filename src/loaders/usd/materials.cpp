/*
 * Reads preview surfaces through the bridge and turns them into materials with textures.
 * `load_usd_material` looks a prim path up, and on a miss reads the surface, loads the images that
 * it names and assigns them to texture slots. Images are decoded in parallel into a map by file
 * path, from which textures are then made one after another, so materials that name the same file
 * share its image. Callers keep the returned index, so `list` and `uv_sets` have to grow together
 * and keep their order.
 */
#include "loaders/usd/materials.hpp"

#include <algorithm>

#include "base/parallel.hpp"
#include "base/path.hpp"
#include "base/text.hpp"
#include "loaders/materials.hpp"
#include "utils/logger.hpp"

namespace kestrune {
namespace {

// Shares `index_by_path` with the prim paths. An absolute prim path starts with a slash, so it
// can't be taken for this key.
constexpr const char* default_material_key = "__default__";

// One row per texture that a surface can name. The member pointers let `load_images` and
// `assign_textures` walk the same table instead of repeating themselves for each input.
struct TextureInput {
    std::string_view name;
    char* usd_preview_surface::*file;
    TextureSlot slot;
    TextureKind kind;
    /// For a single channel.
    usd_texture_channel usd_preview_surface::*channel = nullptr;
};

constexpr TextureInput texture_inputs[] = {
    {"base_color", &usd_preview_surface::diffuse_texture, TextureSlot::BaseColor, TextureKind::Color},
    {"normal", &usd_preview_surface::normal_texture, TextureSlot::Normal, TextureKind::Linear},
    {"metallic", &usd_preview_surface::metallic_texture, TextureSlot::Metallic, TextureKind::SingleChannel,
     &usd_preview_surface::metallic_channel},
    {"roughness", &usd_preview_surface::roughness_texture, TextureSlot::Roughness, TextureKind::SingleChannel,
     &usd_preview_surface::roughness_channel},
};

/// A packed image gives each input the channel that it is connected to; one taken whole gives its brightness.
SharedTexture single_channel(TextureCache& textures, const SharedImage& image, usd_texture_channel channel,
                             std::string_view label) {
    switch (channel) {
        case USD_CHANNEL_RED: return textures.channel(image, ColorChannel::Red, 1.0f, label);
        case USD_CHANNEL_GREEN: return textures.channel(image, ColorChannel::Green, 1.0f, label);
        case USD_CHANNEL_BLUE: return textures.channel(image, ColorChannel::Blue, 1.0f, label);
        case USD_CHANNEL_ALPHA: return textures.channel(image, ColorChannel::Alpha, 1.0f, label);
        default: return textures.luminance(image, label);
    }
}

using UsdBytes = BridgeRecord<usd_byte_array, usd_free_byte_array>;

// Owns an image's file bytes until they are decoded. `image` points at the map entry that receives
// the result.
struct TextureJob {
    UsdBytes bytes;
    SharedImage* image;
};

void decode_usd_texture(const TextureJob& job, TextureReader& reader) {
    *job.image = reader.decode(std::as_bytes(std::span(job.bytes.data, job.bytes.len)));
}

/// A layer written on Windows may separate an image's folders with backslashes, which are part of a file name
/// elsewhere; such a path is looked up again with slashes when it leads nowhere as written.
bool read_image_file(usd_stage_handle stage, const char* file, UsdBytes& bytes) {
    // The path as written goes first, so a file whose name really holds a backslash is still
    // found. `maps\wood.png` is tried again as `maps/wood.png`.
    if (usd_resource_read_bytes(stage, file, &bytes) == USD_OK) return true;
    const std::string_view written = file;
    if (written.find('\\') == written.npos) return false;
    return usd_resource_read_bytes(stage, replace_all(written, "\\", "/").c_str(), &bytes) == USD_OK;
}

/// Decodes, side by side, those of a surface's images that no earlier material has used.
void load_images(usd_stage_handle stage, const usd_preview_surface& surface, UsdMaterials& materials) {
    std::vector<TextureJob> jobs;
    for (const auto& input : texture_inputs) {
        const char* file = surface.*input.file;
        // An entry is made as soon as the bytes are read, so a file that two inputs of this
        // surface share is queued once. A file that can't be read gets no entry and is tried
        // again, with another warning, by the next material that names it.
        if (!file || materials.image_by_path.contains(file)) continue;
        if (UsdBytes bytes; read_image_file(stage, file, bytes)) {
            // The pointer stays good while later files are inserted, since an `unordered_map` does
            // not move its elements when it grows.
            jobs.push_back({std::move(bytes), &materials.image_by_path[file]});
        } else {
            log_warn("USD: could not resolve texture '{}' via asset resolver", utf8_lossy(file));
        }
    }
    // The tasks leave the map itself alone; each writes to the entry of its own job, and no two
    // jobs have the same one.
    parallel_tasks(jobs.size(), [&](std::size_t i) { decode_usd_texture(jobs[i], *materials.reader); });
}

void assign_textures(const usd_preview_surface& surface, UsdMaterials& materials, LoadedMaterial& loaded) {
    for (const auto& input : texture_inputs) {
        const auto found = materials.image_by_path.find(copy_usd_string(surface.*input.file));
        // Without an entry, because the input has no file or the file could not be read, the slot
        // stays as `default_material` left it.
        if (found == materials.image_by_path.end()) continue;
        const auto& [file, image] = *found;
        auto texture = input.kind == TextureKind::SingleChannel
                           ? single_channel(materials.textures, image, surface.*input.channel, input.name)
                           : materials.textures.rgba(image, input.kind, input.name);
        materials.textures.assign(loaded, input.slot, std::move(texture), utf8_lossy(file));
    }
}

/// Metallic, roughness and emissive values play no part: the first two come from textures alone.
LoadedMaterial read_material(usd_stage_handle stage, const std::string& path, UsdMaterials& materials,
                             std::string& uv_set) {
    // For messages and the name alone; the bridge is asked with the path as it came.
    const auto shown_path = utf8_lossy(path);
    LoadedMaterial loaded{default_material(ImportFormat::Usd)};
    BridgeRecord<usd_preview_surface, usd_free_preview_surface> surface;
    const auto read = usd_status_to_result(usd_material_get_preview_surface(stage, path.c_str(), &surface));
    if (!read) {
        log_warn("USD: failed to read material '{}': {}, using default", shown_path, read.error().message);
        // `uv_set` is still empty here, so a material that can't be read uses the usual texture
        // coordinates.
        return loaded;
    }
    log_debug("USD: material '{}': diffuse_tex={}, normal_tex={}, metallic_tex={}, roughness_tex={}", shown_path,
              describe_usd_string(surface.diffuse_texture), describe_usd_string(surface.normal_texture),
              describe_usd_string(surface.metallic_texture), describe_usd_string(surface.roughness_texture));

    loaded.material.base_color_factor = {surface.diffuse_color[0], surface.diffuse_color[1], surface.diffuse_color[2]};
    // NaN would pass through `clamp`, so it is caught first and counts as opaque. 1.7 becomes 1
    // and -0.2 becomes 0. The alpha mode below agrees, as no comparison with NaN holds.
    loaded.material.opacity = std::isnan(surface.opacity) ? 1.0f : std::clamp(surface.opacity, 0.0f, 1.0f);
    loaded.material.alpha_mode = surface.opacity < opaque_threshold ? AlphaMode::Blend : AlphaMode::Opaque;
    loaded.info = {.name = std::string(after_last_separator(shown_path)),
                   .material_slot = materials.list.size(),
                   .base_color_factor = Vec3(0.0f)};
    uv_set = copy_usd_string(surface.uv_set);
    load_images(stage, surface, materials);
    // Has to follow `load_images`, which fills the map that this looks in.
    assign_textures(surface, materials, loaded);
    return loaded;
}

}  // namespace

std::size_t load_usd_material(usd_stage_handle stage, const std::string& path, UsdMaterials& materials) {
    // The size is the index of the material about to be added. With three in the list a new path
    // gets 3, and asking again returns 3 without reading anything. A material that failed to read
    // is remembered as well, so its warning comes once.
    const auto [entry, is_new] = materials.index_by_path.try_emplace(path, materials.list.size());
    if (is_new) {
        std::string uv_set;
        auto [material, info] = read_material(stage, path, materials, uv_set);
        materials.list.push_back(std::move(material));
        // Pushed for each material, named set or not, because `read_uv_sets` looks it up by
        // material index.
        materials.uv_sets.push_back(std::move(uv_set));
        if (std::ranges::any_of(info.previews, [](const auto& preview) { return preview != nullptr; })) {
            materials.summaries.push_back(std::move(info));
        }
    }
    return entry->second;
}

std::size_t default_usd_material(UsdMaterials& materials) {
    const auto [entry, is_new] = materials.index_by_path.try_emplace(default_material_key, materials.list.size());
    if (is_new) {
        materials.list.push_back(default_material(ImportFormat::Usd));
        // An empty name stands for the usual texture coordinates and keeps the two lists the same
        // length.
        materials.uv_sets.emplace_back();
    }
    return entry->second;
}

}  // namespace kestrune
