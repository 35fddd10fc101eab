/*
 * Builds small PMX models in memory, loads them, and checks the resulting runtime model, log and
 * errors. A builder makes one triangle, and a helper wraps it as an imported document, sets its
 * source axis and calls the loader. The texture test calls the loader directly, because it needs a
 * source path and a scene texture list. Skinned models keep their vertices in source space and are
 * placed by the model matrix, while static ones have the placement in their positions.
 */
#include "loaders/pmx/load_pmx.hpp"
#include "model-import/pmx/parser.hpp"
#include "scene/camera.hpp"
#include "support/files.hpp"
#include "support/loaded_model.hpp"
#include "support/log.hpp"
#include "support/near.hpp"

namespace kestrune {
namespace {

using namespace test;
using namespace testing;

/// A triangle whose corners have the given weights.
PmxModel triangle(PmxWeight a = {}, PmxWeight b = {}, PmxWeight c = {}) {
    const Vec3 normal(0, 0, 1);
    return {.vertices = {{a, {0, 3, 0}, normal}, {b, {1, 3, 0}, normal}, {c, {0, 4, 0}, normal}},
            .indices = {0, 1, 2},
            .materials = {{"skin", Vec4(1), 100, -1, 3}}};
}

Result<RuntimeModel> load(PmxModel pmx, const LoadOptions& options = as_authored) {
    ImportedModel imported{.format = ImportFormat::Pmx,
                           .source_document = std::make_shared<const PmxModel>(std::move(pmx))};
    apply_source_axis(imported);
    return load_pmx_model(std::move(imported), options);
}

TEST(PmxLoader, AMotionMovesBonesFromTheirRestWhateverTheirOrder) {
    // A weight of -0.2 counts as 0, so the second vertex follows bone 2 alone. Bone 77 does not
    // exist, and the third vertex follows bone 0 instead.
    auto pmx = triangle({PmxDeform::Bdef1, {0}}, {PmxDeform::Bdef2, {0, 2}, Vec4(-0.2f)}, {PmxDeform::Bdef1, {77}});
    // The hand precedes its parent, and the last two bones are each other's parent, so list order
    // cannot be relied on and a walk up the parents needs an end.
    pmx.bones = {{"hand", {0, 2, 0}, 1}, {"arm", {0, 1, 0}, -1}, {"knot", {}, 3}, {"loop", {}, 2}};
    const Quat half_turn{0, 0, 0, 1};
    // No bone is named "tail", so the first motion yields no clip. The second has its keys out of
    // time order.
    pmx.motions = {{"unrelated", "", {{"tail", identity_rotation, 0, {}}}},
                   {"wave", "", {{"arm", half_turn, 30, {5, 0, 0}}, {"arm", identity_rotation, 0, {}}}}};

    auto model = must(load(pmx));
    ASSERT_EQ(model.scene_graphs.at(0).clips.size(), 1u);
    EXPECT_THAT(skinned_corner(model, 0, 0), IsNear(Vec3(0, 3, 0)));
    pose_at(model, 0, 1);
    // Half a turn round the arm's rest at (0, 1, 0) takes (0, 3, 0) to (0, -1, 0), and the key
    // then adds 5 in x.
    EXPECT_THAT(skinned_corner(model, 0, 0), IsNear(Vec3(5, -1, 0)));
    // Loading reverses the winding, so corner 1 is the third vertex and corner 2 the second, which
    // stays at rest with the looped bones.
    EXPECT_THAT(skinned_corner(model, 0, 1), IsNear(Vec3(5, -2, 0)));
    EXPECT_THAT(skinned_corner(model, 0, 2), IsNear(Vec3(1, 3, 0)));
}

TEST(PmxLoader, BonesBeyondThePaletteBecomeTheFirst) {
    auto pmx = triangle({PmxDeform::Bdef4, {1023, 1024, -1, 5}, Vec4(0.25f)});
    pmx.bones.assign(1200, {"bone", {}, -1});
    const auto model = must(load(pmx, {}));
    EXPECT_EQ(std::get<Bulk<SkinnedVertex>>(model.vertices)[0].joints, UVec4(1023, 0, 0, 5));
    EXPECT_THAT(take_log(), HasSubstr("PMX model has 1200 bones (max 1024)"));
    EXPECT_THAT(transform_point(model.model_matrix, {1, 3, 0}), IsNear(Vec3(0.5f, 0, -0.5f)));
}

TEST(PmxLoader, AModelThatFollowsNoBoneIsStaticAndTurnedToFaceTheHomeView) {
    auto pmx = triangle();
    pmx.bones = {{"unused", {}, -1}};
    // The first material takes 0, 1, 2 and a leftover 1, the second 0, 1, 3, where vertex 3 does
    // not exist. One triangle remains, though the counts still add up to 7.
    pmx.indices = {0, 1, 2, 1, 0, 1, 3};
    pmx.materials[0].index_count = 4;
    pmx.materials.push_back({"damaged", Vec4(1), 900, 8, 3});

    const auto model = must(load(pmx));
    EXPECT_EQ(std::get<Bulk<StaticVertex>>(model.vertices)[1].position, Vec3(1, 0, 3));
    EXPECT_THAT(model.indices, ElementsAre(0, 2, 1));
    EXPECT_EQ(first_texel(model.materials[0], TextureSlot::Roughness), 170);
    EXPECT_EQ(first_texel(model.materials[1], TextureSlot::Roughness), 13);
}

TEST(PmxLoader, ATextureLeftOutSaysWhetherItsFileIsMissing) {
    const TempDir dir;
    const auto junk = dir.write("tex/junk.png", "not an image");
    auto pmx = triangle();
    pmx.textures = {"tex\\absent.png", "tex\\junk.png", "unlisted.png"};
    ImportedModel imported{.source_path = dir / "model.pmx",
                           .format = ImportFormat::Pmx,
                           .source_document = std::make_shared<const PmxModel>(std::move(pmx))};
    imported.scene.textures = {{"tex\\absent.png"}, {"tex\\junk.png"}};
    take_log();
    must(load_pmx_model(std::move(imported), as_authored));
    EXPECT_THAT(take_log(), AllOf(HasSubstr("[WARN] PMX texture file is missing: " + dir / "tex/absent.png\n"),
                                  HasSubstr("[WARN] PMX texture could not be read or decoded: " + junk + "\n"),
                                  Not(HasSubstr("unlisted"))));
}

TEST(PmxLoader, TheHomeViewSeesTheFrontOfSkinnedAndStaticModels) {
    // A character looks down its own -Z: the corner in front must come nearer the camera than the one behind.
    auto pmx = triangle();
    pmx.vertices[1].position = {0, 3, -1};
    pmx.vertices[2].position = {0, 3, 1};
    auto skinned = pmx;
    skinned.bones = {{"root", {}, -1}};
    skinned.vertices[0].weight = {PmxDeform::Bdef1, {0}};

    const Vec3 eye = Camera{}.eye();
    const auto static_model = must(load(pmx));
    const auto& corners = std::get<Bulk<StaticVertex>>(static_model.vertices);
    EXPECT_GT(glm::dot(corners[1].position - corners[2].position, eye), 0.0f);
    const auto skinned_model = must(load(skinned));
    // This is vertex 1 minus vertex 2, turned by the matrix because skinned vertices are not.
    EXPECT_GT(glm::dot(transform_vector(skinned_model.model_matrix, Vec3(0, 0, -2)), eye), 0.0f);
}

TEST(PmxLoader, RefusesWhatCannotBeDrawn) {
    auto uncovered = triangle();
    uncovered.materials[0].index_count = 2;
    EXPECT_EQ(load(uncovered).error().message,
              "PMX face index mismatch: materials reference 2 indices but file contains 3");
    EXPECT_EQ(load({}).error().message, "No mesh data found in PMX file");
    EXPECT_THAT(load(triangle(), {.max_buffer_size = 100}).error().message,
                StartsWith("PMX vertex buffer (0.0 MB) exceeds GPU limit"));
}

}  // namespace
}  // namespace kestrune
