#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/bulk.hpp"
#include "base/math.hpp"

namespace kestrune {

/// A mesh with its n-gons kept whole.
struct PolygonMesh {
    std::string name;
    std::vector<Vec3> positions;
    std::vector<std::vector<std::uint32_t>> polygons;
    /// Of every normal as the file stores it.
    std::vector<float> normal_lengths;
    std::optional<std::string> normals_mapping;
    std::size_t uv_set_count = 0;
    std::size_t merged_vertex_count = 0;
    bool uv_layer_unreadable = false;
};

/// Polygons by the positions of their corners, one polygon after another.
struct PolygonSoup {
    Bulk<Vec3> corners;
    Bulk<std::uint32_t> arities;

    /// Passes over a point, a line, and a polygon with an index outside `positions`. Returns whether it was added.
    bool add(std::span<const std::uint32_t> polygon, std::span<const Vec3> positions);
};

/// Welds the corners whose coordinates round to the same millionths.
PolygonMesh build_polygon_mesh(std::string name, const PolygonSoup& soup, std::size_t source_vertex_count,
                               std::vector<float> normal_lengths, std::size_t uv_set_count);

}  // namespace kestrune
