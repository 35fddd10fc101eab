#pragma once

#include <optional>
#include <span>
#include <vector>

#include "loaders/texture_cache.hpp"
#include "loaders/triangle_mesh.hpp"
#include "model-import/imported_model.hpp"
#include "scene/runtime_model.hpp"

namespace kestrune {

struct SceneMaterials {
    /// The file's materials in its order, and last the default one.
    std::vector<RuntimeMaterial> materials;
    std::vector<MaterialTextureInfo> infos;
};

/// Plain white. Only glTF vouches for the winding of its triangles, so in other formats both sides are drawn.
RuntimeMaterial default_material(ImportFormat format);

/// Readies an imported material's textures for upload. One that is unusable leaves its slot empty.
LoadedMaterial upload_material_textures(const ImportedMaterial& source, std::span<const ImportedTexture> textures,
                                        ImportFormat format, TextureCache& cache);

/// For every format but glTF, whose materials come from its document.
SceneMaterials upload_scene_materials(const ImportedScene& scene, ImportFormat format);

/// A draw unit over a range. Without a `material`, or with one out of range, it takes the last of the list. Translucent
/// vertex colours make a blending material's unit transparent.
SubMesh build_submesh_material(std::span<const RuntimeMaterial> materials, std::optional<std::size_t> material,
                               std::uint32_t first, std::uint32_t count, bool uses_vertex_colors,
                               bool has_vertex_alpha = false);

}  // namespace kestrune
