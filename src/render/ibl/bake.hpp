#pragma once

#include <vector>

#include "image/image.hpp"

namespace kestrune {

inline constexpr std::uint32_t specular_cube_size = 256;
inline constexpr std::uint32_t specular_level_count = 6;
inline constexpr std::uint32_t irradiance_cube_size = 16;

/// Texels in the form of `gpu::Format::Rgb9E5`.
using PackedRadiance = Bulk<std::uint32_t>;

/// An environment as the shaders need it, ready to upload.
struct BakedEnvironment {
    /// The picture itself, for the background.
    PackedRadiance panorama;
    std::uint32_t panorama_width = 0;
    std::uint32_t panorama_height = 0;
    /// What a mirror reflects, and then ever rougher metal, each cube half the size of the last.
    std::vector<PackedRadiance> specular_levels;
    /// What a matt white surface reflects.
    PackedRadiance irradiance;
};

/// Takes an equirectangular image of at least one pixel, whose middle column faces +X and whose top row faces +Z.
/// Runs on the worker pool and touches no GPU.
BakedEnvironment bake_environment(const HdrImage& image);

}  // namespace kestrune
