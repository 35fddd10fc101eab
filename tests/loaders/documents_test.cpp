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

}  // namespace
}  // namespace kestrune
