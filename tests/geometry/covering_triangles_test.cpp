#include "geometry/covering_triangles.hpp"

#include <gmock/gmock.h>

#include <vector>

namespace kestrune {
namespace {

TEST(CoveringTriangles, TrianglesBetweenTheSamplesAreLeftOutAndTheRestKeepTheirOrder) {
    // In pixels of an 8 x 8 target that has a sample at the centre of each: x and y are in pixels, w is z.
    const auto world = [](Vec2 pixel, float z = 1.0f) { return Vec3((pixel / 4.0f - 1.0f) * z, z); };
    const std::vector<std::array<Vec3, 3>> triangles{
        {world({1.6f, 1.6f}), world({1.9f, 1.6f}), world({1.6f, 1.9f})},         // between four centres
        {world({2.4f, 2.4f}), world({2.7f, 2.4f}), world({2.4f, 2.7f})},         // round a centre
        {world({4.54f, 4.4f}), world({4.8f, 4.4f}), world({4.54f, 4.7f})},       // a hair beside one
        {world({20.1f, 2.1f}), world({20.3f, 2.1f}), world({20.1f, 2.3f})},      // beyond the target
        {world({0.0f, 0.0f}), world({8.0f, 0.0f}), world({0.0f, 8.0f})},         // large
        {world({5.4f, 2.4f}), world({5.4f, 2.7f}), world({5.7f, 2.4f})},         // round a centre, clockwise
        {world({6.6f, 6.6f}), world({6.9f, 6.6f}), world({6.6f, 6.9f}, -1.0f)},  // partly behind the eye
    };
    const std::array units{IndexRange{0, 9}, IndexRange{9, 12}};
    std::vector<Vec3> positions;
    std::vector<std::uint32_t> indices;
    for (const auto& corners : triangles) {
        for (const Vec3 corner : corners) {
            indices.push_back(static_cast<std::uint32_t>(positions.size()));
            positions.push_back(corner);
        }
    }
    const PlacedMesh mesh{positions, indices, units, Mat4(1.0f), Aabb{Vec3(-2.0f), Vec3(2.0f)}};
    const std::array centre{Vec2(0.5f)};
    // Takes (x, y, z) to (x, y, 0, z).
    SampleGrid grid{.view_projection = Mat4(Vec4(1, 0, 0, 0), Vec4(0, 1, 0, 0), Vec4(0, 0, 0, 1), Vec4(0, 0, 0, 0)),
                    .size = Vec2(8.0f),
                    .samples = centre};
    const auto kept_triangles = [&](const DerivedIndices& derived) {
        std::vector<std::uint32_t> kept;
        for (std::size_t i = 0; i < derived.indices.size(); i += 3) kept.push_back(derived.indices[i] / 3);
        return kept;
    };

    const auto covering = sample_covering_triangles(mesh, grid);
    ASSERT_TRUE(covering);
    EXPECT_THAT(kept_triangles(*covering), testing::ElementsAre(1, 2, 4, 5, 6));
    EXPECT_EQ(covering->ranges[0].count, 6);
    EXPECT_EQ(covering->ranges[1].first, 6);
    EXPECT_EQ(covering->ranges[1].count, 9);

    grid.culls_back = true;
    EXPECT_THAT(kept_triangles(*sample_covering_triangles(mesh, grid)), testing::ElementsAre(1, 2, 4, 6));

    // Where it would keep nearly all, the mesh's own list serves.
    grid.culls_back = false;
    grid.size = Vec2(800.0f);
    EXPECT_FALSE(sample_covering_triangles(mesh, grid));
}

}  // namespace
}  // namespace kestrune
