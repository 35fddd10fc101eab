/*
 * Checks which triangle corners end up sharing a vertex and what the shared vertex keeps. Corners
 * of an ImportedPrimitive go through merged, which runs the merge alone, or through finished,
 * which passes its result on to assemble_model and finish_static_model, where tangents come into
 * play. The final test starts from models whose vertices are already made. Vertices are numbered
 * by the first corner that uses them, and the expected indices rest on that order. Normals may
 * differ by a hair and still be shared, while a difference in the other data keeps corners apart.
 */
#include <gmock/gmock.h>

#include "loaders/finish_model.hpp"
#include "loaders/triangle_mesh.hpp"
#include "scene/tangents.hpp"
#include "support/files.hpp"

#include <map>
#include <numeric>
#include <vector>

namespace kestrune {
namespace {

using namespace testing;

// The list holds a pointer to `primitive`, which therefore has to live until the merge returns. A
// temporary passed by the caller does, as it lasts to the end of the full expression.
TriangleMesh<StaticVertex> merged(const ImportedPrimitive& primitive) {
    InstanceList list;
    EXPECT_TRUE(list.add({{}, &primitive}));
    return test::must(merge_primitives<StaticVertex>(list, default_vertex_color, {}));
}

TEST(Weld, CornersShareAVertexWhereTheirNormalsPointTheSameWay) {
    // Two triangles on a shared edge, whose second triangle gives the edge's corners `turned` normals.
    const auto vertices_with = [](Vec3 turned) {
        const Vec3 up{0, 0, 1};
        // Corners 3 and 4 repeat the positions of corners 1 and 2. If their normals agree, 6 - 2 =
        // 4 vertices are left, otherwise all 6.
        ImportedPrimitive primitive{
            .positions = Bulk<Vec3>{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}},
            .normals = Bulk<Vec3>{up, up, up, turned, turned, up}};
        const auto mesh = merged(primitive);
        EXPECT_EQ(mesh.unwelded_vertex_count, 6u);
        // A vertex keeps the normal of its first corner.
        for (const auto vertex : {0, 1, 2}) EXPECT_EQ(mesh.vertices[vertex].normal, up);
        EXPECT_EQ(mesh.vertices.back().normal, up);
        return mesh.vertices.size();
    };
    EXPECT_EQ(vertices_with(glm::normalize(Vec3(2e-5f, -2e-5f, 1))), 4u);
    EXPECT_EQ(vertices_with(Vec3(0, 0, 2)), 4u) << "the same direction at another length";
    EXPECT_EQ(vertices_with(Vec3(1, 0, 0)), 6u) << "a hard edge";
    EXPECT_EQ(vertices_with(glm::normalize(Vec3(1e-3f, 0, 1))), 6u) << "a crease a picture can show";
    EXPECT_EQ(vertices_with(Vec3(NAN, 0, 1)), 6u);

    // A normal that is not a number agrees with its own bytes alone, at the first corner too.
    const Vec3 up{0, 0, 1};
    const Vec3 odd{NAN, 0, 1};
    // All corners share one position, so the normals alone decide. Compared as numbers, NaN
    // differs even from itself, and each odd corner would get a vertex of its own: three of them
    // and one for `up`, 4 in place of 2.
    const auto mesh = merged({.positions = Bulk<Vec3>(6, Vec3(0)), .normals = Bulk<Vec3>{odd, up, odd, up, odd, up}});
    EXPECT_EQ(mesh.vertices.size(), 2u);
    EXPECT_THAT(mesh.indices, ElementsAre(0, 1, 0, 1, 0, 1));
}

/// A model of the primitive, with a normal map where `normal_mapped`.
RuntimeModel finished(const ImportedPrimitive& primitive, bool normal_mapped, std::uint8_t normal_uv_set = 0) {
    RuntimeMaterial material;
    // The texture has no pixels; filling the slot is enough to make these tests' models count as
    // normal mapped.
    if (normal_mapped) material.textures[TextureSlot::Normal] = std::make_shared<MaterialTexture>();
    material.mappings[TextureSlot::Normal].uv_set = normal_uv_set;
    auto model = assemble_model(merged(primitive), {material});
    finish_static_model(model, {.normalize = false});
    return model;
}

TEST(Weld, CornersThatDifferInAnythingButTheirNormalsDirectionStayApart) {
    // Two triangles on a shared edge, whose second triangle gives the edge's corners, 3 and 5, something of their own.
    const auto vertices_with = [](auto&& change, bool normal_mapped = false) {
        ImportedPrimitive primitive{
            .positions = Bulk<Vec3>{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}},
            .normals = Bulk<Vec3>(6, Vec3(0, 0, 1)),
            .colors = Bulk<Vec4>(6, Vec4(1)),
            .joints = Bulk<UVec4>(6, UVec4(0)),
            .weights = Bulk<Vec4>(6, rigid_weights)};
        Bulk<Vec2> uvs{{0, 0}, {1, 0}, {0, 1}, {1, 0}, {1, 1}, {0, 1}};
        // Runs before the coordinates are moved into the primitive, since a change may edit either
        // of them.
        change(primitive, uvs);
        primitive.uv_sets.push_back(std::move(uvs));
        return finished(primitive, normal_mapped).vertex_count();
    };
    using Change = void (*)(ImportedPrimitive&, Bulk<Vec2>&);
    // Each change touches corners 3 and 5 alike, so both ends of the shared edge split and the
    // count goes from 4 to 6. Joints and weights have to split it too, although the merge here
    // makes StaticVertex.
    const std::vector<std::pair<const char*, Change>> apart{
        {"texture coordinates", [](ImportedPrimitive&, Bulk<Vec2>& uvs) { uvs[3].x = uvs[5].x = 0.5f; }},
        {"colour",
         [](ImportedPrimitive& p, Bulk<Vec2>&) {
             p.colors = Bulk<Vec4>{{1, 1, 1, 1}, {1, 1, 1, 1}, {1, 1, 1, 1}, {1, 0, 0, 1}, {1, 1, 1, 1}, {1, 0, 0, 1}};
         }},
        {"joints",
         [](ImportedPrimitive& p, Bulk<Vec2>&) {
             p.joints = Bulk<UVec4>{UVec4(0), UVec4(0), UVec4(0), UVec4(1, 0, 0, 0), UVec4(0), UVec4(1, 0, 0, 0)};
         }},
        {"weights",
         [](ImportedPrimitive& p, Bulk<Vec2>&) {
             p.weights = Bulk<Vec4>{rigid_weights,      rigid_weights, rigid_weights,
                                    {0.5f, 0.5f, 0, 0}, rigid_weights, {0.5f, 0.5f, 0, 0}};
         }},
    };
    EXPECT_EQ(vertices_with([](ImportedPrimitive&, Bulk<Vec2>&) {}), 4u);
    for (const auto& [what, change] : apart) EXPECT_EQ(vertices_with(change), 6u) << what;

    // The second triangle mirrors the texture across the shared edge: it turns the other way there.
    const auto mirrored = [](ImportedPrimitive&, Bulk<Vec2>& uvs) { uvs[4] = {0, 0}; };
    EXPECT_EQ(vertices_with(mirrored, true), 6u) << "the turn of the texture, where a normal map reads tangents";
    EXPECT_EQ(vertices_with(mirrored, false), 4u) << "nothing reads tangents";
}

TEST(Weld, EachSideOfAMirroredSeamKeepsItsOwnTangents) {
    // Two quads side by side, the texture mirrored from one onto the other: u runs from the seam at x = 0 outwards.
    Bulk<Vec3> positions;
    Bulk<Vec2> mirrored, plain;
    for (const float side : {1.0f, -1.0f}) {
        const Vec2 square[] = {{0, 0}, {1, 0}, {1, 1}, {0, 0}, {1, 1}, {0, 1}};
        for (auto corner : square) {
            // Swapping x and y reverses the order of the corners, which makes up for the negated x
            // below, so both quads wind the same way.
            if (side < 0) corner = Vec2(corner.y, corner.x);
            // Plus zero, since -0 is not the same bytes as the other side.
            positions.push_back({side * corner.x + 0.0f, corner.y, 0});
            mirrored.push_back(corner);
            // This set runs on evenly across the seam. If the tangents were taken from it when the
            // normal map reads the other one, the seam would look unmirrored.
            plain.push_back(Vec2(positions.back()) * 0.5f + 0.5f);
        }
    }
    Bulk<StaticVertex> unwelded;
    for (std::size_t i = 0; i < positions.size(); ++i) {
        unwelded.push_back({positions[i], {0, 0, 1}, Vec4(1), mirrored[i], default_tangent});
    }
    Bulk<std::uint32_t> corners(positions.size());
    std::iota(corners.begin(), corners.end(), 0u);
    // The reference: each corner has its own vertex, numbered like the corner, so no sharing can
    // blend the tangents of the two sides.
    compute_static_tangents(unwelded, corners);

    // Whichever set the normal map reads is the one mirrored.
    for (const std::uint8_t set : {0, 1}) {
        SCOPED_TRACE(set);
        ImportedPrimitive primitive{.positions = positions, .normals = Bulk<Vec3>(positions.size(), Vec3(0, 0, 1))};
        primitive.uv_sets =
            set == 0 ? std::vector<SharedArray<Vec2>>{mirrored} : std::vector<SharedArray<Vec2>>{plain, mirrored};
        const auto model = finished(primitive, true, set);
        const auto& vertices = std::get<Bulk<StaticVertex>>(model.vertices);
        ASSERT_EQ(model.indices.size(), positions.size());
        for (std::size_t corner = 0; corner < positions.size(); ++corner) {
            // Going through the indices compares corner by corner, whatever vertices were shared.
            // A seam welded across would give one side the other's tangent.
            EXPECT_LT(glm::distance(vertices[model.indices[corner]].tangent, unwelded[corner].tangent), 1e-6f)
                << corner;
        }
    }
}

TEST(Weld, NormalsThatPointTheSameWayWeldTheSameWhateverTheThreads) {
    // Corners at 1000 positions, with normals a little apart and, at some, a hard edge.
    constexpr std::size_t count = 300'000;
    Bulk<Vec3> positions(count);
    Bulk<Vec3> normals(count);
    const auto is_hard = [](std::size_t i) { return i % 7 == 3; };
    const auto normal_of = [&](std::size_t i) {
        // The soft normals lean by -2e-5 to 2e-5 in x, in steps of 1e-6. Corners 1 and 1001 share
        // the position 919 and lean by 1.1e-5 and 1.5e-5, yet must become one vertex with the
        // normal of corner 1.
        return is_hard(i) ? Vec3(1, 0, 0) : Vec3(static_cast<float>(i * 31 % 41) * 1e-6f - 2e-5f, 0, 1);
    };
    for (std::size_t i = 0; i < count; ++i) {
        positions[i] = Vec3(static_cast<float>(i * 7919 % 1000), 0, 0);
        normals[i] = normal_of(i);
    }
    std::map<std::pair<float, bool>, std::uint32_t> vertex_of;
    std::vector<std::size_t> first_corners;
    std::vector<std::uint32_t> indices;
    for (std::size_t i = 0; i < count; ++i) {
        // The size is the next free number and is stored only if the key is new. This plain loop
        // sets the order that the weld has to reproduce, however its work is divided.
        const auto [entry, is_new] = vertex_of.try_emplace({positions[i].x, is_hard(i)}, first_corners.size());
        if (is_new) first_corners.push_back(i);
        indices.push_back(entry->second);
    }

    // The arrays are moved from here on, so the check below calls normal_of again instead of
    // reading `normals`.
    const auto mesh = merged({.positions = std::move(positions), .normals = std::move(normals)});
    ASSERT_EQ(mesh.vertices.size(), first_corners.size());
    for (std::size_t k = 0; k < first_corners.size(); ++k) {
        ASSERT_LT(glm::distance(mesh.vertices[k].normal, glm::normalize(normal_of(first_corners[k]))), 1e-6f) << k;
    }
    EXPECT_THAT(mesh.indices, ElementsAreArray(indices));
}

SkinnedVertex skinned(Vec3 position) {
    return {position, {0, 0, 1}, Vec4(default_vertex_color, 1.0f), Vec2(0), default_tangent, UVec4(0), rigid_weights};
}

TEST(Weld, VerticesThatALoaderMadeItselfShareWhereTheyAreTheSameBytes) {
    const StaticVertex corner{{1, 0, 0}, {0, 0, 1}, Vec4(default_vertex_color, 1.0f), Vec2(0), default_tangent};
    RuntimeModel model{
        .vertices = Bulk<StaticVertex>{{{0, 0, 0}, corner.normal, corner.color, Vec2(0), default_tangent},
                                       corner,
                                       corner,
                                       {{0, 1, 0}, corner.normal, corner.color, Vec2(0), default_tangent}},
        .indices = {0, 1, 3, 3, 2, 0},
        .sub_meshes = {{.count = 6}},
        .materials = {{}}};
    // Vertices 1 and 2 are the same bytes and become one, which moves the old vertex 3 down to 2:
    // the indices 0, 1, 3, 3, 2, 0 turn into 0, 1, 2, 2, 1, 0. The placed count remains at the 4
    // from before sharing.
    finish_static_model(model, {.normalize = false});
    EXPECT_EQ(model.vertex_count(), 3u);
    EXPECT_THAT(model.indices, ElementsAre(0, 1, 2, 2, 1, 0));
    EXPECT_EQ(model.placed_vertices(), 4u);

    // The same joint number names a joint of each skin.
    const RuntimeSceneGraph graph{.nodes = {{.name = "joint", .is_joint = true}}, .skins = {{.joints = {0}}}};
    // Vertices 2 and 3 repeat the bytes of 0 and 1, but the second draw unit uses another skin.
    // Sharing them would let one skeleton's joint 0 move the other's mesh, so all four have to
    // stay.
    RuntimeModel characters{
        .vertices = Bulk<SkinnedVertex>{skinned({0, 0, 0}), skinned({1, 0, 0}), skinned({0, 0, 0}), skinned({1, 0, 0})},
        .indices = {0, 1, 1, 2, 3, 3},
        .sub_meshes = {{.count = 3, .skin = SkinRef{0, 0}}, {.first = 3, .count = 3, .skin = SkinRef{1, 0}}},
        .materials = {{}},
        .scene_graphs = {graph, graph}};
    finish_skinned_model(characters, Mat4(1.0f), {.normalize = false});
    EXPECT_EQ(characters.vertex_count(), 4u);
    EXPECT_THAT(characters.indices, ElementsAre(0, 1, 1, 2, 3, 3));
}

}  // namespace
}  // namespace kestrune
