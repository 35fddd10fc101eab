/*
 * Writes small USD layers as text into a temporary folder, loads them with load_runtime_model, and
 * compares the vertices, indices, draw units, materials, inspection facts and log lines that come
 * out. Static scenes go through the helpers of UsdLoader and read back PlainVertex data; moving
 * characters are put together by moving_character, posed by moved_position, and judged by where a
 * corner lands. The two-quad patch pasted in for QUADS has six points and eight corners, few
 * enough to work out the expected numbers by hand. The helpers empty the log before they load, so
 * a test has to read it before its next load.
 */
#include <gmock/gmock.h>

#include "base/text.hpp"
#include "image/encode.hpp"
#include "loaders/load_model.hpp"
#include "scene/playback.hpp"
#include "support/files.hpp"
#include "support/loaded_model.hpp"
#include "support/log.hpp"
#include "support/two_sided_sheet.hpp"

namespace kestrune {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;

/// Two quads in the plane z = 0, counter-clockwise from above.
const std::string two_quads = R"(
    point3f[] points = [(0, 0, 0), (1, 0, 0), (1, 1, 0), (0, 1, 0), (2, 0, 0), (2, 1, 0)]
    int[] faceVertexCounts = [4, 4]; int[] faceVertexIndices = [0, 1, 2, 3, 1, 4, 5, 2]
)";

// googletest builds a new fixture for each test, so scene files do not carry over from one test to
// the next. Within a test, a second load writes over the first scene file, while images written
// beforehand stay in place beside it.
class UsdLoader : public testing::Test {
protected:
    /// "QUADS" in the text stands for `two_quads`.
    Result<RuntimeModel> try_load(std::string_view text, std::string_view metadata = "upAxis = \"Z\"") {
        // Drops whatever was logged earlier, so that a later take_log returns the lines of this
        // load alone.
        test::take_log();
        const auto layer = fmt::format("#usda 1.0\n({})\n{}", metadata, replace_all(text, "QUADS", two_quads));
        // The extension is in capitals, so these loads also depend on it being matched without
        // regard to case. Normalizing is off so that the checks can use the authored coordinates.
        return load_runtime_model(folder.write("scene.USDA", layer), {.normalize = false});
    }
    // Keeps the default Z-up metadata, under which a static mesh is not turned: the patch's far
    // corner (2, 1, 0) stays where it is.
    RuntimeModel load(std::string_view text) { return test::must(try_load(text)); }

    // The reference points into `model`, which has to outlive it. std::get throws when the model
    // holds another vertex type, so a call also checks that the load came out static.
    static const Bulk<PlainVertex>& vertices(const RuntimeModel& model) {
        return std::get<Bulk<PlainVertex>>(model.vertices);
    }

    test::TempDir folder;
};

TEST_F(UsdLoader, MergesMeshesIntoTheUprightWorld) {
    // No upAxis is given here, so USD's default of Y-up holds and the loader has to turn the stage
    // into its Z-up world: (x, y, z) becomes (x, -z, y). The arm's highest point, at y = 2 + 10,
    // ends at z = 12, and the quads' facing of +z ends as -y. The face with two corners cannot
    // form a triangle and has to vanish without a warning.
    const auto model = test::must(try_load(R"(def Xform "Root" {
        def Mesh "Body" { QUADS }
        def Mesh "Arm" {
            double3 xformOp:translate = (0, 10, 0); token[] xformOpOrder = ["xformOp:translate"]
            point3f[] points = [(0, 0, 0), (1, 0, 0), (1, 1, 0), (0.5, 2, 0), (0, 1, 0)]
            int[] faceVertexCounts = [2, 5]; int[] faceVertexIndices = [0, 1, 0, 1, 2, 3, 4]
        } })",
                                           "defaultPrim = \"Root\"; metersPerUnit = 0.00001"));
    EXPECT_EQ(test::take_log(), "") << "a sound stage loads without a word";
    // The quads share an edge, and its corners agree in everything drawn.
    EXPECT_THAT(model.indices, ElementsAre(0, 1, 2, 0, 2, 3, 1, 4, 5, 1, 5, 2, 6, 7, 8, 6, 8, 9, 6, 9, 10));
    // The extent of 2 in x also shows that the tiny metersPerUnit leaves the size of this static
    // model alone.
    EXPECT_EQ(model.bounds->max, Vec3(2, 0, 12));
    EXPECT_EQ(Vec3(vertices(model)[0].normal), Vec3(0, -1, 0));

    const auto& facts = model.inspection;
    EXPECT_EQ(facts.format + " " + *facts.axis_system, "USDA Y-up");
    // The pentagon counts as the three triangles it is fanned into, so the faces are 3 + 2 quads =
    // 5, and the face with two corners is in none of the numbers. The node count takes in the two
    // meshes but not the Root above them.
    EXPECT_THAT(std::vector({facts.vertices, facts.faces, facts.tri_faces, facts.quad_faces, facts.node_count}),
                ElementsAre(11, 5, 3, 2, 2));
    ASSERT_EQ(facts.hierarchy.size(), 1u);
    // Children are sorted by name, which puts Arm ahead of Body. Its mesh number is still 1,
    // because meshes are numbered in the order of the layer.
    EXPECT_EQ(facts.hierarchy[0].children.at(0).name, "Arm");
    EXPECT_THAT(facts.hierarchy[0].children[0].meshes, ElementsAre(1));
}

TEST_F(UsdLoader, FollowsTheAuthoredInterpolation) {
    // The u of a value is its own number, counted from 1, so the u at a corner tells which value
    // it was given. The corners visit points 0, 1, 2, 3, 1, 4, 5, 2, hence 1, 2, 3, 4, 2, 5, 6, 3
    // for values by point. Surplus values are ignored, and corners beyond the end of a short
    // faceVarying list get 0. Where no interpolation is authored, the count decides: 6 matches the
    // points, 8 the corners.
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
        // One normal per face, the two at right angles, keeps the quads from sharing vertices
        // along their common edge. That leaves eight vertices in corner order, which is why
        // `found` can be compared with u_by_corner directly.
        const auto model = load(fmt::format(R"(def Mesh "M" {{ QUADS float2[] primvars:st = [{}] ({})
            normal3f[] normals = [(0, 0, 2), (3, 0, 0)] (interpolation = "uniform") }})",
                                            values, metadata));
        std::vector<float> found;
        for (const auto& vertex : vertices(model)) found.push_back(vertex.uv.x);
        EXPECT_EQ(found, u_by_corner) << metadata;
        // The loader turns v over: 0.75 becomes 1 - 0.75 = 0.25.
        EXPECT_EQ(vertices(model)[0].uv.y, 0.25f);
        // Vertex 4 is the first corner of the second face, whose authored normal has length 3 and
        // must come out at length 1.
        EXPECT_EQ(Vec3(vertices(model)[4].normal), Vec3(1, 0, 0));
    }
}

TEST_F(UsdLoader, SharesAVertexOnlyBetweenCornersThatAgree) {
    // The quads meet at points 1 and 2.
    const std::string by_point = "texCoord2f[] primvars:st = [(1, 0), (2, 0), (3, 0), (4, 0), (5, 0), (6, 0)]";
    const std::string by_corner = R"(texCoord2f[] primvars:st = [(1, 0), (2, 0), (3, 0), (4, 0), (5, 0), (6, 0),
        (7, 0), (8, 0)] (interpolation = "faceVarying"))";
    // The last two corners get a normal of their own. Corner 6 is the only use of point 5, so
    // nothing changes there, but corner 7 is point 2 again, with another normal than corner 2 gave
    // it. A seventh vertex, with u = 3 once more, is therefore added at the end.
    const std::string normals_by_corner = R"(normal3f[] normals = [(0, 0, 1), (0, 0, 1), (0, 0, 1), (0, 0, 1),
        (0, 0, 1), (0, 0, 1), (0, 1, 0), (0, 1, 0)] (interpolation = "faceVarying"))";
    const struct {
        std::string primvars;
        std::vector<float> u_by_vertex;
    } cases[] = {{by_point, {1, 2, 3, 4, 5, 6}},
                 {by_corner, {1, 2, 3, 4, 5, 6, 7, 8}},
                 {by_point + "\n" + normals_by_corner, {1, 2, 3, 4, 5, 6, 3}}};
    for (const auto& [primvars, u_by_vertex] : cases) {
        const auto model = load("def Mesh \"M\" { QUADS " + primvars + " }");
        std::vector<float> found;
        for (const auto& vertex : vertices(model)) found.push_back(vertex.uv.x);
        EXPECT_EQ(found, u_by_vertex) << primvars;
        // Counts the corners as they were before sharing, two quads of four, whatever number of
        // vertices is left.
        EXPECT_EQ(model.placed_vertices(), 8u) << primvars;
    }
}

TEST_F(UsdLoader, KeepsMirroredAndLeftHandedMeshesFacingOutwards) {
    const std::string mirror = R"(float3 xformOp:scale = (-1, 1, 1); token[] xformOpOrder = ["xformOp:scale"];)";
    const std::string left_handed = R"(token orientation = "leftHanded";)";
    // A mirror reverses the winding, and the loader has to undo that: the first triangle lands on
    // (0, 0), (-1, 0), (-1, 1), whose cross product has z = -1 until two corners change places. A
    // left-handed mesh faces -z by its own declaration. With both at once the reversals cancel,
    // and the authored order already gives -1.
    for (const auto& [extra, facing] : {std::pair(mirror, 1.0f), {left_handed, -1.0f}, {mirror + left_handed, -1.0f}}) {
        const auto model = load("def Mesh \"M\" { QUADS " + extra + "}");
        const auto corner = [&](int i) { return vertices(model)[model.indices[i]].position; };
        EXPECT_EQ(glm::cross(corner(1) - corner(0), corner(2) - corner(0)), Vec3(0, 0, facing)) << extra;
        // The scene authors no normals, so these are the loader's own and have to agree with the
        // winding checked above.
        EXPECT_EQ(Vec3(vertices(model)[0].normal), Vec3(0, 0, facing));
    }
}

TEST_F(UsdLoader, GivesASheetDrawnFromBothSidesSmoothNormals) {
    // The quads draw one surface from both sides, and the scene authors no normals. Averaging
    // opposite faces at a shared point would cancel them out, so the loader has to tell the two
    // sides apart when it smooths.
    const test::TwoSidedSheet sheet;
    std::vector<std::string> points, counts, indices;
    for (const auto point : sheet.points) points.push_back(fmt::format("({}, {}, {})", point.x, point.y, point.z));
    for (const auto& quad : sheet.quads) {
        counts.push_back("4");
        for (const auto index : quad) indices.push_back(std::to_string(index));
    }
    const auto model = load(fmt::format(R"(def Mesh "M" {{ point3f[] points = [{}]
        int[] faceVertexCounts = [{}]; int[] faceVertexIndices = [{}] }})",
                                        join(points, ", "), join(counts, ", "), join(indices, ", ")));
    for (const auto& vertex : vertices(model)) {
        const Vec3 normal = vertex.normal;
        // A vertex may serve either side, chosen by the last argument of faces(); what counts is
        // that its normal settles on one of them.
        EXPECT_TRUE(sheet.faces(normal, vertex.position, 1) || sheet.faces(normal, vertex.position, -1))
            << normal.x << " " << normal.y << " " << normal.z;
    }
}

TEST_F(UsdLoader, SkipsUnsoundMeshes) {
    // Bad references Good and overrides one attribute, so the fault in the table is all that sets
    // it apart from a mesh that loads. Counts of [4, 5] ask for nine corners where there are eight
    // indices, and index 6 is the first one past the six points.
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
        // These are the two quads of Good, at two triangles each. A faulty mesh is left out on its
        // own and does not fail the load.
        EXPECT_EQ(model.triangle_count(), 4u);
        EXPECT_THAT(test::take_log(), HasSubstr(fmt::format("[WARN] USD: mesh 'Bad' has {}, skipping", warning)));
    }
}

TEST_F(UsdLoader, SaysWhyAFileGivesNoModel) {
    // A reference to a missing file only leaves its prim empty, so the load goes on and fails
    // later for want of a mesh. The reason is in the log, which has to be read before the next
    // try_load empties it.
    EXPECT_EQ(try_load(R"(def "A" (references = @gone.usda@) {})").error().message, "No mesh data found in USD file");
    EXPECT_THAT(test::take_log(), HasSubstr("gone.usda' is left out"));
    // This time a mesh exists but has no points to draw, hence a different message from the one
    // for a stage without meshes.
    EXPECT_EQ(try_load(R"(def Mesh "A" {})").error().message, "No renderable mesh data found in USD file");
    EXPECT_EQ(try_load("}").error().message, "Model load error: USD - line 3: expected a prim");
    // Called directly, since try_load would write the file before looking for it.
    EXPECT_EQ(load_runtime_model(folder / "absent.usdz").error().message, "IO error: USD file not found");
    EXPECT_THAT(load_runtime_model(test::project_path("tests/usd/fixtures/tile.usda"), {.max_buffer_size = 100})
                    .error()
                    .message,
                HasSubstr("exceeds GPU limit"));
}

TEST_F(UsdLoader, DrawsEachInstanceWhereItStandsAndNothingHidden) {
    // Chair is a class, so it is drawn only through the two prims that reference it. Invisible
    // prims and those with the purpose guide or proxy are dropped, and both settings reach down to
    // the children, as Attic and Standin show. The purpose render and the visibility "inherited"
    // are drawn.
    const auto model = load(R"(
        class "Chair" {
            def Mesh "Seat" { QUADS rel material:binding = </Chair/Oak> }
            def Material "Oak" { token outputs:surface.connect = <S.outputs:surface>
                def Shader "S" { token info:id = "UsdPreviewSurface"; token outputs:surface } } }
        def Xform "Kitchen" (instanceable = true; references = </Chair>) {
            double3 xformOp:translate = (10, 0, 0); token[] xformOpOrder = ["xformOp:translate"] }
        def Xform "Hall" (instanceable = true; references = </Chair>) {
            double3 xformOp:translate = (20, 0, 0); token[] xformOpOrder = ["xformOp:translate"]
            def Mesh "Lamp" { QUADS } }
        def Mesh "Ghost" { QUADS token visibility = "invisible" }
        def Xform "Attic" { token visibility = "invisible" def Mesh "Box" { QUADS } }
        def Mesh "Gizmo" { QUADS uniform token purpose = "guide" }
        def Xform "Standin" { uniform token purpose = "proxy" def Mesh "Low" { QUADS } }
        def Xform "Final" { uniform token purpose = "render" def Mesh "High" { QUADS } }
        def Mesh "Table" { QUADS token visibility = "inherited" })");
    std::vector<std::string> drawn;
    for (const auto& node : model.inspection.hierarchy) drawn.push_back(node.name);
    // The names are sorted: Kitchen is authored ahead of Hall.
    EXPECT_THAT(drawn, ElementsAre("Final", "Hall", "Kitchen", "Table"));
    // Four drawn meshes of two quads make 4 * 2 * 2 = 16 triangles; with the Lamp under Hall there
    // would be 20.
    EXPECT_EQ(model.triangle_count(), 16u) << "an instance ignores what is authored below it";
    EXPECT_EQ(model.bounds->max, Vec3(22, 1, 0));
    EXPECT_EQ(model.materials.size(), 2u) << "the instances share their material, the others take the default";
}

TEST_F(UsdLoader, GivesFacesTheMaterialOfTheirSubsetOrElseTheMeshs) {
    // Has to be on disk before the load, which looks for `@green.png@` beside the layer.
    folder.write("green.png", test::must(encode_png({1, 1, {0, 255, 0, 255}})));
    // Pane lists face 1, which exists, and face 7, which does not and is passed over. Tag binds no
    // material and Corner selects points, so neither claims a face, and face 0 falls to the mesh's
    // own Plain. Lost takes over everything from Found except the file, which is never written.
    const auto model = load(R"(
        def Material "Plain" {}
        def Material "Glass" {
            token outputs:surface.connect = <S.outputs:surface>
            def Shader "S" {
                token info:id = "UsdPreviewSurface"; token outputs:surface; float inputs:opacity = 0.5
                float inputs:metallic.connect = <../Found.outputs:rgb>; float inputs:roughness.connect = <../Lost.outputs:r>
            }
            def Shader "Found" { token info:id = "UsdUVTexture"; float outputs:r; float3 outputs:rgb; asset inputs:file = @green.png@ }
            def Shader "Lost" (references = </Glass/Found>) { asset inputs:file = @lost.png@ }
        }
        def Mesh "M" { QUADS
            rel material:binding = </Plain>
            def GeomSubset "Pane" { int[] indices = [1, 7]; rel material:binding = </Glass> }
            def GeomSubset "Tag" { int[] indices = [0, 1] }
            def GeomSubset "Corner" { token elementType = "point"; int[] indices = [0]; rel material:binding = </Glass> }
        })");
    // Kept in a variable because reading empties the log, and two messages have to be found in it.
    const auto log = test::take_log();
    EXPECT_THAT(log, HasSubstr("USD: could not resolve texture 'lost.png' via asset resolver"));
    EXPECT_THAT(
        log,
        HasSubstr("USD: failed to read material '/Plain': Model load error: USD - no data available, using default"));

    ASSERT_EQ(model.sub_meshes.size(), 2u);
    const auto& pane = model.sub_meshes[0];
    EXPECT_TRUE(pane.transparent && !model.sub_meshes[1].transparent);
    // One quad gives two triangles, so six indices. The first of them is 1 because the second face
    // starts at point 1.
    EXPECT_EQ(pane.count, 6u);
    EXPECT_EQ(model.indices[pane.first], 1u);
    EXPECT_EQ(model.materials.size(), 2u);
    // A colour output that feeds a single-valued input is reduced to its luminance: pure green
    // gives 0.7152 * 255 = 182.4, stored as 182.
    EXPECT_THAT(*model.materials[pane.material].textures[TextureSlot::Metallic]->pixels.get(), ElementsAre(182));
    // Plain has no surface to read, so a default takes its place. The default counts among the
    // model's materials but is not listed here.
    ASSERT_EQ(model.inspection.materials.size(), 1u);
    EXPECT_EQ(model.inspection.materials[0].name, "Glass");
}

TEST_F(UsdLoader, ReadsTheChannelsAndCoordinatesThatTexturesAreConnectedTo) {
    folder.write("packed.png", test::must(encode_png({1, 1, {10, 90, 200, 255}})));
    // `varname` becomes the last entry of the Reader shader. The mesh has st with u = 1 everywhere
    // and baked with u = 2 at point 0, so the u of the first vertex tells which set the loader
    // picked.
    const auto scene = [](std::string_view varname) {
        return fmt::format(R"(
            def Material "Packed" {{
                token inputs:frame:stPrimvarName = "baked"
                token outputs:surface.connect = <S.outputs:surface>
                def Shader "S" {{
                    token info:id = "UsdPreviewSurface"; token outputs:surface
                    float inputs:metallic.connect = <../Orm.outputs:b>; float inputs:roughness.connect = <../Orm.outputs:g>
                }}
                def Shader "Orm" {{
                    token info:id = "UsdUVTexture"; asset inputs:file = @packed.png@
                    float outputs:g; float outputs:b; float2 inputs:st.connect = <../Reader.outputs:result>
                }}
                def Shader "Reader" {{ token info:id = "UsdPrimvarReader_float2"; float2 outputs:result; {} }}
            }}
            def Mesh "M" {{ QUADS rel material:binding = </Packed>
                float2[] primvars:st = [(1, 0)] (interpolation = "constant")
                texCoord2f[] primvars:baked = [(2, 0), (3, 0), (4, 0), (5, 0), (6, 0), (7, 0)] (interpolation = "vertex")
            }})",
                           varname);
    };
    // A connection wins over the value beside it: the first case says st but is led to baked. The
    // name may be a string or a token. A name that the mesh lacks, or no name at all, falls back
    // to st.
    const std::pair<std::string_view, float> cases[] = {
        {R"(token inputs:varname = "st"; token inputs:varname.connect = </Packed.inputs:frame:stPrimvarName>)", 2},
        {R"(string inputs:varname = "baked")", 2},
        {R"(token inputs:varname = "baked")", 2},
        {R"(token inputs:varname = "absent")", 1},
        {"", 1}};
    for (const auto& [varname, u] : cases) {
        const auto model = load(scene(varname));
        EXPECT_EQ(vertices(model)[0].uv.x, u) << varname;
        const auto& material = model.materials.at(0);
        // Both inputs read the same image, (10, 90, 200, 255), through different outputs. Each
        // texture keeps only its connected channel: b = 200 for metallic, g = 90 for roughness.
        EXPECT_THAT(*material.textures[TextureSlot::Metallic]->pixels.get(), ElementsAre(200));
        EXPECT_THAT(*material.textures[TextureSlot::Roughness]->pixels.get(), ElementsAre(90));
    }
}

TEST_F(UsdLoader, FindsImagesWhoseFoldersAreSeparatedByBackslashes) {
    // The layer names this image with backslashes. On POSIX systems those are ordinary characters
    // in a file name, so the image is found there only if they are taken as separators.
    folder.write("maps/green.png", test::must(encode_png({1, 1, {0, 255, 0, 255}})));
    const auto model = load(R"(
        def Material "Painted" {
            token outputs:surface.connect = <S.outputs:surface>
            def Shader "S" {
                token info:id = "UsdPreviewSurface"; token outputs:surface
                color3f inputs:diffuseColor.connect = <../Image.outputs:rgb>
            }
            def Shader "Image" { token info:id = "UsdUVTexture"; float3 outputs:rgb; asset inputs:file = @.\maps\green.png@ }
        }
        def Mesh "M" { QUADS rel material:binding = </Painted> })");
    const auto& texture = model.materials.at(0).textures[TextureSlot::BaseColor];
    ASSERT_TRUE(texture);
    EXPECT_THAT(*texture->pixels.get(), ElementsAre(0, 255, 0, 255));
}

TEST_F(UsdLoader, CutsTheDisplayTreeAtItsLimit) {
    std::string text;
    // Puts the mesh below 1000 nested prims. The limit has to stay under this depth, or nothing
    // would be cut and the test would lose its point.
    for (int i = 0; i < 1000; ++i) text += "def \"A\" {";
    const auto model = load(text + "def Mesh \"M\" { QUADS }" + std::string(1000, '}'));
    std::size_t depth = 1;
    const auto* node = &model.inspection.hierarchy.at(0);
    for (; !node->children.empty(); ++depth) node = &node->children[0];
    EXPECT_EQ(depth, max_hierarchy_depth);
    // The mesh lies deeper than the cut, so its number goes to the last node that is kept and is
    // not lost from the tree.
    EXPECT_THAT(node->meshes, ElementsAre(0));
}

TEST_F(UsdLoader, PlaysTheSkeletonsAnimation) {
    auto model =
        test::must(load_runtime_model(test::project_path("tests/usd/fixtures/arm.usdz"), {.normalize = false}));
    // The loaded tube reaches 2 along z, whereas the joint matrices further down work in the
    // skeleton's own space, where height is y.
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
    // The tip sits 1 above the elbow, so the turn takes it from (0, 2) to (-sin 45, 1 + cos 45) =
    // (-0.7071, 1.7071) in x and y.
    EXPECT_LT(glm::distance(transform_point(palette.at(tip.joints[0]), {0, 2, 0}), Vec3(-0.7071f, 1.7071f, 0)), 1e-3f);
}

TEST_F(UsdLoader, PlacesASkinnedModelWhereItsSkeletonStandsOrFallsBack) {
    // The last entry of xformOpOrder acts first, so z is mirrored before the turn, and the far
    // corner (2, 1, 0) goes to (2, 0, 1). The skeleton has two joints, which leaves the joint
    // number 2 given to point 1 out of range.
    const auto scene = [](std::string_view binding) {
        return fmt::format(R"(def SkelRoot "R" {{
            float xformOp:rotateX = 90; float xformOp:scaleZ = -1
            token[] xformOpOrder = ["xformOp:rotateX", "xformOp:scaleZ"]
            def Skeleton "S" {{ token[] joints = ["A", "A/B"] }}
            def Mesh "M" (apiSchemas = ["SkelBindingAPI"]) {{ QUADS {}
                int[] primvars:skel:jointIndices = [1, 2, 1, 1, 1, 1]; float[] primvars:skel:jointWeights = [1, 1, 1, 1, 1, 1]
            }} }})",
                           binding);
    };
    const auto model = load(scene("rel skel:skeleton = </R/S>"));
    const auto& skinned = std::get<Bulk<SkinnedVertex>>(model.vertices);
    // The number that is out of range is replaced by joint 0, while point 0 keeps its joint 1.
    EXPECT_THAT(std::vector({skinned[0].joints[0], skinned[1].joints[0]}), ElementsAre(1, 0));
    // The corner (2, 0, 1) comes out at a hundredth of its size, the metersPerUnit that USD
    // assumes where a layer gives none.
    EXPECT_LT(glm::distance(model.bounds->max, Vec3(0.02f, 0, 0.01f)), 1e-6f);
    EXPECT_EQ(model.indices[1], 2u) << "the mirror turns the winding";

    // Static, with the two corners that the quads share.
    EXPECT_EQ(vertices(load(scene(""))).size(), 6u) << "a mesh bound to no skeleton is not skinned";
    EXPECT_THAT(test::take_log(),
                HasSubstr("(No renderable skinned mesh data found in USD file), falling back to static"));
}

/// A skeleton at `place` whose joint B moves by `step` over the first second, with a mesh bound to each joint, and
/// `more` beside them.
std::string moving_character(std::string_view name, std::string_view place, std::string_view step,
                             std::string_view more = "") {
    // `step` is the whole translation of B at time 24, not an offset from its rest at z = 1: (5,
    // 0, 1) carries the hat by (5, 0, 0). With USD's default of 24 time codes per second, that
    // sample falls at one second. The draw units follow the order here: Body is 0, Hat is 1, and
    // meshes from `more` come after them.
    return fmt::format(R"(
        def SkelRoot "{0}" (apiSchemas = ["SkelBindingAPI"]) {{
            rel skel:skeleton = </{0}/Bones>
            double3 xformOp:translate = {1}; token[] xformOpOrder = ["xformOp:translate"]
            def Skeleton "Bones" (apiSchemas = ["SkelBindingAPI"]) {{
                token[] joints = ["A", "A/B"]
                matrix4d[] bindTransforms = [((1,0,0,0),(0,1,0,0),(0,0,1,0),(0,0,0,1)), ((1,0,0,0),(0,1,0,0),(0,0,1,0),(0,0,1,1))]
                matrix4d[] restTransforms = [((1,0,0,0),(0,1,0,0),(0,0,1,0),(0,0,0,1)), ((1,0,0,0),(0,1,0,0),(0,0,1,0),(0,0,1,1))]
                rel skel:animationSource = </{0}/Bones/Move>
                def SkelAnimation "Move" {{
                    token[] joints = ["A", "A/B"]
                    float3[] translations.timeSamples = {{0: [(0, 0, 0), (0, 0, 1)], 24: [(0, 0, 0), {2}]}}
                    quatf[] rotations = [(1, 0, 0, 0), (1, 0, 0, 0)]; half3[] scales = [(1, 1, 1), (1, 1, 1)]
                }}
            }}
            def Mesh "Body" (apiSchemas = ["SkelBindingAPI"]) {{ QUADS
                int[] primvars:skel:jointIndices = [0, 0, 0, 0, 0, 0] (interpolation = "vertex")
                float[] primvars:skel:jointWeights = [1, 1, 1, 1, 1, 1] (interpolation = "vertex")
            }}
            def Mesh "Hat" (apiSchemas = ["SkelBindingAPI"]) {{ QUADS
                int[] primvars:skel:jointIndices = [1] (interpolation = "constant")
                float[] primvars:skel:jointWeights = [1] (interpolation = "constant")
            }}
            {3}
        }})",
                       name, place, step, more);
}

/// Where the first corner of a draw unit stands after a second of the first clip.
Vec3 moved_position(RuntimeModel& model, std::size_t unit) {
    // This leaves the model posed, hence the non-const reference. One second is the very end of
    // the clip, where the checks expect its last sample and not a wrap to the first.
    test::pose_at(model, 0, 1.0f);
    return test::skinned_corner(model, unit, 0);
}

TEST_F(UsdLoader, DrawsRigidAndUnskinnedMeshesBesideTheSkinnedOnes) {
    // Props stands outside the SkelRoot, so no skeleton reaches the Shield. It still has to join
    // the skinned model as a third draw unit, at its own height of 3.
    auto model = load(moving_character("Knight", "(0, 0, 0)", "(5, 0, 1)") + R"(
        def Xform "Props" { double3 xformOp:translate = (0, 0, 3); token[] xformOpOrder = ["xformOp:translate"]
            def Mesh "Shield" { QUADS } })");
    ASSERT_EQ(model.sub_meshes.size(), 3u);
    EXPECT_EQ(moved_position(model, 0), Vec3(0, 0, 0)) << "the body follows A, which stays";
    EXPECT_EQ(moved_position(model, 1), Vec3(5, 0, 0)) << "the hat follows B";
    EXPECT_EQ(moved_position(model, 2), Vec3(0, 0, 3)) << "the shield stands where it is";
    EXPECT_EQ(model.inspection.node_count, 3u);
}

TEST_F(UsdLoader, AMeshFollowsTheInfluencesThatThePrimsAboveItBind) {
    // Joint numbers count within the nearest skel:joints list, not within the skeleton. Number 0
    // under Arm therefore means A/B, and Glove inherits both the list and the influences. Ring
    // replaces them with its own, where number 1 names A/C. Belt lies outside Arm and gets none.
    auto model = load(moving_character("Knight", "(0, 0, 0)", "(5, 0, 1)", R"(
        def Xform "Arm" (apiSchemas = ["SkelBindingAPI"]) {
            uniform token[] skel:joints = ["A/B"]
            int[] primvars:skel:jointIndices = [0] (interpolation = "constant")
            float[] primvars:skel:jointWeights = [1] (interpolation = "constant")
            def Mesh "Glove" { QUADS }
            def Mesh "Ring" (apiSchemas = ["SkelBindingAPI"]) { QUADS
                int[] primvars:skel:jointIndices = [1, 1, 1, 1, 1, 1] (interpolation = "vertex")
                float[] primvars:skel:jointWeights = [1, 1, 1, 1, 1, 1] (interpolation = "vertex")
                uniform token[] skel:joints = ["A", "A/C"]
            }
        }
        def Mesh "Belt" { QUADS })"));
    ASSERT_EQ(model.sub_meshes.size(), 5u);
    EXPECT_EQ(moved_position(model, 2), Vec3(5, 0, 0)) << "the glove follows B, as its arm binds it";
    EXPECT_EQ(moved_position(model, 3), Vec3(0, 0, 0)) << "the ring's own joint C is not in the skeleton";
    EXPECT_EQ(moved_position(model, 4), Vec3(0, 0, 0)) << "the belt is bound to nothing";
}

TEST_F(UsdLoader, AnAnimationThatDoesNotChangeHoldsItsSkeletonInItsPose) {
    // Has to match the text from moving_character letter for letter. Otherwise replace_all finds
    // nothing, and the loop below would test an animation that moves.
    const std::string moving =
        R"(float3[] translations.timeSamples = {0: [(0, 0, 0), (0, 0, 1)], 24: [(0, 0, 0), (5, 0, 1)]})";
    for (const std::string still : {R"(float3[] translations = [(0, 0, 0), (5, 0, 1)])",
                                    R"(float3[] translations.timeSamples = {12: [(0, 0, 0), (5, 0, 1)]})"}) {
        auto model = load(replace_all(moving_character("Knight", "(0, 0, 0)", "(5, 0, 1)"), moving, still));
        auto& graph = model.scene_graphs.at(0);
        // A still animation keeps its clip, so it can be played and stopped like another.
        EXPECT_EQ(graph.clips.size(), 1u);
        EXPECT_EQ(test::skinned_corner(model, 1, 0), Vec3(5, 0, 0)) << "unplayed, the hat is where B is held";
        play_clip(graph, 0);
        advance_playback(graph, 0.5f);
        // Stopping has to bring back the held pose with B at x = 5, not the rest pose, where B is
        // at x = 0.
        stop_playback(graph);
        EXPECT_EQ(test::skinned_corner(model, 1, 0), Vec3(5, 0, 0)) << still;
    }
}

TEST_F(UsdLoader, MovesEachMeshByTheSkeletonItIsBoundTo) {
    // Both characters use the same joint names and numbers, so a mix-up of their skeletons would
    // show only in the positions. Knight's meshes are draw units 0 and 1, Squire's 2 and 3.
    auto model = load(moving_character("Knight", "(0, 0, 0)", "(5, 0, 1)") +
                      moving_character("Squire", "(0, 10, 0)", "(0, 0, 4)"));
    ASSERT_EQ(model.scene_graphs.size(), 2u);
    EXPECT_EQ(model.inspection.skin_count, 2u);
    EXPECT_EQ(model.inspection.animation_count, 2u);
    ASSERT_EQ(model.sub_meshes.size(), 4u);
    EXPECT_EQ(moved_position(model, 1), Vec3(5, 0, 0));
    EXPECT_EQ(moved_position(model, 2), Vec3(0, 10, 0)) << "the squire stands where his skeleton does";
    // B goes from z = 1 to z = 4, so the hat rises by 3 on top of the squire's place at y = 10.
    EXPECT_EQ(moved_position(model, 3), Vec3(0, 10, 3));
}

}  // namespace
}  // namespace kestrune
