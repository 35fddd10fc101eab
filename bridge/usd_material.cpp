/*
 * Flattens a material prim into a usd_preview_surface record and reads the bytes of asset files.
 * Both entry points check their arguments for null first and then work inside guarded, reaching
 * the stage through its handle. The texture paths that the first call returns can be given to the
 * second, which resolves them again against the root layer.
 */
#include "bridge/usd_support.hpp"
#include "usd/schema/preview_surface.hpp"

using namespace kestrune;
using namespace kestrune::bridge;

namespace {

// Null stands for an input without a texture, so a caller can tell that from a texture whose file
// was not found.
char* texture_string(const std::optional<usd::AssetPath>& texture) {
    if (!texture) return nullptr;
    return make_usd_string(texture->resolved.empty() ? std::string(texture->authored) : texture->resolved);
}

// Maps the name of a texture output: "g" gives green, while "rgb", an empty name or an unknown one
// falls through to all colours.
usd_texture_channel channel_of(std::string_view output) {
    if (output == "r") return USD_CHANNEL_RED;
    if (output == "g") return USD_CHANNEL_GREEN;
    if (output == "b") return USD_CHANNEL_BLUE;
    return output == "a" ? USD_CHANNEL_ALPHA : USD_CHANNEL_RGB;
}

}  // namespace

std::int32_t usd_material_get_preview_surface(usd_stage_handle stage, const char* material_path,
                                              usd_preview_surface* out) {
    if (!stage || !material_path || !out) return USD_ERR_INVALID_PRIM;
    return guarded([&] {
        const usd::Prim* material = stage->get().prim_at(material_path);
        if (!material || !usd::is_material(*material)) return USD_ERR_INVALID_PRIM;
        const auto surface = usd::read_preview_surface(stage->get(), *material);
        // The prim is a material here, so this result is distinct from the one for a wrong path or
        // a prim of another type.
        if (!surface) return USD_ERR_NO_DATA;

        // The record is written in one assignment after the checks, so the error returns above
        // leave it untouched. Fields that the initializer does not name, such as reserved_flag,
        // become zero.
        const Vec3 diffuse = surface->diffuse_color;
        const Vec3 emissive = surface->emissive_color;
        *out = {.diffuse_color = {diffuse.r, diffuse.g, diffuse.b},
                .metallic = surface->metallic,
                .roughness = surface->roughness,
                .opacity = surface->opacity,
                .emissive_color = {emissive.r, emissive.g, emissive.b},
                .diffuse_texture = texture_string(surface->diffuse_texture),
                .metallic_texture = texture_string(surface->metallic_texture),
                .roughness_texture = texture_string(surface->roughness_texture),
                .normal_texture = texture_string(surface->normal_texture),
                .use_specular_workflow = surface->use_specular_workflow,
                .metallic_channel = channel_of(surface->metallic_channel),
                .roughness_channel = channel_of(surface->roughness_channel),
                .uv_set = make_usd_string(std::string(surface->uv_set.value_or("")))};
        return USD_OK;
    });
}

std::int32_t usd_resource_read_bytes(usd_stage_handle stage, const char* asset_path, usd_byte_array* out) {
    if (!stage || !asset_path || !out) return USD_ERR_INVALID_PRIM;
    *out = {};
    return guarded([&]() -> std::int32_t {
        auto& resolver = stage->get().resolver();
        auto location = resolver.resolve(asset_path, stage->get().root_layer().location);
        // An empty location means that the path did not resolve against the root layer, so it is
        // tried once more without an anchor.
        if (location.empty()) location = resolver.resolve(asset_path, "");
        const auto asset = resolver.open(location);
        if (!asset) return USD_ERR_FILE_NOT_FOUND;
        return copy_array(asset->bytes, *out);
    });
}
