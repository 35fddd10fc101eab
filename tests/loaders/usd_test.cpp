#include <gmock/gmock.h>

#include "base/text.hpp"
#include "image/encode.hpp"
#include "loaders/load_model.hpp"
#include "scene/playback.hpp"
#include "support/files.hpp"
#include "support/log.hpp"

namespace kestrune {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;

/// Two quads in the plane z = 0, counter-clockwise from above.
const std::string two_quads = R"(
    point3f[] points = [(0, 0, 0), (1, 0, 0), (1, 1, 0), (0, 1, 0), (2, 0, 0), (2, 1, 0)]
    int[] faceVertexCounts = [4, 4]; int[] faceVertexIndices = [0, 1, 2, 3, 1, 4, 5, 2]
)";

class UsdLoader : public testing::Test {
protected:
    /// "QUADS" in the text stands for `two_quads`.
    Result<RuntimeModel> try_load(std::string_view text, std::string_view metadata = "upAxis = \"Z\"") {
        test::take_log();
        const auto layer = fmt::format("#usda 1.0\n({})\n{}", metadata, replace_all(text, "QUADS", two_quads));
        return load_runtime_model(folder.write("scene.USDA", layer), {.normalize = false});
    }
    RuntimeModel load(std::string_view text) { return test::must(try_load(text)); }

    static const Bulk<StaticVertex>& vertices(const RuntimeModel& model) {
        return std::get<Bulk<StaticVertex>>(model.vertices);
    }

    test::TempDir folder;
};

TEST_F(UsdLoader, MergesMeshesIntoTheUprightWorld) {
    const auto model = test::must(try_load(R"(def Xform "Root" {
        def Mesh "Body" { QUADS }
        def Mesh "Arm" {
            double3 xformOp:translate = (0, 10, 0); token[] xformOpOrder = ["xformOp:translate"]
            point3f[] points = [(0, 0, 0), (1, 0, 0), (1, 1, 0), (0.5, 2, 0), (0, 1, 0)]
            int[] faceVertexCounts = [2, 5]; int[] faceVertexIndices = [0, 1, 0, 1, 2, 3, 4]
        } })",
                                           "defaultPrim = \"Root\"; metersPerUnit = 0.00001"));
    EXPECT_THAT(test::take_log(),
                HasSubstr(R"(USD stage: up_axis=Y, meters_per_unit=0.00001, default_prim=Some("/Root"))"));
    // The quads share an edge, and its corners agree in everything drawn.
    EXPECT_THAT(model.indices, ElementsAre(0, 1, 2, 0, 2, 3, 1, 4, 5, 1, 5, 2, 6, 7, 8, 6, 8, 9, 6, 9, 10));
    EXPECT_EQ(model.bounds->max, Vec3(2, 0, 12));
    EXPECT_EQ(vertices(model)[0].normal, Vec3(0, -1, 0));

    const auto& facts = model.inspection;
    EXPECT_EQ(facts.format + " " + *facts.axis_system, "USDA Y-up");
    EXPECT_THAT(std::vector({facts.vertices, facts.faces, facts.tri_faces, facts.quad_faces, facts.node_count}),
                ElementsAre(11, 5, 3, 2, 2));
    ASSERT_EQ(facts.hierarchy.size(), 1u);
    EXPECT_EQ(facts.hierarchy[0].children.at(0).name, "Arm");
    EXPECT_THAT(facts.hierarchy[0].children[0].meshes, ElementsAre(1));
}

TEST_F(UsdLoader, FollowsTheAuthoredInterpolation) {
    const struct {
        std::string_view metadata;
        int count;
        std::vector<float> u_by_corner;
    } cases[] = {{R"(interpolation = "constant")", 2, {1, 1, 1, 1, 1, 1, 1, 1}},
                 {R"(interpolation = "uniform")", 2, {1, 1, 1, 1, 2, 2, 2, 2}},
                 {R"(interpolation = "vertex")", 8, {1, 2, 3, 4, 2, 5, 6, 3}},
                 {R"(interpolation = "faceVarying")", 6, {1, 2, 3, 4, 5, 6, 0, 0}},
                 {"", 6, {1, 2, 3, 4, 2, 5, 6, 3}},
                 {"", 8, {1, 2, 3, 4, 5, 6, 7, 8}}};
    for (const auto& [metadata, count, u_by_corner] : cases) {
        std::string values;
        for (int i = 1; i <= count; ++i) values += fmt::format("({}, 0.75),", i);
        const auto model = load(fmt::format(R"(def Mesh "M" {{ QUADS float2[] primvars:st = [{}] ({})
            normal3f[] normals = [(0, 0, 2), (3, 0, 0)] (interpolation = "uniform") }})",
                                            values, metadata));
        std::vector<float> found;
        for (const auto& vertex : vertices(model)) found.push_back(vertex.uv.x);
        EXPECT_EQ(found, u_by_corner) << metadata;
        EXPECT_EQ(vertices(model)[0].uv.y, 0.25f);
        EXPECT_EQ(vertices(model)[4].normal, Vec3(1, 0, 0));
    }
}

TEST_F(UsdLoader, KeepsMirroredAndLeftHandedMeshesFacingOutwards) {
    const std::string mirror = R"(float3 xformOp:scale = (-1, 1, 1); token[] xformOpOrder = ["xformOp:scale"];)";
    const std::string left_handed = R"(token orientation = "leftHanded";)";
    for (const auto& [extra, facing] : {std::pair(mirror, 1.0f), {left_handed, -1.0f}, {mirror + left_handed, -1.0f}}) {
        const auto model = load("def Mesh \"M\" { QUADS " + extra + "}");
        const auto corner = [&](int i) { return vertices(model)[model.indices[i]].position; };
        EXPECT_EQ(glm::cross(corner(1) - corner(0), corner(2) - corner(0)), Vec3(0, 0, facing)) << extra;
        EXPECT_EQ(vertices(model)[0].normal, Vec3(0, 0, facing));
    }
}

TEST_F(UsdLoader, SkipsUnsoundMeshes) {
    const std::pair<const char*, const char*> cases[] = {
        {"point3f[] points = None", "no points"},
        {"int[] faceVertexCounts = []", "no face vertex counts"},
        {"int[] faceVertexCounts = [4, 5]", "face vertex counts that do not match its indices"},
        {"int[] faceVertexCounts = [-1, 4]", "face vertex counts that do not match its indices"},
        {"int[] faceVertexIndices = [0, 1, 2, 3, 1, 4, 6, 2]", "face vertex indices outside its points"},
        {"int[] faceVertexIndices = [0, 1, 2, 3, 1, 4, -1, 2]", "face vertex indices outside its points"}};
    for (const auto& [fault, warning] : cases) {
        const auto model =
            load(fmt::format(R"(def Mesh "Good" {{ QUADS }} def "Bad" (references = </Good>) {{ {} }})", fault));
        EXPECT_EQ(model.triangle_count(), 4u);
        EXPECT_THAT(test::take_log(), HasSubstr(fmt::format("[WARN] USD: mesh 'Bad' has {}, skipping", warning)));
    }
}

TEST_F(UsdLoader, SaysWhyAFileGivesNoModel) {
    EXPECT_EQ(try_load(R"(def "A" (references = @gone.usda@) {})").error().message, "No mesh data found in USD file");
    EXPECT_THAT(test::take_log(), HasSubstr("gone.usda' is left out"));
    EXPECT_EQ(try_load(R"(def Mesh "A" {})").error().message, "No renderable mesh data found in USD file");
    EXPECT_EQ(try_load("}").error().message, "Model load error: USD - line 3: expected a prim");
    EXPECT_EQ(load_runtime_model(folder / "absent.usdz").error().message, "IO error: USD file not found");
    EXPECT_THAT(load_runtime_model(test::project_path("tests/usd/fixtures/tile.usda"), {.max_buffer_size = 100})
                    .error()
                    .message,
                HasSubstr("exceeds GPU limit"));
}

TEST_F(UsdLoader, GivesFacesTheMaterialOfTheirSubsetOrElseTheMeshs) {
    folder.write("green.png", test::must(encode_png({1, 1, {0, 255, 0, 255}})));
    const auto model = load(R"(
        def Material "Plain" {}
        def Material "Glass" {
            token outputs:surface.connect = <S.outputs:surface>
            def Shader "S" {
                token info:id = "UsdPreviewSurface"; token outputs:surface; float inputs:opacity = 0.5
                float inputs:metallic.connect = <../Found.outputs:r>; float inputs:roughness.connect = <../Lost.outputs:r>
            }
            def Shader "Found" { token info:id = "UsdUVTexture"; float outputs:r; asset inputs:file = @green.png@ }
            def Shader "Lost" (references = </Glass/Found>) { asset inputs:file = @lost.png@ }
        }
        def Mesh "M" { QUADS
            rel material:binding = </Plain>
            def GeomSubset "Pane" { int[] indices = [1, 7]; rel material:binding = </Glass> }
            def GeomSubset "Tag" { int[] indices = [0, 1] }
            def GeomSubset "Corner" { token elementType = "point"; int[] indices = [0]; rel material:binding = </Glass> }
        })");
    const auto log = test::take_log();
    EXPECT_THAT(log, HasSubstr("USD: could not resolve texture 'lost.png' via asset resolver"));
    EXPECT_THAT(
        log,
        HasSubstr("USD: failed to read material '/Plain': Model load error: USD - no data available, using default"));

    ASSERT_EQ(model.sub_meshes.size(), 2u);
    const auto& pane = model.sub_meshes[0];
    EXPECT_TRUE(pane.transparent && !model.sub_meshes[1].transparent);
    EXPECT_EQ(pane.count, 6u);
    EXPECT_EQ(model.indices[pane.first], 1u);
    EXPECT_EQ(model.materials.size(), 2u);
    EXPECT_THAT(*model.materials[pane.material].textures[TextureSlot::Metallic]->pixels, ElementsAre(182));
    ASSERT_EQ(model.inspection.materials.size(), 1u);
    EXPECT_EQ(model.inspection.materials[0].name, "Glass");
}

TEST_F(UsdLoader, CutsTheDisplayTreeAtItsLimit) {
    std::string text;
    for (int i = 0; i < 1000; ++i) text += "def \"A\" {";
    const auto model = load(text + "def Mesh \"M\" { QUADS }" + std::string(1000, '}'));
    std::size_t depth = 1;
    const auto* node = &model.inspection.hierarchy.at(0);
    for (; !node->children.empty(); ++depth) node = &node->children[0];
    EXPECT_EQ(depth, max_hierarchy_depth);
    EXPECT_THAT(node->meshes, ElementsAre(0));
}

TEST_F(UsdLoader, PlaysTheSkeletonsAnimation) {
    auto model =
        test::must(load_runtime_model(test::project_path("tests/usd/fixtures/arm.usdz"), {.normalize = false}));
    EXPECT_EQ(model.bounds->max.z, 2.0f);
    EXPECT_TRUE(model.inspection.has_base_color_texture);
    auto& graph = model.scene_graphs.at(0);
    EXPECT_EQ(graph.clips.at(0).name, "Bend");
    EXPECT_EQ(graph.clips[0].duration, 1.0f);

    // Half way, the elbow at height 1 has turned by 45 degrees and takes the far end of the tube with it.
    play_clip(graph, 0);
    advance_playback(graph, 0.5f);
    const auto& tip = std::get<Bulk<SkinnedVertex>>(model.vertices).back();
    const auto palette = compute_joint_matrices(graph, 0);
    EXPECT_LT(glm::distance(transform_point(palette.at(tip.joints[0]), {0, 2, 0}), Vec3(-0.7071f, 1.7071f, 0)), 1e-3f);
}

TEST_F(UsdLoader, PlacesASkinnedModelWhereItsSkeletonStandsOrFallsBack) {
    const auto scene = [](std::string_view joint_indices) {
        return fmt::format(R"(def SkelRoot "R" {{
            float xformOp:rotateX = 90; float xformOp:scaleZ = -1
            token[] xformOpOrder = ["xformOp:rotateX", "xformOp:scaleZ"]
            def Skeleton "S" {{ token[] joints = ["A", "A/B"] }}
            def Mesh "M" (apiSchemas = ["SkelBindingAPI"]) {{ QUADS
                int[] primvars:skel:jointIndices = [{0}]; float[] primvars:skel:jointWeights = [{0}]
            }} }})",
                           joint_indices);
    };
    const auto model = load(scene("1, 2, 1, 1, 1, 1"));
    const auto& skinned = std::get<Bulk<SkinnedVertex>>(model.vertices);
    EXPECT_THAT(std::vector({skinned[0].joints[0], skinned[1].joints[0]}), ElementsAre(1, 0));
    EXPECT_LT(glm::distance(model.bounds->max, Vec3(0.02f, 0, 0.01f)), 1e-6f);
    EXPECT_EQ(model.indices[1], 2u) << "the mirror turns the winding";

    // Static, with the two corners that the quads share.
    EXPECT_EQ(vertices(load(scene("1"))).size(), 6u);
    const auto log = test::take_log();
    EXPECT_THAT(log, HasSubstr("USD: mesh 'M' vertex count (6) != skinning vertex count (1)"));
    EXPECT_THAT(log, HasSubstr("(No renderable skinned mesh data found in USD file), falling back to static"));
}

}  // namespace
}  // namespace kestrune
