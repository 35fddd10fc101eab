/*
 * Loads sample models from disk and checks that what comes out can be drawn, fits the unit box
 * where it was normalized, and moves plausibly when animated. Intact and damaged files go through
 * the same drawability check, which covers indices, draw ranges, materials and the node tree.
 * Without the samples the tests are skipped.
 */
#include <gmock/gmock.h>

#include "loaders/load_model.hpp"
#include "support/files.hpp"
#include "support/loaded_model.hpp"

namespace kestrune {
namespace {

using namespace test;

void expect_draw_units_in_range(const std::vector<HierarchyNode>& tree, std::size_t count) {
    for (const auto& node : tree) {
        EXPECT_THAT(node.meshes, testing::Each(testing::Lt(count)));
        expect_draw_units_in_range(node.children, count);
    }
}

/// What the renderer relies on without checking.
void expect_drawable(const RuntimeModel& model) {
    EXPECT_TRUE(
        std::ranges::all_of(model.indices, [count = model.vertex_count()](auto index) { return index < count; }));
    for (const auto& sub_mesh : model.sub_meshes) {
        EXPECT_LT(sub_mesh.material, model.materials.size());
        // A draw range counts in indices where the model has them, and in vertices otherwise.
        EXPECT_LE(sub_mesh.first + sub_mesh.count, model.indices.empty() ? model.vertex_count() : model.indices.size());
    }
    // Without sub-meshes the limit would be 0, and a tree that names any draw unit would fail.
    if (!model.sub_meshes.empty()) expect_draw_units_in_range(model.inspection.hierarchy, model.sub_meshes.size());
}

TEST(Samples, EveryModelLoadsIntoTheUnitBox) {
    SKIP_WITHOUT_SAMPLES();
    for (const auto* folder : {"gltf", "obj", "stl", "ply", "3mf", "pmx"}) {
        for (const auto& path : files_below(sample_path(folder), {"glb", "gltf", "obj", "stl", "ply", "3mf", "pmx"})) {
            SCOPED_TRACE(path);
            // The first holds fewer points than its header says, the second packs its points' places.
            if (path.ends_with("pond.0.ply") || path.ends_with("splat_compressed.ply")) continue;
            const auto model = must(load_runtime_model(path));
            expect_drawable(model);
            ASSERT_TRUE(model.bounds);
            if (model.is_normalized) {
                EXPECT_NEAR(model.bounds->largest_extent(), 1, 1e-4);
            }
        }
    }
}

TEST(Samples, DamagedFilesAreRefusedOrDrawable) {
    SKIP_WITHOUT_SAMPLES();
    for (const auto& path : files_below(sample_path("malformed"), {"glb", "gltf", "obj", "stl", "ply", "3mf", "pmx"})) {
        SCOPED_TRACE(path);
        // A refusal passes too: only a model that was accepted has to be drawable.
        if (const auto model = load_runtime_model(path)) expect_drawable(*model);
    }
}

TEST(Samples, CharactersMoveAndStayInOnePiece) {
    SKIP_WITHOUT_SAMPLES();
    for (const auto* name : {"gltf/Fox.glb", "gltf/Knight.glb", "gltf/InterpolationTest.glb",
                             "gltf/RiggedFigureDraco/RiggedFigure.gltf", "pmx/humanoid/yw_test_model.pmx"}) {
        SCOPED_TRACE(name);
        auto model = must(load_runtime_model(sample_path(name)));
        const auto some_corners = [&] {
            std::vector<Vec3> corners;
            for (std::size_t unit = 0; unit < model.sub_meshes.size(); ++unit) {
                const auto count = model.sub_meshes[unit].count;
                // Takes at most 20 corners of a unit: 100 corners give a step of 6 and 17 samples.
                // The added 1 keeps the step above zero for units of fewer than 20.
                for (std::size_t corner = 0; corner < count; corner += count / 20 + 1) {
                    // The model matrix brings the corners to their placed size, which the distance
                    // limits below are meant for.
                    corners.push_back(transform_point(model.model_matrix, skinned_corner(model, unit, corner)));
                }
            }
            return corners;
        };
        const auto at_rest = some_corners();
        pose_at(model, 0, model.scene_graphs.at(0).clips.at(0).duration / 3);
        // The lambda holds the model by reference, so it now reads the new pose. It visits the
        // corners in the same order, which lets the two lists be compared by position.
        const auto posed = some_corners();
        float farthest_move = 0;
        for (std::size_t i = 0; i < posed.size(); ++i) {
            farthest_move = std::max(farthest_move, glm::distance(posed[i], at_rest[i]));
        }
        EXPECT_GT(farthest_move, 0.01f);
        EXPECT_LT(farthest_move, 1.0f);
    }
}

}  // namespace
}  // namespace kestrune
