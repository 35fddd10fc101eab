#pragma once

#include "base/function.hpp"
#include "base/math.hpp"
#include "image/image.hpp"

namespace kestrune {

/// Radiance by direction: six square faces in the GPU's order and orientation.
struct CubeMap {
    static constexpr std::uint32_t face_count = 6;

    std::uint32_t size = 0;
    Bulk<Vec3> texels;
};

/// Calls `radiance` with the unit direction of every texel, on the worker pool.
CubeMap make_cube_map(std::uint32_t size, FunctionRef<Vec3(Vec3)> radiance);

/// Points at the centre of a texel on the cube from -1 to 1, so it is not of unit length.
Vec3 texel_direction(std::uint32_t size, std::size_t texel);

/// Bilinear within the face that the direction points at.
Vec3 sample_cube_map(const CubeMap& cube, Vec3 direction);

/// The mean of every four texels. The size must be even.
CubeMap halve_cube_map(const CubeMap& cube);

}  // namespace kestrune
