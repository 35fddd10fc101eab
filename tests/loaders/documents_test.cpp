/*
 * Loads whole model files and checks what the loaded model can tell about itself: its inspection
 * report, its raw JSON, its mesh for diagnostics and its tangents. One test goes through the
 * sample files and the others write small models into a temporary folder. The raw JSON and the
 * diagnostic mesh are functions that go back to the file on disk, so it has to stay in place,
 * unchanged, for as long as they are called.
 */
#include <gmock/gmock.h>
#include <nlohmann/json.hpp>

#include "base/path.hpp"
#include "base/text.hpp"
#include "image/encode.hpp"
#include "loaders/load_model.hpp"
#include "scene/inspection_report.hpp"
#include "support/files.hpp"
#include "support/loaded_model.hpp"

namespace kestrune {
namespace {

using namespace test;

/// The sample files of one format, by the endings they may have: each format is a test of its own, so that the slow
/// builds read them on several cores.
struct SampleFormat {
    // Becomes the end of the test's name, as in Samples/SampleDocuments.AreJson/Gltf, so it must
    // be unique and made of letters and digits, as GoogleTest demands.
    const char* name;
    std::vector<std::string_view> extensions;
};

class SampleDocuments : public testing::TestWithParam<SampleFormat> {};

TEST_P(SampleDocuments, AreJson) {
    SKIP_WITHOUT_SAMPLES();
    const auto& extensions = GetParam().extensions;
    for (const auto& path : files_below(sample_path(""), extensions)) {
        SCOPED_TRACE(path);
        const auto model = load_runtime_model(path);
        // A sample that does not load is passed over: a pass says that those which load give valid
        // JSON, not that all of them load.
        if (!model) continue;
        const auto report = build_inspection_report(model->inspection, path, model->diagnostic_mesh, {});
        EXPECT_TRUE(nlohmann::json::accept(inspection_report_json(report)));

        const auto extension = lower_extension(path);
        // Only these three formats offer raw JSON; for the others the function is empty. A .gltf
        // file is JSON as it stands.
        ASSERT_EQ(model->raw_json != nullptr, extension == "glb" || extension == "obj" || extension == "fbx");
        // The test for an empty function comes first because calling one would throw.
        EXPECT_TRUE(!model->raw_json || nlohmann::json::accept(must(model->raw_json())));
    }
}

INSTANTIATE_TEST_SUITE_P(Samples, SampleDocuments,
                         testing::Values(SampleFormat{"Gltf", {"gltf", "glb"}}, SampleFormat{"Obj", {"obj"}},
                                         SampleFormat{"Fbx", {"fbx"}}, SampleFormat{"Stl", {"stl"}},
                                         SampleFormat{"Ply", {"ply"}}, SampleFormat{"ThreeMf", {"3mf"}},
                                         SampleFormat{"Pmx", {"pmx"}},
                                         SampleFormat{"Usd", {"usd", "usda", "usdc", "usdz"}}),
                         [](const testing::TestParamInfo<SampleFormat>& format) { return format.param.name; });

TEST(LoadedModel, KeepsNoCopyOfItsImportAndReadsTheFileAgainForAReport) {
    const TempDir folder;
    const auto path = folder.write("square.obj", "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nf 1 2 3 4\n");
    const auto model = must(load_runtime_model(path));
    const auto mesh = model.diagnostic_mesh();
    ASSERT_TRUE(mesh);
    // The square is one face of four corners and is split into two triangles, hence six indices.
    EXPECT_EQ(mesh->indices.size(), 6u);
    EXPECT_NE(must(model.raw_json()).find("\"obj\""), std::string::npos);

    // Another model in its place must not be described as this one.
    folder.write("square.obj", "v 0 0 0\nv 1 0 0\nv 1 1 0\nf 1 2 3\n");
    // Both functions notice the replacement: the mesh is simply absent, while the raw JSON comes
    // with an error that gives the reason.
    EXPECT_FALSE(model.diagnostic_mesh());
    EXPECT_THAT(model.raw_json().error().message, testing::HasSubstr("has changed since it was read"));
}

/// A triangle whose texture runs up it, with a material that has a normal map when `normal_map` names one.
const std::pair<std::string_view, std::string_view> textured_triangles[] = {
    {"triangle.obj",
     "mtllib triangle.mtl\nv 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0 0\nvt 0 1\nvt 1 0\nusemtl M\nf 1/1 2/2 3/3\n"},
    {"triangle.usda", R"(#usda 1.0
        def Material "M" {
            token outputs:surface.connect = <S.outputs:surface>
            def Shader "S" { token info:id = "UsdPreviewSurface"; token outputs:surface; normal3f inputs:normal.connect = <../N.outputs:rgb> }
            def Shader "N" { token info:id = "UsdUVTexture"; float3 outputs:rgb; asset inputs:file = @MAP@ }
        }
        def Mesh "T" {
            point3f[] points = [(0, 0, 0), (1, 0, 0), (0, 1, 0)]; int[] faceVertexCounts = [3]; int[] faceVertexIndices = [0, 1, 2]
            float2[] primvars:st = [(0, 0), (0, 1), (1, 0)] (interpolation = "vertex")
            rel material:binding = </M>
        })"}};

TEST(Inspection, SaysWhetherTheVerticesHaveTangents) {
    TempDir folder;
    // One texel of 128, 128, 255 is the usual encoding of a normal that points straight out,
    // enough to count as a normal map.
    folder.write("blue.png", must(encode_png({1, 1, {128, 128, 255, 255}})));
    for (const auto& [name, text] : textured_triangles) {
        for (const auto* normal_map : {"blue.png", ""}) {
            // Written before each load because the OBJ file refers to it; the USD file ignores it
            // and gets its map through the replaced MAP, which an empty name turns into an empty
            // asset path.
            folder.write("triangle.mtl", fmt::format("newmtl M\nKd 1 1 1\n{}", *normal_map ? "map_Bump blue.png" : ""));
            const auto model = must(load_runtime_model(folder.write(name, replace_all(text, "MAP", normal_map))));
            const auto tangent = test::tangent_of(model, 0);
            // Having a tangent is not enough, since it may be the default one. U grows along Y in
            // these triangles, so a tangent worked out from the texture points up, and the test
            // relies on that differing from the default.
            const bool has_tangents = tangent && *tangent != default_tangent;
            EXPECT_EQ(has_tangents, *normal_map != '\0') << name;
            // The report has to agree with the vertices themselves, not with what the material
            // asks for.
            EXPECT_EQ(model.inspection.has_tangents, has_tangents) << name;
        }
    }
}

}  // namespace
}  // namespace kestrune
