#pragma once

#include "model-import/import_summary.hpp"
#include "scene/material.hpp"

namespace kestrune {

/// What the model info panel shows of one texture.
struct TexturePreview {
    /// The texture's file name.
    std::string label;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    /// At most 64 pixels on its longer side.
    Image thumbnail;
};

enum class MaterialKind : std::uint8_t { Pbr, Unlit, Unknown };

struct MaterialTextureInfo {
    std::string name;
    PerSlot<std::shared_ptr<const TexturePreview>> previews{};
    /// The source connects a texture that could not be loaded.
    PerSlot<bool> missing{};
    /// Index into `RuntimeModel::materials`.
    std::size_t material_slot = 0;
    Vec3 base_color_factor{1.0f};
    bool specular_workflow = false;
    MaterialKind kind = MaterialKind::Pbr;
};

/// The loaded model as the model info panel and the inspection report describe it. Its hierarchy names draw units.
struct ModelInspection : ModelFacts {
    std::vector<MaterialTextureInfo> materials;
    /// Slots whose texture is connected but has no image.
    std::uint32_t embedded_texture_count = 0;
};

}  // namespace kestrune
