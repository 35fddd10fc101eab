/*
 * Checks `diagnose_mesh` on small hand-made meshes: which inputs it refuses, and what counts,
 * bounds, normal dots and summary lines it reports for others. Accepted meshes go through
 * `diagnose`, which packs the arrays into the input struct and unwraps the result. Many
 * expectations list the report's fields by position, so reordering those fields breaks them. One
 * larger random mesh is compared with counts kept in ordinary sets.
 */
#include "model-import/inspection/mesh_diagnostic.hpp"

#include <gmock/gmock.h>

#include <map>
#include <random>
#include <set>

namespace kestrune {
namespace {

using namespace testing;
using enum DiagnosticStatus;
using Indices = Bulk<std::uint32_t>;

constexpr float nan = std::numeric_limits<float>::quiet_NaN();
constexpr Vec3 up{0, 0, 1};
// Counter-clockwise seen from +z, so the face normal is `up`: vertex normals of `up` agree with
// the winding and `-up` oppose it.
const Bulk<Vec3> corners{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};

MeshDiagnostic diagnose(Bulk<Vec3> positions, Bulk<Vec3> normals, Indices indices = {}, bool generated = false) {
    return diagnose_mesh({"mesh", std::move(positions), std::move(normals), std::move(indices), generated}).value();
}

/// `good` copies of one triangle, and then `degenerate` collapsed ones.
Indices triangles(std::size_t good, std::size_t degenerate = 0) {
    // Parentheses pick the count-and-value constructor. The zeros the loop leaves behind are the
    // collapsed triangles 0, 0, 0.
    Indices indices(3 * (good + degenerate), 0);
    for (std::size_t i = 0; i < 3 * good; ++i) indices[i] = i % 3;
    return indices;
}

TEST(MeshDiagnostic, NeedsVerticesANormalToEachAndThreeIndices) {
    // In turn: no vertices, two normals for three positions, two indices, and two vertices without
    // indices.
    EXPECT_FALSE(diagnose_mesh({"", {}, {}, {0, 1, 2}}));
    EXPECT_FALSE(diagnose_mesh({"", corners, {up, up}, {0, 1, 2}}));
    EXPECT_FALSE(diagnose_mesh({"", corners, {up, up, up}, {0, 1}}));
    EXPECT_FALSE(diagnose_mesh({"", {up, up}, {up, up}}));
}

TEST(MeshDiagnostic, CountsIndicesAndOnlyTrianglesInRange) {
    // The 16 indices make five triangles and a spare 9. Index 3 is past the three vertices, so
    // both 0, 1, 3 triangles drop out. Three remain: a good one, its reverse and a collapsed one.
    // The 6 is how often index 0 occurs, dropped triangles included.
    const auto indexed = diagnose(corners, {up, up, up}, {0, 1, 2, 2, 1, 0, 0, 0, 1, 0, 1, 3, 0, 1, 3, 9});
    EXPECT_THAT(indexed.topology, FieldsAre(3, 16, 3, 3, 0, 3, 3, 3, 0, 0, 6, 1, 1));
    EXPECT_THAT(indexed.normals.orientation, Optional(FieldsAre(1, 2, 1, Optional(FieldsAre(0.0f, -1.0f)))));

    // The product is formed in single precision, where 0.000005 gives exactly a half and rounds up.
    const auto unindexed =
        diagnose({{0.000001f, 0, 0}, {0.000004f, 0, 0}, {0.000005f, 0, 0}, {0, 1, 0}}, {up, {0, 0.001f, 1}, up, up});
    // Scaled by 100000, the first three x values are 0.1, 0.4 and 0.5, which round to 0, 0 and 1.
    // The first two vertices thus share a place but not a normal, leaving three places, one of
    // them with several normals.
    EXPECT_THAT(unindexed.topology, FieldsAre(4, 4, 1, 4, 0, 0, 3, 3, 1, 4, 1, 0, 1));
    EXPECT_THAT(unindexed.normals.orientation, Optional(FieldsAre(0, 1, 0, Eq(std::nullopt))));
}

TEST(MeshDiagnostic, KeepsBrokenValuesOutOfBoundsAndDots) {
    const auto found =
        diagnose({{nan, 7, 7}, {1, 0, 0}, {0, 2, 0}, {0, 7, 7}}, {{0, 0, 0}, {0, 0, nan}, {0, 0, 2}, up});
    EXPECT_THAT(found.geometry, FieldsAre(3, 1, Aabb{{0, 0, 0}, {1, 7, 7}}));
    EXPECT_EQ(found.topology.unique_position_count, 3u);
    EXPECT_THAT(found.normals, FieldsAre(4, 3, 1, 1, 2, Optional(FieldsAre(0, 1, 0, Optional(FieldsAre(1.0f, 0.0f))))));
    EXPECT_FALSE(diagnose(Bulk<Vec3>(3, Vec3(nan)), {up, up, up}).geometry.aabb);
}

TEST(MeshDiagnostic, SumsUpWithTheWorstStatus) {
    const std::string clean = "no major mesh data issue detected by current checks";
    // The indices use vertices 0 to 3, so exactly `spare` are unused: 1 of 5 passes, 2 of 6 warns.
    const auto with_spare_vertices = [](std::size_t spare) {
        auto positions = corners;
        positions.resize(4 + spare, Vec3(1, 1, 0));
        return diagnose(positions, Bulk<Vec3>(positions.size(), up), {0, 1, 2, 1, 3, 2});
    };
    const Bulk<Vec3> two_sided{corners[0], corners[1], corners[2], corners[2], corners[1], corners[0]};
    // Its dot with the face normal is -0.0001, enough for the mesh-wide warning but not for a
    // reversed triangle.
    const Vec3 grazing{1, 0, -0.0001f};
    // One collapsed triangle in 100 passes and two warn, while 98 repeats of a triangle raise
    // nothing. In the last case the 5s are out of range, 0, 1, 1 is collapsed and the trailing 2
    // completes no triangle.
    const struct {
        MeshDiagnostic found;
        DiagnosticStatus status;
        std::vector<std::string> summary;
    } cases[] = {
        {with_spare_vertices(1), Ok, {clean}},
        {with_spare_vertices(2), Warning, {"many unreferenced vertices: 2"}},
        {diagnose(corners, {up, up, up}, triangles(99, 1)), Ok, {clean}},
        {diagnose(corners, {up, up, up}, triangles(98, 2)), Warning, {"degenerate triangles: 2"}},
        {diagnose(two_sided, {up, up, up, -up, -up, -up}),
         Info,
         {"baked flat normals / split vertices (common for hard-edged or FBX-exported meshes; usually not a defect)"}},
        {diagnose(corners, {-up, -up, -up}),
         Warning,
         {"possible reversed normals on 1 triangles",
          "mesh-wide winding/normal mismatch: average face-normal dot is -1.000"}},
        {diagnose(corners, {grazing, grazing, grazing}),
         Warning,
         {"mesh-wide winding/normal mismatch: average face-normal dot is -0.000"}},
        {diagnose(corners, {-up, -up, -up}, {}, true),
         Ok,
         {"normals synthesized by importer; normal-orientation checks skipped"}},
        {diagnose({up, up, Vec3(nan)}, {up, Vec3(nan), Vec3(nan)}, {0, 1, 1, 5, 5, 5, 2}),
         DiagnosticStatus::Error,
         {"3 invalid indices", "1 non-finite positions", "2 non-finite normals", "degenerate triangles: 1"}},
    };
    for (const auto& [found, status, summary] : cases) {
        EXPECT_EQ(found.summary, summary);
        EXPECT_EQ(found.status, status) << summary[0];
    }
}

TEST(MeshDiagnostic, CountsAcrossWorkersWhatPlainSetsCount) {
    constexpr std::uint32_t count = 70'000;
    std::minstd_rand random;
    Bulk<Vec3> positions, normals;
    Indices indices;
    std::map<std::pair<float, float>, std::set<float>> normals_at;
    // A multiset ignores corner order, so turned or reversed copies count as one triangle. Three
    // picks from 60 indices give at most 37,820 such sets, so 70,000 triangles must repeat.
    std::set<std::multiset<std::uint32_t>> distinct_triangles;
    for (std::uint32_t i = 0; i < count; ++i) {
        const auto position = positions.emplace_back(random() % 200, random() % 200, 0);
        normals_at[{position.x, position.y}].insert(normals.emplace_back(random() % 2, 0, 1).x);
        for (int corner = 0; corner < 3; ++corner) indices.push_back(random() % 60);
        distinct_triangles.emplace(indices.end() - 3, indices.end());
    }

    const auto topology = diagnose(positions, normals, indices).topology;
    EXPECT_EQ(topology.unique_position_count, normals_at.size());
    EXPECT_EQ(topology.unique_referenced_position_count, 60u);
    EXPECT_EQ(std::ssize(normals_at) - std::ranges::count(normals_at, 1u, [](auto& at) { return at.second.size(); }),
              topology.positions_with_multiple_normals);
    EXPECT_EQ(topology.duplicate_triangle_count, count - distinct_triangles.size());
}

TEST(MeshDiagnostic, AverageDotKeepsWhatAFloatSumWouldDrop) {
    // Floats just above 2^24 are 2 apart, so adding 1 twice in single precision would leave
    // 16777216. The exact sum, 16777218, divided by 3 is 5592406, which a float holds exactly.
    const Bulk<Vec3> normals{up * 0x1p24f, up, up};
    EXPECT_EQ(diagnose(corners, normals).normals.orientation->dots->average, (0x1p24f + 2) / 3);
}

}  // namespace
}  // namespace kestrune
