#pragma once

#include <cmath>
#include <cstdint>

#include "base/math.hpp"

namespace kestrune {

/// Where a corner's normal points against the normal of the first corner of its group, in steps of `normal_step` in
/// each component: directions closer than half a step fall in step 0. A normal that is not a number is matched by its
/// bytes alone.
struct NormalCell {
    glm::ivec3 steps{0};
    std::uint32_t by_bytes = 0;

    bool is_first() const { return steps == glm::ivec3(0) && !by_bytes; }
    bool operator==(const NormalCell&) const = default;
};

/// Far less than a pixel shows: normals that turn by 5e-5 radian shade the same to the last bit of colour.
inline constexpr float normal_step = 1e-4f;

inline NormalCell normal_cell(Vec3 normal, Vec3 first) {
    const Vec3 difference = (normalize_or_zero(normal) - normalize_or_zero(first)) / normal_step;
    if (!(std::isfinite(difference.x) && std::isfinite(difference.y) && std::isfinite(difference.z))) {
        return {.by_bytes = 1};
    }
    // Both are unit or zero vectors, so a component is at most 2 / normal_step.
    return {.steps = glm::ivec3(glm::round(difference))};
}

}  // namespace kestrune
