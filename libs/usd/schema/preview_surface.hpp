#pragma once

#include "base/math.hpp"
#include "usd/property.hpp"

namespace kestrune::usd {

/// The inputs of a UsdPreviewSurface shader at the default time. A value is the input's own, whatever it is connected
/// to; a texture is the file of a UsdUVTexture shader that the input is connected to directly.
struct PreviewSurface {
    Vec3 diffuse_color{1.0f};
    float metallic = 0.0f;
    float roughness = 0.5f;
    float opacity = 1.0f;
    Vec3 emissive_color{0.0f};
    bool use_specular_workflow = false;
    std::optional<AssetPath> diffuse_texture;
    std::optional<AssetPath> metallic_texture;
    std::optional<AssetPath> roughness_texture;
    std::optional<AssetPath> normal_texture;
    /// The output of the texture that the input is connected to: "r", "g", "b", "a" or "rgb".
    std::string_view metallic_channel;
    std::string_view roughness_channel;
    /// The primvar that a primvar reader feeding the first of the textures above names for its coordinates.
    std::optional<std::string_view> uv_set;
};

/// Nothing unless the material's plain surface output is connected directly to such a shader.
std::optional<PreviewSurface> read_preview_surface(Stage& stage, const Prim& material);

}  // namespace kestrune::usd
