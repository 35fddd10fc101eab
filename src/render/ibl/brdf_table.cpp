/*
 * Fills the table row by row, adding up over one set of half vectors what is reflected at each
 * viewing angle, since that set depends on the roughness alone.
 */
#include "render/ibl/brdf_table.hpp"

#include <array>

#include "render/ibl/ggx.hpp"

namespace kestrune {
namespace {

constexpr std::uint32_t sample_count = 256;

using HalfVectors = std::array<Vec3, sample_count>;

// Runs from 1/64 to 63/64 in a table of 32, so a cosine or a roughness of exactly 0 does not
// occur.
float texel_centre(std::uint32_t index) { return (static_cast<float>(index) + 0.5f) / brdf_table_size; }

float smith_visibility(float n_dot_v, float n_dot_l, float alpha) {
    const auto masked = [&](float cosine) { return std::sqrt(glm::mix(cosine * cosine, 1.0f, alpha * alpha)); };
    return 0.5f / (n_dot_l * masked(n_dot_v) + n_dot_v * masked(n_dot_l));
}

Vec2 integrate(float n_dot_v, float alpha, const HalfVectors& half_vectors) {
    const Vec3 to_eye(std::sqrt(1.0f - n_dot_v * n_dot_v), 0.0f, n_dot_v);
    Vec2 sum(0.0f);
    for (const Vec3 half : half_vectors) {
        const float v_dot_h = glm::dot(to_eye, half);
        const float n_dot_l = 2.0f * v_dot_h * half.z - n_dot_v;
        if (n_dot_l <= 0.0f) continue;
        // The half vectors are spread in proportion to the distribution times half.z, so the
        // distribution cancels out and these factors are left. v_dot_h is above 0 here, because
        // n_dot_l, n_dot_v and half.z are.
        const float weight = 4.0f * smith_visibility(n_dot_v, n_dot_l, alpha) * n_dot_l * v_dot_h / half.z;
        const float grazing = 1.0f - v_dot_h;
        const float fresnel = grazing * grazing * grazing * grazing * grazing;
        sum += weight * Vec2(1.0f - fresnel, fresnel);
    }
    // The directions skipped above count as zeros, so the divisor stays the full count.
    return sum / float{sample_count};
}

}  // namespace

std::vector<Vec2> compute_brdf_table() {
    std::vector<Vec2> table;
    for (std::uint32_t row = 0; row < brdf_table_size; ++row) {
        const float alpha = texel_centre(row) * texel_centre(row);
        HalfVectors half_vectors;
        for (std::uint32_t i = 0; i < sample_count; ++i) half_vectors[i] = ggx_half_vector(i, sample_count, alpha);
        for (std::uint32_t column = 0; column < brdf_table_size; ++column) {
            table.push_back(integrate(texel_centre(column), alpha, half_vectors));
        }
    }
    return table;
}

}  // namespace kestrune
