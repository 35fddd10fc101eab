/*
 * Converts between directions and the texels of a cube, which lie face by face and row by row in
 * one array. Filling a cube goes from texel to direction with texel_direction, and sampling goes
 * back with face_point. The two are inverses, so a change to the axes or signs of one needs the
 * same change in the other.
 */
#include "render/ibl/cube_map.hpp"

#include <algorithm>

#include "base/parallel.hpp"

namespace kestrune {
namespace {

/// A face, and a point on it with both coordinates from -1 to 1.
struct FacePoint {
    std::uint32_t face;
    Vec2 at;
};

// The longest axis picks the face, and dividing by it brings the point onto the cube: (2, 1, -1)
// gives face 0 at (0.5, -0.5). The direction must not be zero.
FacePoint face_point(Vec3 d) {
    const Vec3 a = glm::abs(d);
    if (a.x >= a.y && a.x >= a.z) return {d.x > 0 ? 0u : 1u, Vec2(d.x > 0 ? -d.z : d.z, -d.y) / a.x};
    if (a.y >= a.z) return {d.y > 0 ? 2u : 3u, Vec2(d.x, d.y > 0 ? d.z : -d.z) / a.y};
    return {d.z > 0 ? 4u : 5u, Vec2(d.z > 0 ? d.x : -d.x, -d.y) / a.z};
}

CubeMap unfilled_cube_map(std::uint32_t size) {
    return {size, Bulk<Vec3>(std::size_t{CubeMap::face_count} * size * size)};
}

}  // namespace

CubeMap make_cube_map(std::uint32_t size, FunctionRef<Vec3(Vec3)> radiance) {
    CubeMap cube = unfilled_cube_map(size);
    // Each task writes one row of one face, so none share a texel, but `radiance` must bear being
    // called from several threads at once.
    parallel_tasks(std::size_t{CubeMap::face_count} * size, [&](std::size_t row) {
        for (auto texel = row * size; texel < (row + 1) * size; ++texel) {
            cube.texels[texel] = radiance(glm::normalize(texel_direction(size, texel)));
        }
    });
    return cube;
}

Vec3 texel_direction(std::uint32_t size, std::size_t texel) {
    // Counts through all the faces: with a size of 4, texel 21 is in row 5, which is row 1 of face
    // 1.
    const auto row = texel / size;
    const Vec2 at = (Vec2(texel % size, row % size) + 0.5f) * (2.0f / static_cast<float>(size)) - 1.0f;
    switch (row / size) {
        case 0: return {1.0f, -at.y, -at.x};
        case 1: return {-1.0f, -at.y, at.x};
        case 2: return {at.x, 1.0f, at.y};
        case 3: return {at.x, -1.0f, -at.y};
        case 4: return {at.x, -at.y, 1.0f};
        default: return {-at.x, -at.y, -1.0f};
    }
}

Vec3 sample_cube_map(const CubeMap& cube, Vec3 direction) {
    const auto [face, at] = face_point(direction);
    const auto size = static_cast<float>(cube.size);
    const Vec2 texel = glm::clamp((at + 1.0f) * (0.5f * size) - 0.5f, 0.0f, size - 1.0f);
    // Stopping at size - 2 leaves a neighbour on the same face: at the far edge of a cube of 8,
    // texel.x is 7, x is 6 and t.x is 1.
    const auto x = std::min(static_cast<std::uint32_t>(texel.x), cube.size - 2);
    const auto y = std::min(static_cast<std::uint32_t>(texel.y), cube.size - 2);
    const Vec2 t = texel - Vec2(x, y);

    const Vec3* upper = &cube.texels[(std::size_t{face} * cube.size + y) * cube.size + x];
    const Vec3* lower = upper + cube.size;
    return glm::mix(glm::mix(upper[0], upper[1], t.x), glm::mix(lower[0], lower[1], t.x), t.y);
}

CubeMap halve_cube_map(const CubeMap& cube) {
    CubeMap half = unfilled_cube_map(cube.size / 2);
    for (std::size_t texel = 0; texel < half.texels.size(); ++texel) {
        const Vec3* upper = &cube.texels[2 * (texel / half.size) * cube.size + 2 * (texel % half.size)];
        const Vec3* lower = upper + cube.size;
        half.texels[texel] = (upper[0] + upper[1] + lower[0] + lower[1]) * 0.25f;
    }
    return half;
}

}  // namespace kestrune
