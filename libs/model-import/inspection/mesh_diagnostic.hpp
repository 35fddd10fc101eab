#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "model-import/diagnostic_mesh.hpp"

namespace kestrune {

/// From the least to the most severe.
enum class DiagnosticStatus : std::uint8_t { Ok, Info, Warning, Error };

/// Positions count as one when they round to the same multiples of 0.00001, and normals likewise to 0.001.
struct TopologyStats {
    std::uint64_t vertex_count = 0;
    std::uint64_t index_count = 0;
    /// Only triangles whose three indices are valid are counted, here and everywhere else.
    std::uint64_t triangle_count = 0;
    std::uint64_t referenced_vertex_count = 0;
    std::uint64_t unreferenced_vertex_count = 0;
    std::uint64_t invalid_index_count = 0;
    std::uint64_t unique_position_count = 0;
    std::uint64_t unique_referenced_position_count = 0;
    std::uint64_t positions_with_multiple_normals = 0;
    std::uint64_t indices_used_once = 0;
    std::uint64_t max_index_reuse = 0;
    /// Those that repeat the indices of another, in any order.
    std::uint64_t duplicate_triangle_count = 0;
    std::uint64_t degenerate_triangle_count = 0;
};

struct GeometryStats {
    std::uint64_t finite_position_count = 0;
    std::uint64_t non_finite_position_count = 0;
    /// Around the finite positions.
    std::optional<Aabb> aabb;
};

/// The dot products of the faces' unit normals with the normals stored at their corners.
struct FaceNormalDots {
    float average;
    float min;
};

/// How the stored normals agree with the winding.
struct OrientationStats {
    std::uint64_t flat_triangle_count = 0;
    std::uint64_t smooth_or_custom_triangle_count = 0;
    std::uint64_t reversed_triangle_count = 0;
    /// Absent when none of them is finite.
    std::optional<FaceNormalDots> dots;
};

struct NormalStats {
    std::uint64_t normal_count = 0;
    std::uint64_t finite_normal_count = 0;
    std::uint64_t non_finite_normal_count = 0;
    std::uint64_t zero_normal_count = 0;
    std::uint64_t non_unit_normal_count = 0;
    /// Present exactly when the normals are the file's own.
    std::optional<OrientationStats> orientation;
};

struct MeshDiagnostic {
    std::string label;
    DiagnosticStatus status = DiagnosticStatus::Ok;
    /// In English. Never empty.
    std::vector<std::string> summary;
    TopologyStats topology;
    GeometryStats geometry;
    NormalStats normals;
};

/// Looks for faults in the mesh's data; one without indices is taken in threes. Nothing for a mesh without vertices,
/// without a normal to each, or with fewer than three indices. The result does not depend on the number of workers.
std::optional<MeshDiagnostic> diagnose_mesh(const DiagnosticMesh& mesh);

}  // namespace kestrune
