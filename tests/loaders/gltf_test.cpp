/*
 * Builds small glTF documents as text, runs them through the loader, and checks the loaded model:
 * where triangle corners stand at rest and in a pose, which textures and factors a material ends
 * up with, and when pixels are held or decoded again. Most documents come from load_gltf, which
 * supplies a shared set of accessors, so a test writes just its nodes, meshes and materials and
 * refers to accessors by number. Corners are found by draw unit, often looked up by node name in
 * the hierarchy. The Draco and GLB builders further down make files that the shared document
 * cannot express.
 */
#include <draco/compression/encode.h>
#include <draco/mesh/triangle_soup_mesh_builder.h>

#include "base/encoding.hpp"
#include "base/text.hpp"
#include "image/encode.hpp"
#include "loaders/gltf/material.hpp"
#include "loaders/load_model.hpp"
#include "loaders/slot_pixels.hpp"
#include "scene/texture_preview.hpp"
#include "support/files.hpp"
#include "support/loaded_model.hpp"
#include "support/log.hpp"
#include "support/near.hpp"

namespace kestrune {
namespace {

using namespace test;
using namespace testing;
using enum TextureSlot;

/// Loads a document with the given members and these accessors, all in one buffer view.
///
///     0 a triangle   1 its joints (the second vertex names one that no skin has)   2 its weights
///     3 the times 0, 2   4 a spline from (0, 0, 0) to (0, 0, 8)   5 the line from (0, 0, 0) to (6, 0, 0), and one more
///     6 an inverse bind matrix that moves by (0, -100, 0)   7 the time 0 alone   8 the point (0, 0, 3)
///     9, 10 two sets of texture coordinates for the triangle
Result<RuntimeModel> load_gltf(std::string_view members) {
    std::string data;
    std::vector<std::string> accessors;
    // The offset is read from data.size() before the values are appended, so it marks where this
    // accessor's own bytes begin. Swapping the two steps would point each accessor at the end of
    // its data. The first accessor takes 36 bytes, so the second starts at 36 and the third at 48.
    // The order of the calls is the numbering that the tests use; a new accessor belongs at the
    // end.
    const auto add = [&](std::string_view type, int component, int count, const auto&... values) {
        accessors.push_back(
            fmt::format(R"({{"bufferView":0,"byteOffset":{},"type":"{}","componentType":{},"count":{}}})", data.size(),
                        type, component, count));
        append_binary(data, values...);
    };
    const Vec3 origin(0), tangent(99);
    add("VEC3", 5126, 3, origin, Vec3(1, 0, 0), Vec3(0, 1, 0));
    // Component type 5121 is an unsigned byte, so each four-byte int fills a whole VEC4: the
    // second vertex reads as joints (200, 0, 0, 0), the others as four zeros.
    add("VEC4", 5121, 3, 0, 200, 0);
    add("VEC4", 5126, 3, rigid_weights, rigid_weights, rigid_weights);
    add("SCALAR", 5126, 2, 0.0f, 2.0f);
    // A cubic spline stores three values for a key: the tangent going in, the value, and the
    // tangent going out. Two keys therefore need six values. The tangents are large so that a
    // mistake in using them shows. Halfway between the keys, equal tangents cancel, which is why a
    // pose at time 1 gives exactly 4.
    add("VEC3", 5126, 6, tangent, origin, tangent, tangent, Vec3(0, 0, 8), tangent);
    // The third value is spare for a sampler, whose input has two times. It counts where three are
    // needed: as a third instance's translation or as a morph target's offset for the third
    // corner.
    add("VEC3", 5126, 3, origin, Vec3(6, 0, 0), tangent);
    add("MAT4", 5126, 1, translation_matrix({0, -100, 0}));
    add("SCALAR", 5126, 1, 0.0f);
    add("VEC3", 5126, 1, Vec3(0, 0, 3));
    add("VEC2", 5126, 3, Vec2(0, 0), Vec2(1, 0), Vec2(0, 1));
    add("VEC2", 5126, 3, Vec2(0.5f, 0.5f), Vec2(0.25f, 0.75f), Vec2(1, 1));

    const TempDir folder;
    // The buffer travels inside the document as a data URI, so one written file is enough. The
    // members go in as an argument rather than as part of the format text, so their braces are
    // written singly; the format text itself has to double its own.
    const auto json = fmt::format(
        R"({{"asset":{{"version":"2.0"}},"buffers":[{{"byteLength":{0},"uri":"data:application/gltf-buffer;base64,{1}"}}],
            "bufferViews":[{{"buffer":0,"byteLength":{0}}}],"accessors":[{2}],{3}}})",
        data.size(), encode_base64(as_bytes(data)), join(accessors, ","), members);
    return load_runtime_model(folder.write("model.gltf", json), as_authored);
}

// This and one_clip end in a comma so that they can stand in front of other members. Neither may
// come last, or the JSON would not parse.
const std::string one_mesh = R"("meshes":[{"primitives":[{"attributes":{"POSITION":0,"JOINTS_0":1,"WEIGHTS_0":2}}]}],)";

/// Slides node 0 along x and, on a spline, node 1 along z.
const std::string one_clip = R"("animations":[{
    "samplers":[{"input":3,"output":5},{"input":3,"output":4,"interpolation":"CUBICSPLINE"}],
    "channels":[{"sampler":0,"target":{"node":0,"path":"translation"}},
                {"sampler":1,"target":{"node":1,"path":"translation"}}]}],)";

// Searches depth first and gives the first draw unit of the first node with that name. SIZE_MAX
// means that the name is nowhere in this part of the tree, and the loop then goes on to the next
// sibling. A node that is found but has no mesh throws from at(0) instead.
std::size_t draw_unit_of(const std::vector<HierarchyNode>& tree, std::string_view name) {
    for (const auto& node : tree) {
        if (node.name == name) return node.meshes.at(0);
        if (const auto below = draw_unit_of(node.children, name); below != SIZE_MAX) return below;
    }
    return SIZE_MAX;
}

// At time 1 the clip has moved node 0 by 3 along x and node 1 by 4 along z. The second corner
// starts at (1, 0, 0), so the carried mesh reaches (4, 0, 0), and the joint, a child of node 0,
// reaches (4, 0, 4). The skinned mesh follows its joint and the inverse bind matrix, while its own
// translation of 50 has no effect. No channel reaches the last node, which keeps its matrix in
// both states.
TEST(GltfSkinned, EveryKindOfMeshStandsAndMovesWithItsNode) {
    auto model = must(load_gltf(one_mesh + one_clip + R"(
        "skins":[{"joints":[1],"inverseBindMatrices":6}],
        "nodes":[{"name":"carried","mesh":0,"children":[1]},
                 {"name":"joint","mesh":0,"children":[2]},
                 {"name":"held","mesh":0,"translation":[0,3,0]},
                 {"name":"skinned","mesh":0,"skin":0,"translation":[50,50,50]},
                 {"name":"still","mesh":0,"matrix":[2,0,0,0, 0,2,0,0, 0,0,2,0, 0,0,5,1]}])"));
    struct Case {
        std::string_view node;
        Vec3 at_rest, posed;
    };
    // The corner checked is the one whose joint number is 200, while the skin has a single joint.
    // The skinned row therefore also requires that such a vertex follows the skin's joint instead
    // of being lost.
    const Case cases[] = {{"carried", {1, 0, 0}, {4, 0, 0}},
                          {"joint", {1, 0, 0}, {4, 0, 4}},
                          {"held", {1, 3, 0}, {4, 3, 4}},
                          {"skinned", {1, -100, 0}, {4, -100, 4}},
                          {"still", {2, 0, 5}, {2, 0, 5}}};
    ASSERT_EQ(model.sub_meshes.size(), std::size(cases));
    // The bounds are in the viewer's axes, where file (x, y, z) becomes (x, -z, y). The file's z
    // runs from 0 to the still node's 5 and gives -5 to 0; its y runs from the skinned mesh's -100
    // to the held mesh's 3 + 1 and gives -100 to 4.
    EXPECT_EQ(model.bounds, (Aabb{{0, -5, -100}, {2, 0, 4}}));
    // A clip without a name is called after its number in the file.
    EXPECT_EQ(model.scene_graphs.at(0).clips.at(0).name, "Animation 0");

    const auto second_corner = [&](std::string_view node) {
        return skinned_corner(model, draw_unit_of(model.inspection.hierarchy, node), 1);
    };
    for (const auto& mesh : cases) EXPECT_THAT(second_corner(mesh.node), IsNear(mesh.at_rest)) << mesh.node;
    pose_at(model, 0, 1);
    for (const auto& mesh : cases) EXPECT_THAT(second_corner(mesh.node), IsNear(mesh.posed)) << mesh.node;
}

// Nodes 0 and 1 name each other as children, and node 3 names itself. The walk over the hierarchy
// has to stop at a node that it is already inside, or it would never end. The first corner sits at
// the origin, so its position is the sum of the two motions, 3 along x and 4 along z, each counted
// once.
TEST(GltfSkinned, SurvivesCyclesAndSkinsWithoutJoints) {
    auto model = must(load_gltf(one_mesh + one_clip + R"(
        "skins":[{"joints":[1,0,3]},{"joints":[]}],"scenes":[{"nodes":[0,1]}],
        "nodes":[{"children":[1]},{"children":[0,2],"mesh":0,"skin":0},{"mesh":0,"skin":1},{"children":[3]}])"));
    pose_at(model, 0, 1);
    EXPECT_THAT(skinned_corner(model, 0, 0), IsNear(Vec3(3, 0, 4)));
}

// Both nodes move without a skin, under a parent that mirrors x. The mesh also has a line
// primitive, which is left out because a triangle stands beside it; lines alone are an error, as a
// later test shows.
TEST(GltfAnimated, NodesWithoutASkinPlayTheirClips) {
    auto model = must(load_gltf(one_clip + R"(
        "materials":[{"name":"unused"},{"alphaMode":"BLEND","pbrMetallicRoughness":{"baseColorFactor":[1,1,1,0.5]}}],
        "meshes":[{"primitives":[{"attributes":{"POSITION":0},"material":1},{"attributes":{"POSITION":0},"mode":1}]}],
        "nodes":[{"children":[1],"scale":[-1,1,1]},{"mesh":0}])"));
    ASSERT_THAT(model.scene_graphs, Not(IsEmpty()));
    // The mirror turns the triangle inside out, so the last two indices are swapped to keep its
    // front side. The third corner checked below is therefore the file's second vertex, (1, 0, 0),
    // mirrored to (-1, 0, 0).
    EXPECT_THAT(model.indices, ElementsAre(0, 2, 1));
    EXPECT_TRUE(model.sub_meshes.at(0).transparent);
    // The material that nothing uses is not listed. The number in a made-up name counts the listed
    // materials, so the file's material 1 becomes "Material 0".
    EXPECT_THAT(model.inspection.materials,
                ElementsAre(AllOf(Field(&MaterialTextureInfo::name, "Material 0"),
                                  Field(&MaterialTextureInfo::material_slot, model.sub_meshes[0].material))));

    EXPECT_THAT(skinned_corner(model, 0, 2), IsNear(Vec3(-1, 0, 0)));
    // The parent slides along x, the child on a spline up z, and the parent's mirror carries the child.
    pose_at(model, 0, 1);
    EXPECT_THAT(skinned_corner(model, 0, 2), IsNear(Vec3(2, 0, 4)));
    // At the last key the parent stands at x = 6. Its scale mirrors the corner but not its own
    // translation, which gives 6 - 1 = 5; the child's 8 along z is not touched by a mirror in x.
    pose_at(model, 0, 2);
    EXPECT_THAT(skinned_corner(model, 0, 2), IsNear(Vec3(5, 0, 8)));
}

TEST(GltfAnimated, ClipsPlayAsTheirSamplersSayAndAPoseClipPoses) {
    auto model = must(load_gltf(R"("animations":[
        {"samplers":[{"input":3,"output":5,"interpolation":"STEP"},{"input":3,"output":4,"interpolation":"CUBICSPLINE"}],
         "channels":[{"sampler":0,"target":{"node":0,"path":"translation"}},
                     {"sampler":1,"target":{"node":1,"path":"translation"}}]},
        {"name":"Sit_Pose","samplers":[{"input":7,"output":8}],"channels":[{"sampler":0,"target":{"node":0,"path":"translation"}}]}],
        "meshes":[{"primitives":[{"attributes":{"POSITION":0}}]}],
        "nodes":[{"name":"stepping","mesh":0},{"name":"curving","mesh":0},
                 {"name":"turned","mesh":0,"rotation":[0,0,0.8,0.8]}])"));
    // A clip whose one key is at time 0 has no length. Posing it at 0.5 must still apply that key,
    // and the clock must stay at 0, as the end of this test checks.
    EXPECT_EQ(model.scene_graphs.at(0).clips.at(1).duration, 0.0f);
    const auto corner_of = [&](std::string_view node) {
        return skinned_corner(model, draw_unit_of(model.inspection.hierarchy, node), 1);
    };

    // A quarter turn about z, written a little long.
    EXPECT_THAT(corner_of("turned"), IsNear(Vec3(0, 1, 0)));
    pose_at(model, 0, 1.5f);
    EXPECT_THAT(corner_of("stepping"), IsNear(Vec3(1, 0, 0))) << "a step holds the first key";
    pose_at(model, 0, 0.5f);
    // The tangents, per second, span the two seconds between the keys.
    const float tangent_part = 2 * 99 * 0.09375f;
    EXPECT_THAT(corner_of("curving"), IsNear(Vec3(1 + tangent_part, tangent_part, 8 * 0.15625f + tangent_part)));
    pose_at(model, 1, 0.5f);
    EXPECT_THAT(corner_of("stepping"), IsNear(Vec3(1, 0, 3)));
    EXPECT_EQ(model.scene_graphs.at(0).time, 0.0f);
}

// Goes two nodes past the joint limit of one palette. The nodes share a sampler, so the second
// corner of each unit must reach 1 + 3 = 4; a unit that is left out of the palettes or reads
// another's wrong entry would miss it.
TEST(GltfAnimated, MoreAnimatedNodesThanAPaletteHoldsAllMove) {
    constexpr std::size_t count = max_skin_joints + 2;
    std::vector<std::string> nodes, channels;
    for (std::size_t i = 0; i < count; ++i) {
        nodes.push_back(R"({"mesh":0})");
        channels.push_back(fmt::format(R"({{"sampler":0,"target":{{"node":{},"path":"translation"}}}})", i));
    }
    auto model = must(load_gltf(fmt::format(
        R"("animations":[{{"samplers":[{{"input":3,"output":5}}],"channels":[{}]}}],
           "meshes":[{{"primitives":[{{"attributes":{{"POSITION":0}}}}]}}],"nodes":[{}])",
        join(channels, ","), join(nodes, ","))));
    pose_at(model, 0, 1);
    ASSERT_EQ(model.sub_meshes.size(), count);
    for (std::size_t unit = 0; unit < count; ++unit) EXPECT_THAT(skinned_corner(model, unit, 1), IsNear(Vec3(4, 0, 0)));
}

// A channel that drives morph weights moves no node, so the model gets no scene graph and keeps
// static vertices.
TEST(GltfStatic, MorphWeightsAloneLeaveTheModelStill) {
    const auto model = must(load_gltf(R"(
        "animations":[{"samplers":[{"input":3,"output":5}],"channels":[{"sampler":0,"target":{"node":0,"path":"weights"}}]}],
        "meshes":[{"primitives":[{"attributes":{"POSITION":0}}]}],"nodes":[{"mesh":0}])"));
    EXPECT_THAT(model.scene_graphs, IsEmpty());
    EXPECT_TRUE(std::holds_alternative<Bulk<StaticVertex>>(model.vertices));
}

/// Where a static model puts a corner of a draw unit.
Vec3 static_corner(const RuntimeModel& model, std::size_t draw_unit, std::size_t corner) {
    // The corner is counted in the draw unit's index list, not in the vertex buffer, so a change
    // in the winding would change which vertex it names.
    return plain_vertex(model, model.indices.at(model.sub_meshes.at(draw_unit).first + corner)).position;
}

/// glTF's +Y up becomes the viewer's +Z up.
Vec3 from_gltf_axes(Vec3 p) { return {p.x, -p.z, p.y}; }

TEST(GltfStatic, InstancesPlaceACopyOfTheMeshEach) {
    // Three copies along accessor 5's translations, each turned half round x by accessor 2's (1, 0, 0, 0).
    const auto model = must(load_gltf(R"("meshes":[{"primitives":[{"attributes":{"POSITION":0}}]}],
        "nodes":[{"mesh":0,"translation":[0,0,10],
                  "extensions":{"EXT_mesh_gpu_instancing":{"attributes":{"TRANSLATION":5,"ROTATION":2}}}}])"));
    ASSERT_EQ(model.sub_meshes.size(), 3u);
    const float offsets[] = {0, 6, 99};
    for (std::size_t copy = 0; copy < 3; ++copy) {
        // The offset is the instance's translation plus the node's 10 along z. The third copy
        // takes the spare value (99, 99, 99), so its z is 109. The half turn comes before the
        // offset: it takes the third corner from (0, 1, 0) to (0, -1, 0) about the copy's own
        // origin.
        const Vec3 offset(offsets[copy], copy == 2 ? 99 : 0, copy == 2 ? 109 : 10);
        EXPECT_THAT(static_corner(model, copy, 2), IsNear(from_gltf_axes(offset + Vec3(0, -1, 0)))) << copy;
    }
    // The counts cover the copies, three vertices and one face for each, and the single node lists
    // the three draw units that it placed.
    EXPECT_EQ(model.inspection.vertices, 9u);
    EXPECT_EQ(model.inspection.tri_faces, 3u);
    EXPECT_THAT(model.inspection.hierarchy.at(0).meshes, ElementsAre(0, 1, 2));
    ASSERT_TRUE(model.diagnostic_mesh);
    EXPECT_EQ(model.diagnostic_mesh()->positions.size(), 9u);
}

TEST(GltfStatic, MorphWeightsShapeTheRest) {
    // Accessor 5 moves the second corner by (6, 0, 0): a weight of 0.5 puts it at x = 4.
    const std::string morphed_mesh =
        R"("meshes":[{"weights":[0.5],"primitives":[{"attributes":{"POSITION":0},"targets":[{"POSITION":5}]}]}],)";
    const auto by_mesh = must(load_gltf(morphed_mesh + R"("nodes":[{"mesh":0}])"));
    EXPECT_THAT(static_corner(by_mesh, 0, 1), IsNear(Vec3(4, 0, 0)));

    // A node's own weights hold over the mesh's, and the nodes that keep the mesh's share its shape.
    const auto by_node = must(load_gltf(morphed_mesh + R"("nodes":[{"name":"own","mesh":0,"weights":[1]},
        {"name":"none","mesh":0,"weights":[0]},{"name":"mesh's","mesh":0,"weights":[0.5]}])"));
    const auto corner_at = [&](std::string_view node) {
        return static_corner(by_node, draw_unit_of(by_node.inspection.hierarchy, node), 1);
    };
    EXPECT_THAT(corner_at("own"), IsNear(Vec3(7, 0, 0)));
    EXPECT_THAT(corner_at("none"), IsNear(Vec3(1, 0, 0)));
    EXPECT_THAT(corner_at("mesh's"), IsNear(Vec3(4, 0, 0)));
}

/// A file whose one primitive is a triangle that only a Draco decoder can read, with two sets of texture coordinates:
/// the corners' x and y, and a tenth of them. A morphed one has a target that moves the second corner by (6, 0, 0), at
/// the weight 0.5.
std::string compressed_triangle(bool morphed = false) {
    constexpr float corners[3][3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    // The second set is a tenth of the first, so that a swap of the two, or one copied over the
    // other, is visible after decoding.
    constexpr float uvs[2][3][2] = {{{0, 0}, {1, 0}, {0, 1}}, {{0, 0}, {0.1f, 0}, {0, 0.1f}}};
    draco::TriangleSoupMeshBuilder builder;
    builder.Start(1);
    const int position = builder.AddAttribute(draco::GeometryAttribute::POSITION, 3, draco::DT_FLOAT32);
    builder.SetAttributeValuesForFace(position, draco::FaceIndex(0), corners[0], corners[1], corners[2]);
    std::vector<int> uv_ids;
    for (const auto& set : uvs) {
        uv_ids.push_back(builder.AddAttribute(draco::GeometryAttribute::TEX_COORD, 2, draco::DT_FLOAT32));
        builder.SetAttributeValuesForFace(uv_ids.back(), draco::FaceIndex(0), set[0], set[1], set[2]);
    }
    draco::Encoder encoder;
    draco::EncoderBuffer bytes;
    // Sequential encoding keeps the vertices in the order in which they were given. Morph targets
    // lie outside the compressed data and are matched to the decoded vertices by number, so
    // another order would move the wrong corner.
    encoder.SetEncodingMethod(draco::MESH_SEQUENTIAL_ENCODING);
    // A failed encoding gives an empty text, which does not parse as a glTF document, so the test
    // that loads it stops there.
    if (!encoder.EncodeMeshToBuffer(*builder.Finalize(), &bytes).ok()) return {};
    std::string offsets;
    append_binary(offsets, Vec3(0), Vec3(6, 0, 0), Vec3(0));
    // Accessor 0 has no buffer view: it gives the type and count, and the positions themselves
    // exist only in the Draco data. The ids that the builder returned are the ones the extension
    // uses to tell positions and the two coordinate sets apart. The second buffer holds three
    // offsets of 12 bytes and is written either way, but only a morphed file has a target that
    // refers to it.
    return fmt::format(
        R"({{"asset":{{"version":"2.0"}},"extensionsRequired":["KHR_draco_mesh_compression"],
            "buffers":[{{"byteLength":{0},"uri":"data:application/gltf-buffer;base64,{1}"}},
                       {{"byteLength":36,"uri":"data:application/gltf-buffer;base64,{5}"}}],
            "bufferViews":[{{"buffer":0,"byteLength":{0}}},{{"buffer":1,"byteLength":36}}],
            "accessors":[{{"type":"VEC3","componentType":5126,"count":3}},
                         {{"bufferView":1,"type":"VEC3","componentType":5126,"count":3}}],"nodes":[{{"mesh":0}}],
            "meshes":[{{{6}"primitives":[{{"attributes":{{"POSITION":0}},{7}
                "extensions":{{"KHR_draco_mesh_compression":{{"bufferView":0,
                    "attributes":{{"POSITION":{2},"TEXCOORD_0":{3},"TEXCOORD_1":{4}}}}}}}}}]}}]}})",
        bytes.size(), encode_base64(as_bytes(std::string_view(bytes.data(), bytes.size()))), position, uv_ids[0],
        uv_ids[1], encode_base64(as_bytes(offsets)), morphed ? R"("weights":[0.5],)" : "",
        morphed ? R"("targets":[{"POSITION":1}],)" : "");
}

// Skinned, animated and compressed models must each offer a diagnostic mesh, and calling it must
// give one. Its positions stay in the file's axes: the third corner is (0, 1, 0), where the
// viewer's axes would make it (0, 0, 1).
TEST(Gltf, EveryRoadKeepsAMeshDiagnostic) {
    const TempDir folder;
    const std::pair<std::string_view, Result<RuntimeModel>> cases[] = {
        {"skinned", load_gltf(one_mesh + R"("skins":[{"joints":[0]}],"nodes":[{"mesh":0,"skin":0}])")},
        {"animated", load_gltf(one_mesh + one_clip + R"("nodes":[{"mesh":0}])")},
        {"compressed", load_runtime_model(folder.write("a.gltf", compressed_triangle()), as_authored)}};
    for (const auto& [name, model] : cases) {
        ASSERT_TRUE(model && model->diagnostic_mesh) << name;
        const auto made = model->diagnostic_mesh();
        ASSERT_TRUE(made) << name;
        const auto& mesh = *made;
        EXPECT_EQ(mesh.name, "GLTF mesh");
        EXPECT_THAT(std::vector(mesh.positions.begin(), mesh.positions.end()),
                    ElementsAre(Vec3(0, 0, 0), Vec3(1, 0, 0), Vec3(0, 1, 0)))
            << name;
        EXPECT_THAT(std::vector(mesh.indices.begin(), mesh.indices.end()), ElementsAre(0, 1, 2)) << name;
    }
}

TEST(GltfDraco, TheFirstTwoSetsOfTextureCoordinatesAreDecoded) {
    const TempDir folder;
    const auto model = must(load_runtime_model(folder.write("a.gltf", compressed_triangle()), as_authored));
    for (const auto& vertex : std::get<Bulk<StaticVertex>>(model.vertices)) {
        EXPECT_THAT(vertex.second_uv, IsNear(vertex.uv / 10.0f));
    }
}

TEST(GltfDraco, MorphWeightsShapeACompressedPrimitive) {
    const TempDir folder;
    const auto model = must(load_runtime_model(folder.write("a.gltf", compressed_triangle(true)), as_authored));
    EXPECT_THAT(static_corner(model, 0, 1), IsNear(Vec3(4, 0, 0)));
}

// Mode 0 draws points and mode 1 lines. Three points become a cloud of point vertices, while lines
// alone leave nothing that can be drawn, so the load fails.
TEST(GltfStatic, PointsMakeACloudAndLinesAnError) {
    const auto with_mode = [](int mode) {
        return load_gltf(fmt::format(
            R"("nodes":[{{"mesh":0}}],"meshes":[{{"primitives":[{{"attributes":{{"POSITION":0}},"mode":{}}}]}}])",
            mode));
    };
    EXPECT_THAT(must(with_mode(0)).vertices, VariantWith<Bulk<PointVertex>>(SizeIs(3)));
    EXPECT_FALSE(with_mode(1));
}

// The alpha of 0 comes from the vertex colours, since the material names no factor or texture. It
// counts only when the material blends; an opaque one ignores it.
TEST(GltfStatic, TranslucentVertexColoursMakeABlendingMaterialTransparent) {
    // Accessor 2 is (1, 0, 0, 0) throughout.
    const auto load = [](std::string_view alpha_mode) {
        return must(load_gltf(fmt::format(R"("materials":[{{"alphaMode":"{}"}}],
            "meshes":[{{"primitives":[{{"attributes":{{"POSITION":0,"COLOR_0":2}},"material":0}}]}}],
            "nodes":[{{"mesh":0}}])",
                                          alpha_mode)));
    };
    const auto blending = load("BLEND");
    EXPECT_THAT(std::get<Bulk<StaticVertex>>(blending.vertices),
                Each(Field(&StaticVertex::color, Eq(Vec4(1, 0, 0, 0)))));
    EXPECT_TRUE(blending.sub_meshes.at(0).transparent);
    EXPECT_FALSE(load("OPAQUE").sub_meshes.at(0).transparent);
}

TEST(GltfStatic, PointsTakeTheColoursOfTheirMaterial) {
    // Texels red, green, blue and white; the second set of texture coordinates falls on white, blue and, repeated,
    // red.
    const auto png =
        must(encode_png(Image{2, 2, {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255}}));
    // Loads points with the given extra attributes and material and gives their colours in order.
    // The attributes text continues the list after POSITION, so it must hold at least one entry.
    // Points alone are the model's own vertices; beside triangles they are kept in a separate
    // list, and the colours must come out the same.
    const auto colors = [&](std::string_view attributes, std::string_view material, bool beside_triangles = false) {
        const auto model = must(load_gltf(fmt::format(
            R"("images":[{{"uri":"data:image/png;base64,{}"}}],"textures":[{{"source":0}}],"materials":[{}],
               "meshes":[{{"primitives":[{{"attributes":{{"POSITION":0,{}}},"mode":0,"material":0}}{}]}}],
               "nodes":[{{"mesh":0}}])",
            encode_base64(png), material, attributes, beside_triangles ? R"(,{"attributes":{"POSITION":0}})" : "")));
        const auto& points = beside_triangles ? model.points : std::get<Bulk<PointVertex>>(model.vertices);
        std::vector<Vec3> found;
        for (const auto& point : points) found.push_back(point.color);
        return found;
    };
    // The point shader takes sRGB, where linear 0.5 is 0.735.
    const float half = linear_to_srgb(0.5f);
    const std::string material =
        R"({"pbrMetallicRoughness":{"baseColorFactor":[0.5,1,1,1],"baseColorTexture":{"index":0}}})";
    // The coordinates (0.5, 0.5), (0.25, 0.75) and (1, 1) pick white, blue and red. Multiplied by
    // the factor (0.5, 1, 1), white keeps its green and blue, blue loses nothing because its red
    // is already 0, and red is halved. Red vertex colours then remove green and blue, which turns
    // the second point black.
    for (const bool beside_triangles : {false, true}) {
        EXPECT_THAT(colors(R"("TEXCOORD_0":10)", material, beside_triangles),
                    ElementsAre(IsNear(Vec3(half, 1, 1)), IsNear(Vec3(0, 0, 1)), IsNear(Vec3(half, 0, 0))));
    }
    // Red vertex colours.
    EXPECT_THAT(colors(R"("TEXCOORD_0":10,"COLOR_0":2)", material),
                ElementsAre(IsNear(Vec3(half, 0, 0)), IsNear(Vec3(0, 0, 0)), IsNear(Vec3(half, 0, 0))));
    EXPECT_THAT(colors(R"("COLOR_0":2)", "{}"), Each(IsNear(Vec3(1, 0, 0))));
}

TEST(GltfStatic, PointsBesideTrianglesAreDrawnToo) {
    const std::string both = R"("meshes":[{"primitives":[{"attributes":{"POSITION":0}},
                                                       {"attributes":{"POSITION":0},"mode":0}]}],)";
    const auto once = must(load_gltf(both + R"("nodes":[{"mesh":0}])"));
    EXPECT_EQ(once.triangle_count(), 1u);
    EXPECT_EQ(once.points.size(), 3u);
    const auto copies = must(load_gltf(
        both + R"("nodes":[{"mesh":0,"extensions":{"EXT_mesh_gpu_instancing":{"attributes":{"TRANSLATION":5}}}}])"));
    EXPECT_EQ(copies.triangle_count(), 3u);
    ASSERT_EQ(copies.points.size(), 9u);
    // Point 4 is the second corner of the second copy, as a copy has three points: 1 from the
    // corner plus 6 from the translation.
    EXPECT_EQ(copies.points[4].position, from_gltf_axes(Vec3(7, 0, 0)));
}

TEST(GltfStatic, APlainPrimitiveDoesNotHideACompressedOne) {
    SKIP_WITHOUT_SAMPLES();
    const auto path = sample_path("gltf/WaterBottleDraco/WaterBottle.gltf");
    auto json = file_text(path);
    // Puts an element at the front of the first list with that name. The comma after it means that
    // the list must not be empty. Later elements move up by one, so numbers elsewhere in the
    // document now refer to a neighbour.
    const auto prepend = [&](std::string_view list, std::string_view element) {
        json.insert(json.find('[', json.find(fmt::format("\"{}\"", list))) + 1, fmt::format("{},", element));
    };
    // The new accessor takes number 0 from one that only the compressed primitive named, and reads the start of its
    // data.
    prepend("accessors", R"({"bufferView":0,"type":"VEC3","componentType":5121,"count":3})");
    prepend("primitives", R"({"attributes":{"POSITION":0}})");
    const TempDir folder;
    // The document refers to its buffer by a relative name, so the buffer has to lie beside the
    // edited copy. Positions read from its bytes make no sensible shape, but the test compares
    // only triangle counts.
    folder.write("WaterBottle.bin", file_text(sample_path("gltf/WaterBottleDraco/WaterBottle.bin")));
    EXPECT_EQ(must(load_runtime_model(folder.write("mixed.gltf", json))).triangle_count(),
              must(load_runtime_model(path)).triangle_count() + 1);
}

TEST(Gltf, NamesEachExtensionThatItDoesNotReadOnceAndStillDraws) {
    // The result is dropped, so that the log taken below starts with this load.
    take_log();
    const auto model = load_gltf(one_mesh + R"("nodes":[{"mesh":0}],
        "extensionsUsed":["KHR_materials_sheen","KHR_materials_unlit"],
        "extensionsRequired":["KHR_materials_sheen","KHR_materials_iridescence"])");
    ASSERT_TRUE(model);
    EXPECT_EQ(model->triangle_count(), 1u);
    const auto log = take_log();
    // Sheen is in both lists but has one line, and the iridescence line must follow it directly,
    // so a repeat between them would fail. An extension that is required but not read gives a
    // warning here, not a failed load.
    EXPECT_THAT(log, HasSubstr("[WARN] glTF extension KHR_materials_sheen is not read: the model may look different\n"
                               "[WARN] glTF extension KHR_materials_iridescence is not read"));
    EXPECT_THAT(log, Not(HasSubstr("KHR_materials_unlit")));
}

TEST(GltfMaterial, FillsItsSlotsByWorkflow) {
    const auto png = std::make_shared<const Bytes>(must(encode_png(Image{1, 1, {10, 255, 30, 40}})));
    const auto image = std::make_shared<const EncodedImage>(EncodedImage{1, 1, EncodedBytes::kept(png)});
    // Texture 2 names image 5, which does not exist, so a slot that refers to it must stay empty.
    // Image 1 has no name of its own, which the made-up label below depends on.
    const GltfSource source{.document = {.images = {{.uri = "textures/wood.png"}, {}},
                                         .textures = {{.source = 0}, {.source = 1}, {.source = 5}}},
                            .images = {image, image}};
    using gltf::TextureRef;
    const gltf::SpecularGlossiness legacy{.diffuse_texture = TextureRef{0},
                                          .specular_glossiness_texture = TextureRef{1}};
    const gltf::SpecularGlossiness factors_only{.glossiness_factor = 0.25f};
    // Each row lists the first byte expected in each slot, in slot order, with -1 for an empty
    // one. The texel is (10, 255, 30, 40). A metallic factor of 0.2 gives 51. In a metal-roughness
    // map, blue gives metallic 30 and green at half gives roughness 128. Glossiness is the alpha,
    // so 40 becomes a roughness of 255 - 40 = 215, and a factor of 0.25 becomes 191.
    const std::pair<gltf::Material, std::vector<int>> cases[] = {
        {{.metallic_factor = 0.2f, .normal_texture = TextureRef{2}}, {-1, -1, 51, 255, -1, -1, -1}},
        {{.roughness_factor = 0.5f, .metallic_roughness_texture = TextureRef{0}, .occlusion_texture = TextureRef{0}},
         {-1, -1, 30, 128, -1, 10, -1}},
        {{.specular_glossiness = legacy}, {10, -1, -1, 215, -1, -1, 10}},
        // The extension is the material, whatever fallback stands beside it.
        {{.base_color_texture = TextureRef{2},
          .metallic_roughness_texture = TextureRef{0},
          .specular_glossiness = legacy},
         {10, -1, -1, 215, -1, -1, 10}},
        // Without its texture, glossiness is a rough factor and the specular colour the factor alone.
        {{.specular_glossiness = factors_only}, {-1, -1, -1, 191, -1, -1, 255}},
    };
    const auto images = gltf::texture_images(source);
    // One cache serves the whole table, although image 0 is a base colour in one row and a
    // metal-roughness map in another. An entry found by its image alone would put the wrong bytes
    // in a slot.
    TextureCache cache;
    for (const auto& [material, expected] : cases) {
        const auto loaded = gltf::load_gltf_material(source, images, material, cache);
        for (std::size_t slot = 0; slot < texture_slot_count; ++slot) {
            EXPECT_EQ(first_texel(loaded.material, static_cast<TextureSlot>(slot)), expected[slot]) << slot;
        }
    }

    const auto [material, info] = gltf::load_gltf_material(source, images, cases[2].first, cache);
    // The last byte is the alpha. The file's 40 was glossiness, not opacity, so the specular slot
    // must hold 255 there.
    EXPECT_EQ(material.textures[Specular]->pixels.get()->back(), 255);
    EXPECT_EQ(info.previews[BaseColor]->label, "wood.png");
    EXPECT_EQ(info.previews[Roughness]->label, "gltf_image_1_roughness");
    EXPECT_THAT(texture_thumbnail(*info.previews[Roughness]->source).pixels, ElementsAre(215, 215, 215, 255));
}

/// What a material shows: its factors and switches, and what each slot holds.
auto shown(const RuntimeMaterial& material) {
    std::vector<std::tuple<std::string, TextureKind, std::vector<std::uint8_t>>> slots;
    for (const auto& texture : material.textures) {
        if (!texture) slots.emplace_back();
        if (const auto pixels = texture ? texture->pixels.get() : nullptr)
            slots.emplace_back(texture->label, texture->kind, std::vector(pixels->begin(), pixels->end()));
    }
    return std::tuple(material.alpha_mode, material.opacity, material.base_color_factor, material.emissive_factor,
                      material.specular_factor, material.unlit, material.double_sided, slots);
}

auto shown(const MaterialTextureInfo& info) {
    std::vector<std::string> labels;
    for (const auto& preview : info.previews) labels.push_back(preview ? preview->label : "");
    return std::tuple(info.name, info.material_slot, info.base_color_factor, info.specular_workflow, info.kind, labels);
}

// The same members are loaded once as they are and once with a clip in front, which sends them
// down the animated road. The two models may number their materials differently, so each material
// is looked up through its own model's draw unit.
TEST(GltfMaterial, IsTheSameOnEveryRoad) {
    const auto png = must(encode_png(Image{1, 1, {10, 255, 30, 40}}));
    const auto members = fmt::format(R"(
        "images":[{{"uri":"data:image/png;base64,{}"}}],"textures":[{{"source":0}}],
        "materials":[{{"name":"leather","extensions":{{"KHR_materials_pbrSpecularGlossiness":{{
            "diffuseFactor":[0.5,0.25,1,1],"specularFactor":[0.2,0.2,0.2],
            "diffuseTexture":{{"index":0}},"specularGlossinessTexture":{{"index":0}}}}}}}}],
        "meshes":[{{"primitives":[{{"attributes":{{"POSITION":0}},"material":0}}]}}],"nodes":[{{"mesh":0}}])",
                                     encode_base64(png));
    const auto still = must(load_gltf(members));
    const auto animated = must(load_gltf(one_clip + members));
    ASSERT_TRUE(std::holds_alternative<Bulk<PlainVertex>>(still.vertices));
    ASSERT_THAT(animated.scene_graphs, Not(IsEmpty()));

    const auto slot = still.sub_meshes.at(0).material;
    EXPECT_EQ(shown(still.materials.at(slot)), shown(animated.materials.at(animated.sub_meshes.at(0).material)));
    // The specular factor of 0.2 is not multiplied into the pixels: the texel keeps its red of 10,
    // and the factor is compared as a separate value.
    EXPECT_EQ(first_texel(still.materials[slot], Specular), 10);
    ASSERT_EQ(still.inspection.materials.size(), 1u);
    EXPECT_EQ(shown(still.inspection.materials[0]), shown(animated.inspection.materials.at(0)));
}

TEST(GltfMaterial, EachTextureIsReadWithItsSamplerSetAndTransform) {
    const auto png = must(encode_png(Image{1, 1, {10, 255, 30, 255}}));
    const auto members = fmt::format(R"(
        "images":[{{"uri":"data:image/png;base64,{}"}}],
        "samplers":[{{"wrapS":33071,"wrapT":33648,"magFilter":9728,"minFilter":9985}},{{"minFilter":9729}}],
        "textures":[{{"source":0,"sampler":0}},{{"source":0,"sampler":1}},{{"source":0}}],
        "materials":[{{"emissiveFactor":[1,0.5,0],
            "extensions":{{"KHR_materials_emissive_strength":{{"emissiveStrength":4}}}},
            "pbrMetallicRoughness":{{"baseColorTexture":{{"index":0}}}},"normalTexture":{{"index":1,"texCoord":1}},
            "emissiveTexture":{{"index":2,"texCoord":1,"extensions":{{"KHR_texture_transform":{{
                "offset":[0.5,0],"rotation":1.5707964,"scale":[2,3],"texCoord":0}}}}}}}}],
        "meshes":[{{"primitives":[{{"attributes":{{"POSITION":0,"TEXCOORD_0":9,"TEXCOORD_1":10}},"material":0}}]}}],
        "nodes":[{{"mesh":0}}])",
                                     encode_base64(png));
    const auto still = must(load_gltf(members));
    const auto animated = must(load_gltf(one_clip + members));
    ASSERT_TRUE(std::holds_alternative<Bulk<StaticVertex>>(still.vertices));

    using enum TextureWrap;
    using enum TextureFilter;
    // One minFilter holds two choices: 9985 is linear within a level and nearest between levels.
    // 9729 is linear without mipmaps, so its mipmap filter is empty. The third texture names no
    // sampler and must get the defaults.
    const TextureSampling clamped{ClampToEdge, MirroredRepeat, Nearest, Linear, Nearest};
    const TextureSampling without_mipmaps{.mipmap_filter = std::nullopt};
    for (const auto* model : {&still, &animated}) {
        const auto& material = model->materials.at(model->sub_meshes.at(0).material);
        const auto& mappings = material.mappings;
        EXPECT_EQ(mappings[BaseColor], (TextureMapping{.sampling = clamped}));
        EXPECT_EQ(mappings[Normal], (TextureMapping{.uv_set = 1, .sampling = without_mipmaps}));
        // The transform's own set holds; the scale comes first, then a quarter turn, then the offset.
        EXPECT_EQ(mappings[Emissive].uv_set, 0);
        EXPECT_EQ(mappings[Emissive].sampling, TextureSampling{});
        // The scale takes (1, 0) to (2, 0), the turn to (0, -2) and the offset to (0.5, -2). In
        // the same way (0, 1) goes through (0, 3) and (3, 0) to (3.5, 0).
        EXPECT_THAT(Vec2(mappings[Emissive].transform * Vec3(1, 0, 1)), IsNear(Vec2(0.5f, -2)));
        EXPECT_THAT(Vec2(mappings[Emissive].transform * Vec3(0, 1, 1)), IsNear(Vec2(3.5f, 0)));
        // The strength of 4 is multiplied into the factor (1, 0.5, 0).
        EXPECT_EQ(material.emissive_factor, Vec3(4, 2, 0));
    }

    // The tangents follow the normal map's own set, whose u runs otherwise than the first; z is the file's y.
    std::vector<std::pair<Vec2, Vec2>> corners;
    for (const auto& vertex : std::get<Bulk<StaticVertex>>(still.vertices)) {
        corners.emplace_back(vertex.uv, vertex.second_uv);
        // Along the first edge the second set changes by (-0.25, 0.25), along the other by (0.5,
        // 0.5). Solving for the direction in which u grows gives (-2, 1, 0) in the file's axes,
        // which is (-2, 0, 1) in the viewer's.
        EXPECT_THAT(Vec3(vertex.tangent), IsNear(glm::normalize(Vec3(-2, 0, 1))));
    }
    // The vertices may come in another order than the file's, so they are compared as a set. The
    // pairs still make sure that both coordinates belong to the same vertex.
    EXPECT_THAT(corners, UnorderedElementsAre(Pair(Vec2(0, 0), Vec2(0.5f, 0.5f)), Pair(Vec2(1, 0), Vec2(0.25f, 0.75f)),
                                              Pair(Vec2(0, 1), Vec2(1, 1))));
    const auto& skinned = std::get<Bulk<SkinnedVertex>>(animated.vertices);
    EXPECT_THAT(std::vector({skinned[0].second_uv, skinned[1].second_uv, skinned[2].second_uv}),
                UnorderedElementsAre(Vec2(0.5f, 0.5f), Vec2(0.25f, 0.75f), Vec2(1, 1)));
}

/// Four slots from three images: the base colour in the GLB's own buffer, the metal-roughness map in a file beside it,
/// split in two, and the normal map in a data URI.
struct TexturedGlb {
    // The bytes rise by 37 and wrap at 256, so neighbouring channels differ and a mixed-up channel
    // shows. Seed 2 starts 2, 39, 76, 113. Different seeds keep the three images apart.
    static Image gradient(std::uint32_t width, std::uint32_t height, std::uint8_t seed) {
        Image image{width, height};
        for (std::uint32_t i = 0; i < 4 * width * height; ++i) image.pixels.push_back(seed + 37 * i);
        return image;
    }

    // Builds the GLB by hand. The buffer holds 36 bytes of positions, then the PNG, then padding
    // to a multiple of four; the PNG's view gives its length without the padding. The trailer goes
    // after the last chunk and is not counted in the header, so it changes the file but not the
    // model in it.
    std::string file(std::string_view trailer = {}) const {
        const auto color = must(encode_png(gradient(color_width, 2, 1)));
        std::string data;
        append_binary(data, Vec3(0), Vec3(1, 0, 0), Vec3(0, 1, 0));
        const auto image_offset = data.size();
        data += as_text(color);
        data.resize((data.size() + 3) / 4 * 4);
        const auto json = fmt::format(
            R"({{"asset":{{"version":"2.0"}},"buffers":[{{"byteLength":{0}}}],
            "bufferViews":[{{"buffer":0,"byteLength":36}},{{"buffer":0,"byteOffset":{1},"byteLength":{2}}}],
            "accessors":[{{"bufferView":0,"componentType":5126,"type":"VEC3","count":3}}],
            "images":[{{"bufferView":1,"mimeType":"image/png"}},{{"uri":"maps/packed.png"}},
                      {{"uri":"data:image/png;base64,{3}"}}],
            "textures":[{{"source":0}},{{"source":1}},{{"source":2}}],
            "materials":[{{"pbrMetallicRoughness":{{"baseColorTexture":{{"index":0}},
                "metallicRoughnessTexture":{{"index":1}},"roughnessFactor":0.5}},"normalTexture":{{"index":2}},
                "alphaMode":"{4}"}}],
            "meshes":[{{"primitives":[{{"attributes":{{"POSITION":0}},"material":0}}]}}],"nodes":[{{"mesh":0}}]}})",
            data.size(), image_offset, color.size(), encode_base64(must(encode_png(gradient(2, 2, 3)))), alpha_mode);
        std::string glb = "glTF";
        // The 28 bytes are the file header of 12 and two chunk headers of 8. "BIN" counts as four
        // bytes, because its closing zero is part of the chunk type.
        append_binary(glb, 2, std::uint32_t(28 + json.size() + data.size()), std::uint32_t(json.size()));
        append_binary(glb += "JSON" + json, std::uint32_t(data.size()), "BIN");
        return glb + data + std::string(trailer);
    }

    // Writing again with another width replaces the map that a loaded model may still refer to;
    // the tests use this to change the file under it.
    void write_packed(std::uint32_t width) const {
        folder.write("maps/packed.png", must(encode_png(gradient(width, 2, 2))));
    }

    // Pixels that a model does not hold are read again from this folder, so the object has to
    // outlive their use.
    TempDir folder;
    std::uint32_t color_width = 3;
    std::string_view alpha_mode = "OPAQUE";
};

TEST(GltfTextures, PixelsThatAreLetGoAreDecodedAgainFromTheirFileUntilItChanges) {
    const TexturedGlb glb;
    glb.write_packed(3);
    const auto path = glb.folder.write("scene.glb", glb.file());
    const auto model = must(load_runtime_model(path, as_authored));
    const auto& textures = model.materials.at(model.sub_meshes.at(0).material).textures;

    std::map<TextureSlot, Bulk<std::uint8_t>> held;
    for (const auto slot : {BaseColor, Roughness, Metallic, Normal}) {
        ASSERT_TRUE(textures[slot] && textures[slot]->pixels.is_held()) << int(slot);
        // Takes a copy, since the texture's own pixels are let go on the next line and the copy is
        // what later decodes are compared with.
        held[slot] = *textures[slot]->pixels.get();
        textures[slot]->pixels.let_go();
        EXPECT_FALSE(textures[slot]->pixels.is_held());
        EXPECT_EQ(*textures[slot]->pixels.get(), held[slot]) << int(slot);
    }
    // The split is made again with its factor: the roughness is the green channel at half.
    EXPECT_EQ(held[Roughness].front(), unit_to_byte(TexturedGlb::gradient(3, 2, 2).pixels[1] / 255.0f * 0.5f));

    // A file that has changed gives nothing rather than other pixels. The data URI's bytes are the model's own.
    glb.folder.write("scene.glb", glb.file("    "));
    glb.write_packed(4);
    for (const auto slot : {BaseColor, Roughness, Metallic}) EXPECT_EQ(textures[slot]->pixels.get(), nullptr);
    EXPECT_THAT(sample_texture(*textures[BaseColor], 64).pixels, IsEmpty());
    EXPECT_EQ(*textures[Normal]->pixels.get(), held[Normal]);
}

TEST(GltfTextures, LargeImagesAreDecodedWhereTheirPixelsAreAskedForUnlessTheMaterialBlends) {
    TexturedGlb glb{.color_width = 100};
    glb.write_packed(100);
    const auto opaque = must(load_runtime_model(glb.folder.write("opaque.glb", glb.file()), as_authored));
    const auto& textures = opaque.materials.at(opaque.sub_meshes.at(0).material).textures;
    for (const auto slot : {BaseColor, Roughness, Metallic}) {
        const auto& texture = *textures[slot];
        // The size is known although no pixels are held.
        EXPECT_EQ(Vec2(texture.width, texture.height), Vec2(100, 2)) << int(slot);
        EXPECT_FALSE(texture.pixels.is_held()) << int(slot);
        const auto pixels = texture.pixels.get();
        ASSERT_TRUE(pixels) << int(slot);
        EXPECT_FALSE(texture.pixels.is_held()) << "what is made again is not kept";
        // This call makes the thumbnail while the file is still unchanged. The check after the map
        // is rewritten depends on it, as by then the pixels can no longer be had.
        EXPECT_THAT(texture_thumbnail(texture, pixels).pixels, Not(IsEmpty()));
    }
    EXPECT_THAT(*textures[BaseColor]->pixels.get(), ElementsAreArray(TexturedGlb::gradient(100, 2, 1).pixels));
    EXPECT_EQ(textures[Roughness]->pixels.get()->front(),
              unit_to_byte(TexturedGlb::gradient(100, 2, 2).pixels[1] / 255.0f * 0.5f));
    EXPECT_TRUE(textures[Normal]->pixels.is_held()) << "a small image is decoded with its material";
    // Once made, a thumbnail stays though the file changes.
    glb.write_packed(4);
    EXPECT_EQ(textures[Roughness]->pixels.get(), nullptr);
    EXPECT_THAT(texture_thumbnail(*textures[Roughness]).pixels, Not(IsEmpty()));

    // The alpha of a blending material's base colour decides whether its units are drawn among the transparent ones.
    glb.alpha_mode = "BLEND";
    const auto blending = must(load_runtime_model(glb.folder.write("blending.glb", glb.file()), as_authored));
    const auto& base_color = *blending.materials.at(blending.sub_meshes.at(0).material).textures[BaseColor];
    EXPECT_TRUE(base_color.pixels.is_held() && base_color.has_alpha);
    EXPECT_TRUE(blending.sub_meshes.at(0).transparent);
}

}  // namespace
}  // namespace kestrune
