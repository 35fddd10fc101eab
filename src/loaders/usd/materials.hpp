#pragma once

#include <unordered_map>

#include "loaders/texture_cache.hpp"
#include "loaders/usd/bridge_calls.hpp"
#include "model-import/texture_file.hpp"

namespace kestrune {

/// The materials of one load, in the order in which they were first asked for.
struct UsdMaterials {
    std::vector<RuntimeMaterial> list;
    /// By material, the primvar that its textures read; empty for the usual ones.
    std::vector<std::string> uv_sets;
    /// Of those that have a texture to show.
    std::vector<MaterialTextureInfo> summaries;
    std::unordered_map<std::string, std::size_t> index_by_path;
    /// Null for one that no decoder accepts.
    std::unordered_map<std::string, SharedImage> image_by_path;
    std::unique_ptr<TextureReader> reader = std::make_unique<TextureReader>();
    TextureCache textures;
};

/// The index of the material at a prim path. One that can't be read gets default values, with a warning.
std::size_t load_usd_material(usd_stage_handle stage, const std::string& path, UsdMaterials& materials);

/// The index of the plain white material.
std::size_t default_usd_material(UsdMaterials& materials);

}  // namespace kestrune
