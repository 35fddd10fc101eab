#include <gmock/gmock.h>
#include <nlohmann/json.hpp>

#include "base/path.hpp"
#include "loaders/load_model.hpp"
#include "scene/inspection_report.hpp"
#include "support/files.hpp"

namespace kestrune {
namespace {

using namespace test;

TEST(Samples, TheirReportsAndRawDataAreJson) {
    SKIP_WITHOUT_SAMPLES();
    for (const auto& path : files_below(sample_path(""), {"gltf", "glb", "obj", "fbx", "stl", "ply", "3mf", "pmx",
                                                          "usd", "usda", "usdc", "usdz"})) {
        SCOPED_TRACE(path);
        const auto model = load_runtime_model(path);
        if (!model) continue;
        const auto report = build_inspection_report(model->inspection, path, model->diagnostic_mesh, {});
        EXPECT_TRUE(nlohmann::json::accept(inspection_report_json(report)));

        const auto extension = lower_extension(path);
        ASSERT_EQ(model->raw_json != nullptr, extension == "glb" || extension == "obj" || extension == "fbx");
        EXPECT_TRUE(!model->raw_json || nlohmann::json::accept(must(model->raw_json())));
    }
}

TEST(LoadedModel, KeepsNoCopyOfItsImportAndReadsTheFileAgainForAReport) {
    const TempDir folder;
    const auto path = folder.write("square.obj", "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nf 1 2 3 4\n");
    const auto model = must(load_runtime_model(path));
    const auto mesh = model.diagnostic_mesh();
    ASSERT_TRUE(mesh);
    EXPECT_EQ(mesh->indices.size(), 6u);
    EXPECT_NE(must(model.raw_json()).find("\"obj\""), std::string::npos);

    // Another model in its place must not be described as this one.
    folder.write("square.obj", "v 0 0 0\nv 1 0 0\nv 1 1 0\nf 1 2 3\n");
    EXPECT_FALSE(model.diagnostic_mesh());
    EXPECT_THAT(model.raw_json().error().message, testing::HasSubstr("has changed since it was loaded"));
}

}  // namespace
}  // namespace kestrune
