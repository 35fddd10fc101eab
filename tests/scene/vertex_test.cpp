/*
 * Checks the vertex work done on a mesh before drawing: fitting it into the unit box, transforming
 * normals, computing tangents and packing both into few bits. Lists longer than parallel_threshold
 * are used where results from several workers have to be joined. Expected values are exact where
 * the arithmetic allows it and otherwise bounded by the rounding of the packed format.
 */
#include "scene/placement.hpp"
#include "scene/tangents.hpp"
#include "support/log.hpp"
#include "support/near.hpp"

namespace kestrune {
namespace {

using test::IsNear;
using testing::HasSubstr;

TEST(Placement, FitsALargeListIntoTheUnitBoxPastNaN) {
    std::vector<StaticVertex> vertices(2 * parallel_threshold, {.position = {2, 2, 2}});
    // The extremes sit at both ends of the list, so every share has to reach the final box. It
    // spans (2, 2, 2) to (6, 4, 2), with the NaN ignored; centring on (4, 3, 2) and dividing by
    // the longest side, 4, gives the expected bounds.
    vertices.front().position = {6, 2, 2};
    vertices[1].position = {2, NAN, 2};
    vertices.back().position = {2, 4, 2};
    EXPECT_EQ(normalize_vertices_by_aabb(vertices), (Aabb{{-0.5f, -0.25f, 0}, {0.5f, 0.25f, 0}}));
    EXPECT_EQ(vertices.back().position, Vec3(-0.5f, 0.25f, 0));
}

TEST(Placement, OnlyCentresAPointAndLeavesInfinityAlone) {
    std::vector<StaticVertex> vertices{{.position = {1, 2, 3}}};
    // A single point has no extent to divide by, so it is moved to the origin without scaling.
    normalize_vertices_by_aabb(vertices);
    EXPECT_EQ(vertices[0].position, Vec3(0));

    vertices = {{.position = {1, 2, 3}}, {.position = {INFINITY, 0, 0}}};
    EXPECT_FALSE(usable_bounds(normalize_vertices_by_aabb(vertices)));
    // One infinite coordinate stops the whole list from being changed, finite vertices included.
    EXPECT_EQ(vertices[0].position, Vec3(1, 2, 3));
    EXPECT_THAT(test::take_log(), HasSubstr("non-finite max_extent"));
}

TEST(Placement, NormalsStayPerpendicularUnderUnevenScale) {
    std::vector<StaticVertex> vertices{{.position = {1, 1, 0}, .normal = {3, 2, 0}}};
    // Normals need the inverse scale: (3, 2, 0) becomes (3, 4, 0) and, at unit length, (0.6, 0.8,
    // 0). Scaling it like the position would tilt it off the surface.
    transform_static_vertices(vertices, scale_matrix({1, 0.5f, 1}));
    EXPECT_EQ(vertices[0].position, Vec3(1, 0.5f, 0));
    EXPECT_THAT(vertices[0].normal, IsNear(Vec3(0.6f, 0.8f, 0)));
}

TEST(Placement, APackedNormalIsWithinHalfAStepAndNoNormalStaysNone) {
    for (const Vec3 normal : {Vec3(1, 0, 0), Vec3(0, -1, 0), Vec3(0.6f, 0, -0.8f), Vec3(-0.48f, 0.6f, 0.64f)}) {
        const PlainVertex plain{.normal = normal};
        // A coordinate is rounded to steps of 1/32767, so each is off by at most half a step and
        // the three together by the square root of 3 times that.
        EXPECT_LE(glm::distance(Vec3(plain.normal), normal), 0.5f * std::sqrt(3.0f) / 32767) << normal.x;
    }
    EXPECT_EQ(Vec3(PackedNormal(Vec3(0))), Vec3(0)) << "each face's own is drawn";
    EXPECT_EQ(Vec3(PackedNormal(Vec3(NAN, 2, -2))), Vec3(0)) << "what is no number is no normal";
    EXPECT_EQ(Vec3(PackedNormal(Vec3(0, 2, -2))), Vec3(0, 1, -1)) << "out of range it saturates";
}

TEST(Tangents, FollowUWithTheHandednessOfTheLayout) {
    struct Case {
        Vec2 along_x, along_y;
        Vec4 static_tangent, skinned_tangent;
    };
    // In the second case u runs against x, so the tangent is -x and the handedness turns negative.
    // Where the texture has no extent there is no direction to follow, and the static and skinned
    // versions fall back to different axes.
    const Case cases[] = {
        {{1, 0}, {0, 1}, {1, 0, 0, 1}, {1, 0, 0, 1}},
        {{-1, 0}, {0, 1}, {-1, 0, 0, -1}, {-1, 0, 0, -1}},
        {{0, -1}, {1, 0}, {0, 1, 0, 1}, {0, 1, 0, 1}},
        {{0, 0}, {0, 0}, {0, -1, 0, 1}, {1, 0, 0, 1}},
    };
    // The first triangle names a vertex 3 that does not exist and the last index begins a triangle
    // without an end; both must be skipped, leaving 0, 1, 2.
    const std::vector<std::uint32_t> indices{0, 1, 3, 0, 1, 2, 0};
    for (const auto& layout : cases) {
        const auto triangle = [&]<class Vertex>(Vertex) {
            const Vec3 up(0, 0, 1);
            return std::vector<Vertex>{
                {{0, 0, 0}, up}, {{1, 0, 0}, up, {}, layout.along_x}, {{0, 1, 0}, up, {}, layout.along_y}};
        };
        auto rigid = triangle(StaticVertex{});
        auto skinned = triangle(SkinnedVertex{});
        std::vector<TangentVertex> lean;
        for (const auto& vertex : rigid) lean.push_back({vertex.position, vertex.normal, vertex.uv});
        compute_static_tangents(rigid, indices);
        compute_skinned_tangents(skinned, indices);
        compute_static_tangents(lean, indices);
        EXPECT_THAT(rigid[0].tangent, IsNear(layout.static_tangent));
        EXPECT_THAT(skinned[0].tangent, IsNear(layout.skinned_tangent));
        EXPECT_THAT(unpack_tangent(lean[0].tangent), IsNear(layout.static_tangent));
    }
}

TEST(Tangents, AManyTimesRepeatedQuadGetsTheTangentsOfOneToTheBit) {
    // Two triangles whose texture runs two ways, so that the corners they share sum both.
    const Vec3 up(0, 0, 1);
    const std::vector<StaticVertex> quad{{{0, 0, 0}, up, {}, {0, 0}},
                                         {{1, 0, 0}, up, {}, {0.9f, 0.2f}},
                                         {{1, 1, 0}, up, {}, {0.7f, 1.1f}},
                                         {{0, 1, 0}, up, {}, {-0.3f, 0.8f}}};
    const std::vector<std::uint32_t> quad_indices{0, 1, 2, 0, 2, 3};
    auto one = quad;
    compute_static_tangents(one, quad_indices);

    // More vertices than one worker takes, so that copies fall on both sides of where the workers' shares meet.
    constexpr std::uint32_t copies = 2 * parallel_threshold / 4 + 3;
    std::vector<StaticVertex> many;
    std::vector<std::uint32_t> indices;
    for (std::uint32_t copy = 0; copy < copies; ++copy) {
        for (const auto index : quad_indices) indices.push_back(copy * 4 + index);
        for (auto vertex : quad) {
            // The copies are moved by even whole numbers in rows of 64. Coordinates stay small, so
            // the edges subtract to the very same floats and the tangents can be compared bit for
            // bit.
            vertex.position += Vec3(2.0f * static_cast<float>(copy % 64), 2.0f * static_cast<float>(copy / 64), 0);
            many.push_back(vertex);
        }
    }
    compute_static_tangents(many, indices);
    for (std::size_t i = 0; i < many.size(); ++i) ASSERT_EQ(many[i].tangent, one[i % 4].tangent) << i;
}

TEST(Tangents, PackIntoTenBitsACoordinateAndKeepTheirHandedness) {
    for (const Vec4 tangent : {Vec4(1, 0, 0, 1), Vec4(0, -1, 0, -1), Vec4(0.6f, 0, -0.8f, 1),
                               Vec4(-0.48f, 0.6f, 0.64f, -1), Vec4(0.001f, -0.999f, 0.0447f, -1)}) {
        const Vec4 unpacked = unpack_tangent(pack_tangent(tangent));
        EXPECT_LE(glm::distance(Vec3(unpacked), Vec3(tangent)), 0.5f * std::sqrt(3.0f) / 511) << tangent.x;
        EXPECT_EQ(unpacked.w, tangent.w);
    }
    EXPECT_EQ(pack_tangent({1, 0, 0, 1}), 511u | 1u << 30) << "x in the lowest bits, the handedness in the top";
    // A NaN clears only its own coordinate here, unlike in a packed normal, where it clears all
    // three. A handedness of 0 is read back as 1.
    EXPECT_EQ(unpack_tangent(pack_tangent({NAN, 2, -2, 0})), Vec4(0, 1, -1, 1)) << "out of range it saturates";
}

}  // namespace
}  // namespace kestrune
