#pragma once

#include "base/math.hpp"

namespace kestrune {

/// The density of microfacets that lean by this cosine; `alpha` is the square of the roughness.
inline float ggx_distribution(float n_dot_h, float alpha) {
    const float lobe = alpha / (n_dot_h * n_dot_h * (alpha * alpha - 1.0f) + 1.0f);
    return lobe * lobe / pi;
}

/// Number `index` of `count` microfacet normals about +Z, spread evenly over the distribution.
inline Vec3 ggx_half_vector(std::uint32_t index, std::uint32_t count, float alpha) {
    constexpr float golden_angle = 2.39996323f;

    const float share = (static_cast<float>(index) + 0.5f) / static_cast<float>(count);
    const float tan_squared = alpha * alpha * share / (1.0f - share);
    const float azimuth = golden_angle * static_cast<float>(index);
    return glm::normalize(Vec3(std::sqrt(tan_squared) * Vec2(std::cos(azimuth), std::sin(azimuth)), 1.0f));
}

}  // namespace kestrune
