#pragma once

#include "model-import/import_summary.hpp"
#include "scene/material.hpp"
#include "scene/texture_preview.hpp"

namespace kestrune {

enum class MaterialKind : std::uint8_t { Pbr, Unlit, Unknown };

struct MaterialTextureInfo {
    std::string name;
    PerSlot<std::shared_ptr<const TexturePreview>> previews{};
    /// The source connects a texture that could not be loaded.
    PerSlot<bool> missing{};
    /// Index into `RuntimeModel::materials`.
    std::size_t material_slot = 0;
    Vec3 base_color_factor{1.0f};
    /// Diffuse, specular and glossiness in place of base colour, metallic and roughness.
    bool specular_workflow = false;
    MaterialKind kind = MaterialKind::Pbr;
};

/// The loaded model as the model info panel and the inspection report describe it. Its hierarchy names draw units.
struct ModelInspection : ModelFacts {
    std::vector<MaterialTextureInfo> materials;
    /// Slots whose texture is connected but has no image.
    std::uint32_t embedded_texture_count = 0;
};

/// `hierarchy`, when there is one, replaces the summary's.
ModelInspection build_model_inspection(ImportSummary summary, std::vector<MaterialTextureInfo> materials,
                                       std::optional<std::vector<HierarchyNode>> hierarchy = std::nullopt);

/// Counts the distinct textures of the materials and those that are missing. Without materials the texture roles that
/// the import saw are counted instead.
void collect_texture_stats(ModelInspection& inspection);

}  // namespace kestrune
