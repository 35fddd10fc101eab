/*
 * Measures a mesh's indices, positions, normals and winding, and leaves the judgement to
 * `add_verdict`. `diagnose_mesh` turns away what cannot be measured and supplies missing indices;
 * `measure_indexed_mesh` then runs the passes in order, since later ones use the counts of earlier
 * ones. Most passes gather partial tallies that `operator+=` joins, so a new field in a tally must
 * be joined there too.
 */
#include "model-import/inspection/mesh_diagnostic.hpp"

#include <array>
#include <numeric>

#include "model-import/inspection/tally.hpp"
#include "model-import/inspection/verdict.hpp"
#include "model-import/normals.hpp"

namespace kestrune {
namespace {

using namespace inspection;

using GridKey = std::array<std::int64_t, 3>;
using Triangle = std::array<std::uint32_t, 3>;

constexpr float position_grid = 100'000.0f;
constexpr float normal_grid = 1'000.0f;
constexpr float negligible_length = 1e-12f;
constexpr float unit_length_tolerance = 0.01f;
// For unit normals this is an angle of about 8 degrees.
constexpr float flat_dot = 0.99f;
// Slightly below zero, so that rounding in a normal at right angles to its face does not make it
// reversed.
constexpr float reversed_dot = -0.001f;

// Rounds to the nearest cell, so equality of keys is not a distance test: at 100,000 cells to a
// unit, 0.0000149 falls in cell 1 and 0.0000151 in cell 2. Huge values saturate instead of
// overflowing the integer.
GridKey grid_key(Vec3 v, float cells_per_unit) {
    const auto cell = [&](float value) { return saturating_cast<std::int64_t>(std::round(value * cells_per_unit)); };
    return {cell(v.x), cell(v.y), cell(v.z)};
}

Triangle triangle_at(const DiagnosticMesh& mesh, std::size_t triangle) {
    return {mesh.indices[3 * triangle], mesh.indices[3 * triangle + 1], mesh.indices[3 * triangle + 2]};
}

// Indices are unsigned, so testing the largest covers all three. Must hold before a corner's
// position or normal is read.
bool is_in_range(const DiagnosticMesh& mesh, Triangle triangle) {
    return std::ranges::max(triangle) < mesh.positions.size();
}

// Works on its own copy, so the caller's mesh keeps its empty index list. Five vertices get 0 to
// 4; the passes over triangles divide by three and so leave out the last two.
DiagnosticMesh with_indices(DiagnosticMesh mesh) {
    if (!mesh.indices.empty()) return mesh;
    Bulk<std::uint32_t> indices(mesh.positions.size());
    std::iota(indices.begin(), indices.end(), 0u);
    mesh.indices = std::move(indices);
    return mesh;
}

/// Returns how often each vertex is used.
Bulk<std::uint32_t> count_indices(const DiagnosticMesh& mesh, TopologyStats& topology) {
    Bulk<std::uint32_t> uses(mesh.positions.size(), 0);
    for (const auto index : mesh.indices) {
        if (index < uses.size()) {
            ++uses[index];
        } else {
            // Counted apart, as `uses` has no entry for it. `index_count` still includes it.
            ++topology.invalid_index_count;
        }
    }
    topology.vertex_count = uses.size();
    topology.index_count = mesh.indices.size();
    topology.unreferenced_vertex_count = std::ranges::count(uses, 0u);
    topology.referenced_vertex_count = uses.size() - topology.unreferenced_vertex_count;
    topology.indices_used_once = std::ranges::count(uses, 1u);
    // Needs at least one vertex, which `diagnose_mesh` has made sure of.
    topology.max_index_reuse = std::ranges::max(uses);
    return uses;
}

struct PositionTally {
    std::uint64_t unique = 0, referenced = 0, with_multiple_normals = 0;

    void operator+=(const PositionTally& other) {
        unique += other.unique;
        referenced += other.referenced;
        with_multiple_normals += other.with_multiple_normals;
    }
};

// Groups the vertices by rounded position and counts each group once, whatever its size. `uses`
// must have an entry for every vertex, as `count_indices` returns it.
void count_unique_positions(const DiagnosticMesh& mesh, std::span<const std::uint32_t> uses, TopologyStats& topology) {
    using Vertex = Keyed<GridKey>;
    const auto position_key = [&](std::size_t vertex) { return grid_key(mesh.positions[vertex], position_grid); };
    const auto is_used = [&](const Vertex& vertex) { return uses[vertex.item] > 0; };
    const auto normals_differ = [&](const Vertex& a, const Vertex& b) {
        const auto first = mesh.normals[a.item], second = mesh.normals[b.item];
        // The exact comparison spares equal normals the rounding.
        return first != second && grid_key(first, normal_grid) != grid_key(second, normal_grid);
    };
    const auto positions = tally_groups<PositionTally>(
        uses.size(), position_key, [&](PositionTally& tally, std::span<const Vertex> group) {
            ++tally.unique;
            tally.referenced += std::ranges::any_of(group, is_used);
            // Comparing neighbours is enough: if no two neighbours differ in their rounded normal,
            // the whole group has the same one.
            tally.with_multiple_normals += std::ranges::adjacent_find(group, normals_differ) != group.end();
        });
    topology.unique_position_count = positions.unique;
    topology.unique_referenced_position_count = positions.referenced;
    topology.positions_with_multiple_normals = positions.with_multiple_normals;
}

std::uint64_t count_duplicate_triangles(const DiagnosticMesh& mesh) {
    // Sorts the corners without a loop, so that order and winding do not matter. For (7, 2, 5),
    // `low` is 2 and `high` is 7, which gives (2, 5, 7); (5, 7, 2) gives the same.
    const auto sorted_corners = [&](std::size_t triangle) {
        const auto [a, b, c] = triangle_at(mesh, triangle);
        const auto low = std::min(a, b), high = std::max(a, b);
        return Triangle{std::min(low, c), std::clamp(c, low, high), std::max(high, c)};
    };
    return tally_groups<std::uint64_t>(mesh.indices.size() / 3, sorted_corners, [&](auto& duplicates, auto group) {
        // A group shares one key, so its first member answers for the range of all. Three equal
        // triangles add 2, as one of them is the original.
        if (is_in_range(mesh, group.front().key)) duplicates += group.size() - 1;
    });
}

struct FinitePositions {
    std::uint64_t count = 0;
    Aabb bounds;

    void operator+=(const FinitePositions& other) {
        count += other.count;
        bounds.add(other.bounds);
    }
};

GeometryStats measure_positions(std::span<const Vec3> positions) {
    const auto finite = tally_items<FinitePositions>(positions.size(), [&](FinitePositions& tally, std::size_t i) {
        // A single point enters as a box whose two corners coincide, so the same joining serves
        // points and partial results.
        if (is_finite(positions[i])) tally += {1, {positions[i], positions[i]}};
    });
    // Without a finite position there is nothing to enclose, so the box is absent.
    return {.finite_position_count = finite.count,
            .non_finite_position_count = positions.size() - finite.count,
            .aabb = finite.count > 0 ? std::optional(finite.bounds) : std::nullopt};
}

struct NormalTally {
    std::uint64_t finite = 0, zero = 0, non_unit = 0;

    void operator+=(const NormalTally& other) {
        finite += other.finite;
        zero += other.zero;
        non_unit += other.non_unit;
    }
};

NormalStats measure_normals(std::span<const Vec3> normals) {
    const auto counts = tally_items<NormalTally>(normals.size(), [&](NormalTally& tally, std::size_t i) {
        // Leaves before the length is taken; the non-finite count is later found by subtraction.
        if (!is_finite(normals[i])) return;
        const float length = glm::length(normals[i]);
        ++tally.finite;
        tally.zero += length <= negligible_length;
        // A zero normal counts here as well, being 1 away from unit length. A length of 0.995
        // passes, 0.98 does not.
        tally.non_unit += std::abs(length - 1.0f) > unit_length_tolerance;
    });
    return {.normal_count = normals.size(),
            .finite_normal_count = counts.finite,
            .non_finite_normal_count = normals.size() - counts.finite,
            .zero_normal_count = counts.zero,
            .non_unit_normal_count = counts.non_unit};
}

struct TriangleTally {
    std::uint64_t in_range = 0, degenerate = 0, flat = 0, reversed = 0, finite_dots = 0;
    /// A float would stop growing at 2^24, which five million triangles reach.
    double dot_sum = 0.0;
    // Neutral for `min`, so a tally without any dots does not disturb the others when joined.
    float min_dot = std::numeric_limits<float>::infinity();

    void operator+=(const TriangleTally& other) {
        in_range += other.in_range;
        degenerate += other.degenerate;
        flat += other.flat;
        reversed += other.reversed;
        finite_dots += other.finite_dots;
        dot_sum += other.dot_sum;
        min_dot = std::min(min_dot, other.min_dot);
    }
};

// A triangle is flat or reversed only when all three corners agree: dots of 1, 0.995 and 0.98 make
// it neither. `face_normal` must have unit length for the thresholds to mean angles.
void add_corner_dots(TriangleTally& tally, const DiagnosticMesh& mesh, Triangle triangle, Vec3 face_normal) {
    bool flat = true, reversed = true;
    for (const auto vertex : triangle) {
        const float dot = glm::dot(face_normal, mesh.normals[vertex]);
        // A NaN fails both comparisons and so clears both flags, before the check below keeps it
        // out of the average.
        flat &= dot > flat_dot;
        reversed &= dot < reversed_dot;
        if (!std::isfinite(dot)) continue;
        ++tally.finite_dots;
        tally.dot_sum += dot;
        tally.min_dot = std::min(tally.min_dot, dot);
    }
    tally.flat += flat;
    tally.reversed += reversed;
}

TriangleTally measure_triangles(const DiagnosticMesh& mesh) {
    return tally_items<TriangleTally>(mesh.indices.size() / 3, [&](TriangleTally& tally, std::size_t i) {
        const auto triangle = triangle_at(mesh, i);
        if (!is_in_range(mesh, triangle)) return;
        // Degenerate triangles are included, so this is the total that `triangle_count` reports.
        ++tally.in_range;
        const auto& points = mesh.positions;
        const auto normal = area_normal(points[triangle[0]], points[triangle[1]], points[triangle[2]]);
        if (glm::length(normal) <= negligible_length) {
            ++tally.degenerate;
        } else if (!mesh.normals_generated) {
            // Generated normals say nothing about the file, so they are not compared with the
            // winding.
            add_corner_dots(tally, mesh, triangle, normal_if_longer(normal, negligible_length));
        }
    });
}

// Whatever is not flat counts as smooth or custom, degenerate triangles included: 10 in range with
// 6 flat and 1 degenerate give 4.
OrientationStats orientation_of(const TriangleTally& triangles) {
    OrientationStats orientation{.flat_triangle_count = triangles.flat,
                                 .smooth_or_custom_triangle_count = triangles.in_range - triangles.flat,
                                 .reversed_triangle_count = triangles.reversed};
    // Avoids dividing by zero, and keeps the infinite starting value of `min_dot` out of the
    // result.
    if (triangles.finite_dots > 0) {
        const double average = triangles.dot_sum / static_cast<double>(triangles.finite_dots);
        orientation.dots = {static_cast<float>(average), triangles.min_dot};
    }
    return orientation;
}

MeshDiagnostic measure_indexed_mesh(const DiagnosticMesh& mesh) {
    MeshDiagnostic diagnostic{
        .label = mesh.name, .geometry = measure_positions(mesh.positions), .normals = measure_normals(mesh.normals)};
    auto& topology = diagnostic.topology;
    // Goes first: the position pass needs `uses`, and the duplicate check needs `max_index_reuse`.
    const auto uses = count_indices(mesh, topology);
    count_unique_positions(mesh, uses, topology);

    const auto triangles = measure_triangles(mesh);
    topology.triangle_count = triangles.in_range;
    topology.degenerate_triangle_count = triangles.degenerate;
    // Triangles that share no vertex, as in every STL file, cannot repeat one another.
    if (topology.max_index_reuse > 1) topology.duplicate_triangle_count = count_duplicate_triangles(mesh);
    if (!mesh.normals_generated) diagnostic.normals.orientation = orientation_of(triangles);
    return diagnostic;
}

}  // namespace

// The tests here are the preconditions of the passes: there is a vertex, and an index valid for
// `positions` is valid for `normals`.
std::optional<MeshDiagnostic> diagnose_mesh(const DiagnosticMesh& mesh) {
    if (mesh.positions.empty() || mesh.normals.size() != mesh.positions.size()) return std::nullopt;
    const auto indexed = with_indices(mesh);
    // Tested after the indices are filled in, so two vertices without indices are refused just as
    // two indices are.
    if (indexed.indices.size() < 3) return std::nullopt;

    auto diagnostic = measure_indexed_mesh(indexed);
    // Runs last, when all the numbers are in place.
    add_verdict(diagnostic);
    return diagnostic;
}

}  // namespace kestrune
