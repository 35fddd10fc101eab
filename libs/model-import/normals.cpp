/*
 * Builds vertex normals by adding up triangle normals and turning each sum into a direction. One
 * pass over the triangles serves both ways of sharing: the caller's `sum_of` decides whether
 * corners meet by index or by position. Triangles are added one after another because they share
 * sums, while the last step writes one slot per vertex and runs in parallel.
 */
#include "model-import/normals.hpp"

#include <algorithm>
#include <array>

#include "base/parallel.hpp"
#include "geometry/facing_sum.hpp"
#include "geometry/weld.hpp"

namespace kestrune {
namespace {

/// Adds each triangle's normal to `sum_of(vertex)` for its three corners.
template <class SumOf>
void add_face_normals(std::span<const Vec3> positions, std::span<const std::uint32_t> indices, SumOf&& sum_of) {
    const auto corner_count = indices.empty() ? positions.size() : indices.size();
    const auto corner = [&](std::size_t i) -> std::size_t { return indices.empty() ? i : indices[i]; };
    // Corners beyond the last full three are dropped: 7 corners give two triangles.
    for (std::size_t i = 0; i + 2 < corner_count; i += 3) {
        const auto a = corner(i), b = corner(i + 1), c = corner(i + 2);
        // One index out of range drops the whole triangle before a position is read.
        if (std::max({a, b, c}) >= positions.size()) continue;
        const auto normal = area_normal(positions[a], positions[b], positions[c]);
        // A single NaN would spoil the sums of all three corners for good.
        if (!is_finite(normal)) continue;
        for (const auto vertex : {a, b, c}) sum_of(vertex).add(normal);
    }
}

}  // namespace

Bulk<Vec3> smooth_normals_by_index(std::span<const Vec3> positions, std::span<const std::uint32_t> indices,
                                   float min_length) {
    Bulk<FacingSum> sums(positions.size());
    add_face_normals(positions, indices, [&](std::size_t vertex) -> FacingSum& { return sums[vertex]; });
    Bulk<Vec3> normals(positions.size());
    parallel_for(normals.size(), [&](std::size_t i) { normals[i] = normal_if_longer(sums[i].toward(), min_length); });
    return normals;
}

Bulk<Vec3> smooth_normals_by_position(std::span<const Vec3> positions, std::span<const std::uint32_t> indices) {
    // Adding zero turns -0 into +0, the only equal numbers with different bits.
    const auto welding = weld_by_key(positions.size(), [&](std::size_t i) {
        return std::bit_cast<std::array<std::uint32_t, 3>>(positions[i] + 0.0f);
    });
    // `group[i]` is the number of vertex i's distinct position, and so its slot in `sums`.
    const auto& group = welding.kept_index;
    Bulk<FacingSum> sums(welding.kept.size());
    add_face_normals(positions, indices, [&](std::size_t vertex) -> FacingSum& { return sums[group[vertex]]; });

    // Where the faces at a position cancel, a vertex takes the side that its own faces are on.
    Bulk<FacingSum> own;
    // The second pass is paid for only when some sum cancels. Otherwise `own` stays empty and zero
    // is passed as the side.
    if (std::ranges::any_of(sums, &FacingSum::cancels)) {
        own.resize(positions.size());
        add_face_normals(positions, indices, [&](std::size_t vertex) -> FacingSum& { return own[vertex]; });
    }
    Bulk<Vec3> normals(positions.size());
    parallel_for(normals.size(), [&](std::size_t i) {
        normals[i] = normalize_or_zero(sums[group[i]].toward(own.empty() ? Vec3(0.0f) : own[i].toward()));
    });
    return normals;
}

}  // namespace kestrune
