/*
 * Runs small USD scenes, written as text, through the bridge's C calls and checks the status
 * codes, the records they fill and how long those records stay valid. The scene text goes into a
 * temporary folder and is opened from there; the raw stage and mesh handles are wrapped at once in
 * owners that close them at the end of their scope. Filled records are plain structs with no
 * destructor, so a test hands them back through the matching usd_free call. Expected numbers are
 * small enough to work out by hand from the scene text.
 */
#include "bridge/usd_bridge.hpp"

#include <gmock/gmock.h>

#include "base/function.hpp"
#include "support/files.hpp"

namespace kestrune {
namespace {

using testing::ElementsAre;
using testing::FloatNear;
using testing::Pointwise;

using Stage = Owned<usd_stage, usd_stage_close>;
using Mesh = Owned<usd_mesh, usd_mesh_close>;

// Puts the format header before the text, so callers pass only layer metadata and prims. A failed
// open is recorded but does not stop the test, which then goes on with a null stage.
Stage open_text(const test::TempDir& folder, const std::string& text) {
    usd_stage_handle stage = nullptr;
    EXPECT_EQ(usd_stage_open(folder.write("scene.usda", "#usda 1.0\n" + text).c_str(), &stage), USD_OK);
    return Stage(stage);
}

Mesh open_mesh(const Stage& stage, const char* path) {
    usd_mesh_handle mesh = nullptr;
    EXPECT_EQ(usd_mesh_open(stage.get(), path, &mesh), USD_OK);
    return Mesh(mesh);
}

template <class T>
std::vector<T> list_of(const T* values, std::size_t count) {
    return {values, values + count};
}

// Compares element by element, and the lengths must match too. The tolerance is absolute, which
// suits the values near one used here.
auto is_near(std::vector<float> values) { return Pointwise(FloatNear(1e-6f), std::move(values)); }

TEST(UsdBridge, TellsItsFailuresApart) {
    const test::TempDir folder;
    usd_stage_handle none = nullptr;
    EXPECT_EQ(usd_stage_open((folder / "absent.usda").c_str(), &none), USD_ERR_FILE_NOT_FOUND);
    EXPECT_EQ(usd_stage_open(folder.write("bad.usda", "#usda 1.0\ndef").c_str(), &none), USD_ERR_INVALID_STAGE);
    EXPECT_EQ(usd_stage_open(nullptr, &none), USD_ERR_INVALID_STAGE);
    EXPECT_EQ(none, nullptr);

    const auto stage = open_text(folder, R"(def Material "Bare" {} def Mesh "M" { point3f[] points = [] })");
    usd_mesh_handle no_mesh = nullptr;
    // In order: a prim of another type, a missing prim, a relative path, a property, a trailing
    // slash, an empty path and null. One status covers them all.
    for (const char* path : {"/Bare", "/Absent", "M", "/M.points", "/M/", "", static_cast<const char*>(nullptr)}) {
        EXPECT_EQ(usd_mesh_open(stage.get(), path, &no_mesh), USD_ERR_INVALID_PRIM);
    }
    usd_float_array points{};
    // An authored but empty array counts as no data. The temporary mesh handle lives until the end
    // of the full expression, so it is still open during the call.
    EXPECT_EQ(usd_mesh_get_points(open_mesh(stage, "/M").get(), &points), USD_ERR_NO_DATA);
    EXPECT_EQ(usd_mesh_get_points(nullptr, &points), USD_ERR_INVALID_PRIM);

    usd_preview_surface surface{};
    EXPECT_EQ(usd_material_get_preview_surface(stage.get(), "/M", &surface), USD_ERR_INVALID_PRIM);
    EXPECT_EQ(usd_material_get_preview_surface(stage.get(), "/Bare", &surface), USD_ERR_NO_DATA);
    usd_byte_array bytes{};
    folder.write("empty.png", "");
    EXPECT_EQ(usd_resource_read_bytes(stage.get(), "empty.png", &bytes), USD_ERR_NO_DATA);
    EXPECT_EQ(usd_resource_read_bytes(stage.get(), "absent.png", &bytes), USD_ERR_FILE_NOT_FOUND);
    // This path exists but is a device without an end, so it has to be refused before a read to
    // the end is tried.
    EXPECT_EQ(usd_resource_read_bytes(stage.get(), "/dev/zero", &bytes), USD_ERR_FILE_NOT_FOUND);
}

TEST(UsdBridge, HandlesAndRecordsOutliveTheStageHandle) {
    const test::TempDir folder;
    auto stage = open_text(folder, R"(def Mesh "M" {
        point3f[] points = [(1, 2, 3)]
        def GeomSubset "Points" { token elementType = "point"; int[] indices = [0] }
        def GeomSubset "Empty" {} })");
    auto mesh = open_mesh(stage, "/M");
    usd_mesh_list list{};
    ASSERT_EQ(usd_stage_collect_meshes(stage.get(), &list), USD_OK);
    // The mesh handle and the mesh list were taken while the stage was open. Everything below must
    // work without the caller's stage handle.
    stage.reset();

    usd_float_array points{};
    usd_subset_list subsets{};
    ASSERT_EQ(usd_mesh_get_points(mesh.get(), &points), USD_OK);
    ASSERT_EQ(usd_mesh_get_subsets(mesh.get(), &subsets), USD_OK);
    // The points are the stage's own, and outlive it.
    mesh.reset();
    EXPECT_THAT(list_of(points.data, points.len), ElementsAre(1, 2, 3));
    EXPECT_STREQ(list.items[0].name, "M");
    // The subset of points is left out. The one without any opinions stays, with a null material
    // and no indices.
    ASSERT_EQ(subsets.count, 1u);
    EXPECT_FALSE(subsets.items[0].material_path || subsets.items[0].indices.data || subsets.items[0].indices.len);

    for (int twice = 0; twice < 2; ++twice) {
        usd_free_float_array(&points);
        usd_free_subset_list(&subsets);
        usd_free_mesh_list(&list);
        EXPECT_FALSE(points.data || points.len || list.items || list.count);
        // Leaves a stale count beside null items, so the second round checks that freeing an
        // emptied record neither walks the count nor leaves it set.
        list.count = 3;
    }
}

TEST(UsdBridge, DerivesMissingRestTransformsFromBindTransforms) {
    const test::TempDir folder;
    // Three joints but only two bind transforms, and the parent "X" of the third is not in the
    // list. That joint becomes a root and gets an identity bind.
    const auto stage = open_text(folder, R"(def Skeleton "S" {
        token[] joints = ["A", "A/B", "X/Y"]
        matrix4d[] bindTransforms = [((2,0,0,0), (0,2,0,0), (0,0,2,0), (1,0,0,1)), ((2,0,0,0), (0,2,0,0), (0,0,2,0), (5,0,0,1))] })");
    usd_skeleton_handle skeleton = nullptr;
    usd_joint_list joints{};
    ASSERT_EQ(usd_skeleton_open(stage.get(), "/S", &skeleton), USD_OK);
    ASSERT_EQ(usd_skeleton_get_joints(skeleton, &joints), USD_OK);
    // The joint list stays readable after its skeleton is closed and is freed on its own.
    usd_skeleton_close(skeleton);

    const auto* joint = joints.items;
    EXPECT_THAT(std::vector({joint[0].parent_index, joint[1].parent_index, joint[2].parent_index}),
                ElementsAre(-1, 0, -1));
    EXPECT_STREQ(joint[2].name, "Y");
    // The rest is the joint's bind times the inverse of its parent's: scale 2 / 2 = 1 and
    // translation (5 - 1) / 2 = 2. The inverse bind below moves by -5 / 2 = -2.5.
    EXPECT_THAT(joint[1].rest_local, ElementsAre(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 2, 0, 0, 1));
    EXPECT_EQ(joint[1].inverse_bind[12], -2.5f);
    EXPECT_EQ(joint[2].inverse_bind[0], 1.0f);
    usd_free_joint_list(&joints);
}

TEST(UsdBridge, KeepsTheFourHeaviestInfluencesInTheSkeletonsOrder) {
    const test::TempDir folder;
    const auto stage = open_text(folder, R"(
        def Skeleton "S" { token[] joints = ["A", "B", "C", "D", "E"] }
        def Mesh "Unbound" {}
        def Mesh "M" (apiSchemas = ["SkelBindingAPI"]) {
            point3f[] points = [(0, 0, 0), (0, 0, 0), (0, 0, 0), (0, 0, 0)]
            token[] skel:joints = ["E", "D", "C", "B", "A", "Unknown"]
            int[] primvars:skel:jointIndices = [0, 1, 2, 3, 4,  5, 6, -1, 1, 2,  0, 1, 2, 3, 4] (elementSize = 5)
            float[] primvars:skel:jointWeights = [1, 4, 0.5, 3, 2,  1, 1, 1, 0.5, nan,  0, 0, 0, -1, 0]
        })");
    usd_skin_weights skin{};
    EXPECT_EQ(usd_mesh_get_skinning(stage.get(), open_mesh(stage, "/Unbound").get(), "/S", &skin), USD_ERR_NO_DATA);
    // The bind transform is filled in even when the call reports no data.
    EXPECT_EQ(skin.geom_bind_transform[15], 1.0f);
    ASSERT_EQ(usd_mesh_get_skinning(stage.get(), open_mesh(stage, "/M").get(), "/S", &skin), USD_OK);
    // Fifteen indices at five per vertex make three vertices, although the mesh has four points.
    ASSERT_EQ(skin.vertex_count, 3u);
    // The mesh's joints E, D, C, B, A are 4, 3, 2, 1, 0 in the skeleton. Vertex 0 drops its
    // lightest weight, 0.5, and divides 4, 3, 2, 1 by their sum 10. Vertex 1 loses the unknown
    // joint, the indices 6 and -1 and the nan, so D's 0.5 grows to 1. Vertex 2 has no positive
    // weight and stays zero.
    EXPECT_THAT(list_of(skin.joint_indices, 12), ElementsAre(3, 1, 0, 4, 3, 0, 0, 0, 0, 0, 0, 0));
    EXPECT_THAT(list_of(skin.joint_weights, 12), is_near({0.4f, 0.3f, 0.2f, 0.1f, 1, 0, 0, 0, 0, 0, 0, 0}));
    usd_free_skin_weights(&skin);
}

TEST(UsdBridge, SamplesAnUntimedPoseExactlyAtZero) {
    const test::TempDir folder;
    const auto stage = open_text(folder, R"((timeCodesPerSecond = 0; endTimeCode = 12)
        def SkelRoot "R" { def Skeleton "S" (apiSchemas = ["SkelBindingAPI"]) {
            token[] joints = ["A", "B"]
            rel skel:animationSource = <Pose>
            def SkelAnimation "Pose" {
                token[] joints = ["A", "B"]
                float3[] translations = [(1, 2, 3), (0, 0, 0)]
                quatf[] rotations = [(0.8, 0, 0, 0.6), (0.8, 0, 0, 0.6)]
                half3[] scales = [(2, 1, 1), (0, 3, 1)]
            } } })");
    usd_anim_info info{};
    usd_anim_samples samples{};
    ASSERT_EQ(usd_skeleton_get_anim_info(stage.get(), "/R/S", &info), USD_OK);
    ASSERT_EQ(usd_skeleton_sample_animation(stage.get(), "/R/S", &samples), USD_OK);
    // A rate of zero is replaced by 24 time codes per second, so 12 / 24 gives 0.5.
    EXPECT_EQ(info.end_seconds, 0.5f);
    EXPECT_THAT(list_of(samples.times, samples.frame_count), ElementsAre(0));
    EXPECT_THAT(list_of(samples.translations, 3), ElementsAre(1, 2, 3));
    // The scene text writes a quaternion with its real part first, the samples with it last. The
    // second joint keeps its rotation despite a scale of zero on one axis, and that zero comes
    // back as 1.
    EXPECT_THAT(list_of(samples.rotations, 8), is_near({0, 0, 0.6f, 0.8f, 0, 0, 0.6f, 0.8f}));
    EXPECT_THAT(list_of(samples.scales, 6), is_near({2, 1, 1, 1, 3, 1}));
    usd_free_anim_info(&info);
    usd_free_anim_samples(&samples);
}

}  // namespace
}  // namespace kestrune
