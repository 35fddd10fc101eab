/*
 * Turns finished mesh statistics into a status and a list of readable lines. The checks compare
 * counts or shares with a limit and pass what they find to `note`, which alone changes the status
 * and the summary. Broken values come first, then baked flat normals, waste and orientation, and
 * the summary keeps that order. Orientation statistics may be absent, and the checks that need
 * them are then left out.
 */
#include "model-import/inspection/verdict.hpp"

#include <fmt/core.h>

#include <algorithm>

namespace kestrune::inspection {
namespace {

using enum DiagnosticStatus;

constexpr float baked_flat_triangle_share = 0.95f;
constexpr float baked_split_position_share = 0.8f;
constexpr float tolerated_unreferenced_share = 0.2f;
constexpr float tolerated_degenerate_share = 0.01f;

// A whole of zero gives 0 and not NaN, so an empty mesh stays under every limit.
float share(std::uint64_t part, std::uint64_t whole) {
    return whole > 0 ? static_cast<float>(part) / static_cast<float>(whole) : 0.0f;
}

// Both shares must be reached: 100 triangles and 50 positions need 95 flat triangles and 40
// positions with several normals.
bool has_baked_flat_normals(const TopologyStats& topology, const OrientationStats& orientation) {
    return share(orientation.flat_triangle_count, topology.triangle_count) >= baked_flat_triangle_share &&
           share(topology.positions_with_multiple_normals, topology.unique_position_count) >=
               baked_split_position_share;
}

void note(MeshDiagnostic& diagnostic, DiagnosticStatus severity, std::string line) {
    // The status can only rise, which relies on the enum running from mild to severe. An Ok noted
    // after an Error leaves the Error standing.
    diagnostic.status = std::max(diagnostic.status, severity);
    diagnostic.summary.push_back(std::move(line));
}

void note_broken_values(MeshDiagnostic& diagnostic) {
    if (const auto count = diagnostic.topology.invalid_index_count)
        note(diagnostic, Error, fmt::format("{} invalid indices", count));
    if (const auto count = diagnostic.geometry.non_finite_position_count)
        note(diagnostic, Error, fmt::format("{} non-finite positions", count));
    if (const auto count = diagnostic.normals.non_finite_normal_count)
        note(diagnostic, Error, fmt::format("{} non-finite normals", count));
}

void note_waste(MeshDiagnostic& diagnostic) {
    const auto& topology = diagnostic.topology;
    // The limit itself is still tolerated: 20 unreferenced vertices of 100 pass, 21 are noted.
    if (share(topology.unreferenced_vertex_count, topology.vertex_count) > tolerated_unreferenced_share)
        note(diagnostic, Warning, fmt::format("many unreferenced vertices: {}", topology.unreferenced_vertex_count));
    if (share(topology.degenerate_triangle_count, topology.triangle_count) > tolerated_degenerate_share)
        note(diagnostic, Warning, fmt::format("degenerate triangles: {}", topology.degenerate_triangle_count));
}

void note_reversed_normals(MeshDiagnostic& diagnostic, const OrientationStats& orientation) {
    if (const auto count = orientation.reversed_triangle_count)
        note(diagnostic, Warning, fmt::format("possible reversed normals on {} triangles", count));
    // This can add a second line beside the count above, or stay silent when only a few triangles
    // are reversed.
    if (const auto& dots = orientation.dots; dots && dots->average < 0.0f) {
        note(diagnostic, Warning,
             fmt::format("mesh-wide winding/normal mismatch: average face-normal dot is {:.3f}", dots->average));
    }
}

}  // namespace

void add_verdict(MeshDiagnostic& diagnostic) {
    const auto& orientation = diagnostic.normals.orientation;
    note_broken_values(diagnostic);
    if (orientation && has_baked_flat_normals(diagnostic.topology, *orientation)) {
        note(
            diagnostic, Info,
            "baked flat normals / split vertices (common for hard-edged or FBX-exported meshes; usually not a defect)");
    }
    note_waste(diagnostic);
    if (orientation) {
        note_reversed_normals(diagnostic, *orientation);
    } else {
        note(diagnostic, Ok, "normals synthesized by importer; normal-orientation checks skipped");
    }
    // Still empty only if orientation was checked and nothing was found, since the branch without
    // orientation writes a line of its own.
    if (diagnostic.summary.empty()) note(diagnostic, Ok, "no major mesh data issue detected by current checks");
}

}  // namespace kestrune::inspection
