#pragma once

#include <memory>
#include <vector>

#include "render/gpu/buffer.hpp"
#include "render/gpu/sampler.hpp"
#include "render/gpu/texture.hpp"
#include "render/view_settings.hpp"
#include "scene/material.hpp"

namespace kestrune {

/// A repeating, mipmapped texture. One that is too large for the device is scaled to fit, and one whose pixels do not
/// match its size or cannot be made becomes a single texel that changes nothing: white, or a flat normal.
gpu::Texture create_texture_from_rgba(const MaterialTexture& texture);

gpu::Texture create_matcap_texture(Matcap matcap);

/// A material on the device.
struct GpuMaterial {
    static constexpr float default_metallic = 0.0f;
    static constexpr float default_roughness = 0.55f;

    PerSlot<std::shared_ptr<const gpu::Texture>> textures{};
    /// One for each texture.
    PerSlot<std::shared_ptr<const gpu::Sampler>> samplers{};
    /// The block that the shaders call `TextureMappings`, where some texture is not read at the first set of texture
    /// coordinates as they stand.
    std::shared_ptr<const gpu::Buffer> mappings;
    bool reads_second_uv_set = false;
    /// Metallic and roughness each ride in the alpha of the texture beside them (base colour and normal map) where
    /// nothing else reads that alpha: the device then holds no texture of their own.
    bool metallic_in_alpha = false;
    bool roughness_in_alpha = false;
    /// Where the slot has one texel only, which is not worth sampling.
    float metallic = default_metallic;
    float roughness = default_roughness;
};

/// Textures that the materials share are uploaded once, and samplers that are alike are made once. The pixels of a
/// texture that can make them again are let go once its levels are made; those of one that holds none are made just
/// before, as the device takes the ones before it. A metallic or roughness texture of the same
/// size and mapping as the base colour or normal map goes into that texture's alpha where the alpha is not read.
std::vector<GpuMaterial> upload_materials(std::span<const RuntimeMaterial> materials);

}  // namespace kestrune
