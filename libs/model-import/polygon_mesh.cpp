/*
 * Builds an indexed polygon mesh from loose corners by merging those that share a rounded
 * position. `PolygonSoup::add` stores the corners of each polygon end to end with its arity, and
 * `build_polygon_mesh` later cuts the welded indices apart again by those arities. The two lists
 * must therefore stay in step.
 */
#include "model-import/polygon_mesh.hpp"

#include <algorithm>
#include <array>

#include "base/parallel.hpp"
#include "geometry/weld.hpp"

namespace kestrune {
namespace {

using WeldKey = std::array<std::int64_t, 3>;

// Coordinates 0.0000006 and 0.0000014 both round to 1 and can weld, while 0.0000004 rounds to 0
// and stays apart. Values too large for 64 bits are clamped to the limit.
WeldKey weld_key(Vec3 position) {
    constexpr double steps_per_unit = 1e6;
    const auto quantise = [](double value) {
        return saturating_cast<std::int64_t>(std::round(value * steps_per_unit));
    };
    return {quantise(position.x), quantise(position.y), quantise(position.z)};
}

}  // namespace

bool PolygonSoup::add(std::span<const std::uint32_t> polygon, std::span<const Vec3> positions) {
    // The size test comes first because `max` needs a range that isn't empty. Both tests precede
    // the first push, so a refused polygon leaves no stray corners.
    if (polygon.size() < 3 || std::ranges::max(polygon) >= positions.size()) return false;
    for (const auto index : polygon) corners.push_back(positions[index]);
    arities.push_back(static_cast<std::uint32_t>(polygon.size()));
    return true;
}

PolygonMesh build_polygon_mesh(std::string name, const PolygonSoup& soup, std::size_t source_vertex_count,
                               std::vector<float> normal_lengths, std::size_t uv_set_count) {
    Bulk<WeldKey> keys(soup.corners.size());
    parallel_for(keys.size(), [&](std::size_t i) { keys[i] = weld_key(soup.corners[i]); });
    const auto welding = weld_by_key(keys.size(), [&](std::size_t i) { return keys[i]; });

    PolygonMesh mesh{
        .name = std::move(name), .normal_lengths = std::move(normal_lengths), .uv_set_count = uv_set_count};
    for (const auto corner : welding.kept) mesh.positions.push_back(soup.corners[corner]);
    mesh.polygons.reserve(soup.arities.size());
    // `kept_index` has one entry per corner, in corner order: arities 4 and 3 take entries 0 to 3,
    // then 4 to 6.
    for (auto next = welding.kept_index.begin(); const auto arity : soup.arities) {
        mesh.polygons.emplace_back(next, next + arity);
        next += arity;
    }
    // The `min` stops the unsigned subtraction from wrapping: 8 source vertices and 6 positions
    // give 2, but 4 and 6 give 0.
    mesh.merged_vertex_count = source_vertex_count - std::min(source_vertex_count, mesh.positions.size());
    return mesh;
}

}  // namespace kestrune
