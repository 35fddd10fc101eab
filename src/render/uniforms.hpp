#pragma once

#include "render/frame.hpp"

// The shaders' uniform blocks, in std140 layout. The blocks of the same names in render/shaders explain the fields.

namespace kestrune {

/// A GLSL bool takes four bytes.
using ShaderBool = std::uint32_t;

struct alignas(16) CameraUniform {
    Mat4 view_projection;
    Mat4 view;
    Vec3 eye;
    float focal_length;
    Vec2 target_size;
    Vec2 centre;
    float scale_factor;
    ShaderBool orthographic;
};

struct alignas(16) LightUniform {
    /// The way the light travels.
    Vec3 direction;
    float irradiance;

    bool operator==(const LightUniform&) const = default;
};

struct alignas(16) IblUniform {
    Vec3 color;
    float environment_intensity;
    Vec2 rotation;
    float last_specular_level;
};

struct alignas(16) SkyUniforms {
    struct alignas(16) Palette {
        Vec3 top;
        std::int32_t style;
        Vec3 bottom;
        float grid_spacing;
        Vec3 mid;
    };

    Palette start;
    Palette target;
    Vec4 viewport;
    float progress;
};

struct alignas(16) MaterialParams {
    Vec4 base_color{1.0f};
    Vec3 emissive{0.0f};
    float metallic = 0.0f;
    Vec3 specular{1.0f};
    float roughness = 1.0f;
    float alpha_cutoff = 0.0f;
    ShaderBool blends = false;
    ShaderBool double_sided = false;
    ShaderBool flat_normals = false;

    bool operator==(const MaterialParams&) const = default;
};
static_assert(sizeof(MaterialParams) == 64);

struct alignas(16) TonemapUniform {
    float exposure;
    std::uint32_t sample_count;
    ShaderBool applies_curve;
};

struct alignas(16) OutlineParams {
    Vec3 color;
    float width;
};

/// The camera covers the whole surface, with its own picture in the viewport.
CameraUniform camera_uniform(const Frame& frame);
LightUniform light_uniform(const LightingSettings& lighting);
IblUniform ibl_uniform(const LightingSettings& lighting);
SkyUniforms sky_uniforms(const Frame& frame);

}  // namespace kestrune
