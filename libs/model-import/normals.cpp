#include "model-import/normals.hpp"

#include <algorithm>
#include <array>

#include "base/parallel.hpp"
#include "geometry/weld.hpp"

namespace kestrune {
namespace {

/// Adds each triangle's normal to `sum_of(vertex)` for its three corners.
template <class SumOf>
void add_face_normals(std::span<const Vec3> positions, std::span<const std::uint32_t> indices, SumOf&& sum_of) {
    const auto corner_count = indices.empty() ? positions.size() : indices.size();
    const auto corner = [&](std::size_t i) -> std::size_t { return indices.empty() ? i : indices[i]; };
    for (std::size_t i = 0; i + 2 < corner_count; i += 3) {
        const auto a = corner(i), b = corner(i + 1), c = corner(i + 2);
        if (std::max({a, b, c}) >= positions.size()) continue;
        const auto normal = area_normal(positions[a], positions[b], positions[c]);
        if (!is_finite(normal)) continue;
        for (const auto vertex : {a, b, c}) sum_of(vertex) += normal;
    }
}

}  // namespace

Bulk<Vec3> smooth_normals_by_index(std::span<const Vec3> positions, std::span<const std::uint32_t> indices,
                                   float min_length) {
    Bulk<Vec3> normals(positions.size(), Vec3(0.0f));
    add_face_normals(positions, indices, [&](std::size_t vertex) -> Vec3& { return normals[vertex]; });
    parallel_for(normals.size(), [&](std::size_t i) { normals[i] = normal_if_longer(normals[i], min_length); });
    return normals;
}

Bulk<Vec3> smooth_normals_by_position(std::span<const Vec3> positions, std::span<const std::uint32_t> indices) {
    // Adding zero turns -0 into +0, the only equal numbers with different bits.
    const auto welding = weld_by_key(positions.size(), [&](std::size_t i) {
        return std::bit_cast<std::array<std::uint32_t, 3>>(positions[i] + 0.0f);
    });
    const auto& group = welding.kept_index;
    Bulk<Vec3> sums(welding.kept.size(), Vec3(0.0f));
    add_face_normals(positions, indices, [&](std::size_t vertex) -> Vec3& { return sums[group[vertex]]; });

    Bulk<Vec3> normals(positions.size());
    parallel_for(normals.size(), [&](std::size_t i) { normals[i] = normalize_or_zero(sums[group[i]]); });
    return normals;
}

}  // namespace kestrune
