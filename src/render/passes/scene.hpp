#pragma once

#include "render/gpu_model.hpp"
#include "render/ibl/environments.hpp"
#include "render/shaders.hpp"
#include "render/uniforms.hpp"

namespace kestrune {

/// What the passes of one picture draw with.
struct Scene {
    ShaderCache& shaders;
    const Frame& frame;
    CameraUniform camera;
    Environments& environments;
    /// The environment that lights it.
    std::size_t preset;
};

/// The sRGB colour of the selection and the skeleton.
inline constexpr Vec3 highlight_color(0.976f, 0.812f, 0.0f);

inline constexpr Vec4 transparent_black(0.0f);

/// The lower four counter-clockwise from the minimum, then the upper four.
inline std::array<Vec3, 8> box_corners(const Aabb& box) {
    const auto& [low, high] = box;
    return {{low,
             {high.x, low.y, low.z},
             {high.x, high.y, low.z},
             {low.x, high.y, low.z},
             {low.x, low.y, high.z},
             {high.x, low.y, high.z},
             high,
             {low.x, high.y, high.z}}};
}

/// A switch beyond the end of its list is on.
inline bool is_switched_on(const std::vector<bool>& switches, std::size_t index) {
    return index >= switches.size() || switches[index];
}

/// Whether lines in front of the sky must be dark to be seen.
inline bool is_light_sky(const SkyPalette& sky) { return sky.top.g + sky.bottom.g > 1.0f; }

}  // namespace kestrune
