/*
 * Checks where FBX models stand and how they move by comparing the corners that would be drawn
 * with known positions. Sample files are compared with OBJ files of the same pose; the other tests
 * assemble a small scene from records, write it to a temporary file and load it. A test that needs
 * a moment of a clip calls pose first, which changes the model's scene graph, and then reads the
 * corners through drawn_corners, which applies the skinning itself. The remaining tests look at
 * the hierarchy, materials, error messages and log, and at whether welded corners give the same
 * vertices as corners read one by one. Objects are joined by number, so the numbers within a scene
 * must not clash.
 */
#include <gmock/gmock.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <glm/matrix.hpp>

#include "base/function.hpp"
#include "base/text.hpp"
#include "image/encode.hpp"
#include "loaders/load_model.hpp"
#include "model-import/import_model.hpp"
#include "scene/playback.hpp"
#include "support/fbx_file.hpp"
#include "support/loaded_model.hpp"
#include "support/log.hpp"
#include "support/near.hpp"

namespace kestrune {
namespace {

using namespace test::fbx;
using test::IsNear;
using test::must;
using testing::ElementsAre;
using testing::HasSubstr;

// Puts the model at an exact moment of a clip. The clip is paused before the seek, and the step of
// zero seconds brings the graph up to date without moving the time on. Looping is off because some
// tests ask for the very end of a clip and expect its last key there, not its first.
void pose(RuntimeModel& model, std::size_t clip, float seconds) {
    auto& graph = model.scene_graphs.at(0);
    graph.looping = false;
    play_clip(graph, clip);
    pause_playback(graph);
    seek_playback(graph, seconds);
    advance_playback(graph, 0.0f);
}

/// Where every corner is drawn, in the axes and units of the file.
std::vector<Vec3> drawn_corners(const RuntimeModel& model, const Mat4& source_axis) {
    // Undoes the turn that the import gave the file's axes, after the model matrix has been
    // applied, so that results can be compared with numbers written in the file's own space.
    const Mat4 into_file = glm::inverse(source_axis) * model.model_matrix;
    std::vector<Vec3> corners;
    for (const auto& unit : model.sub_meshes) {
        // The joint matrices come from the graph's current state, so the corners follow the latest
        // call to pose. A model without a skin needs no scene graph here.
        const auto palette =
            unit.skin ? compute_joint_matrices(model.scene_graphs[0], unit.skin->skin) : std::vector<Mat4>();
        // A skinned corner is the weighted sum of its position under four joints. The weights must
        // add up to 1, or the corner would be drawn towards the origin. Other kinds of vertex are
        // taken where they are.
        const Overloaded place{[&](const SkinnedVertex& vertex) {
                                   Vec3 sum(0.0f);
                                   for (int i = 0; i < 4; ++i) {
                                       sum += vertex.weights[i] *
                                              transform_point(palette.at(vertex.joints[i]), vertex.position);
                                   }
                                   return sum;
                               },
                               [](const auto& vertex) { return vertex.position; }};
        // Goes through the indices and not the vertices, so a vertex that several triangles share
        // appears once for each of them, and the order is that of drawing.
        for (const auto index : std::span(model.indices).subspan(unit.first, unit.count)) {
            const Vec3 position = std::visit([&](const auto& list) { return place(list[index]); }, model.vertices);
            corners.push_back(transform_point(into_file, position));
        }
    }
    return corners;
}

std::vector<Vec3> obj_positions(const std::string& path) {
    const auto file = test::file_text(path);
    std::vector<Vec3> positions;
    for (std::string_view text = file; !text.empty();) {
        auto line = take_line(text);
        // The whole word is compared, so that normals (vn) and texture coordinates (vt) are passed
        // over.
        if (take_word(line) != "v") continue;
        auto& position = positions.emplace_back();
        for (int axis = 0; axis < 3; ++axis) position[axis] = parse_float(take_word(line)).value();
    }
    return positions;
}

/// The points of `points` that have none of `others` within the distance.
std::size_t count_strays(const std::vector<Vec3>& points, std::vector<Vec3> others, float distance) {
    // Sorting by x lets each point be compared with a narrow slice alone: for a point at x = 2 and
    // a distance of 0.1, those with x from 1.9 to 2.1. A point outside the slice is too far away
    // by its x alone. The list is taken by value because it is reordered here.
    std::ranges::sort(others, {}, &Vec3::x);
    return std::ranges::count_if(points, [&](Vec3 point) {
        return std::none_of(std::ranges::lower_bound(others, point.x - distance, {}, &Vec3::x),
                            std::ranges::upper_bound(others, point.x + distance, {}, &Vec3::x),
                            [&](Vec3 other) { return glm::distance(point, other) <= distance; });
    });
}

// One comparison of a sample with an OBJ file. The suffix tells apart several poses of the same
// sample, and the clip matters only where a time is given.
struct Reference {
    /// Of the folder, and the start of its files' names.
    std::string name;
    std::string obj_suffix;
    /// Without one the model is compared as it is loaded.
    std::optional<float> seconds;
    std::size_t clip = 0;
    /// As a part of the model's size.
    float tolerance = 1e-4f;
};

TEST(FbxSamples, StandAndMoveAsTheirExportersSawThem) {
    SKIP_WITHOUT_SAMPLES();
    // The times are frame numbers divided by the sample's frame rate, so 15 / 24 is frame 15 at 24
    // frames a second. A time of zero still poses the model at the start of the clip, which
    // differs from giving no time.
    const Reference references[] = {
        {"blender_293_instancing"},
        {"blender_340_mirrored_normals"},
        {"max_geometry_transform"},
        {"maya_cube"},
        {"maya_pivots"},
        {"zbrush_d20"},
        {"blender_279_sausage", "_base_0", 0.0f, 1},
        {"blender_279_sausage", "_spin_15", 15 / 24.0f, 0},
        {"blender_279_sausage", "_wiggle_20", 20 / 24.0f, 2},
        {"max_transformed_skin", "_5", 5 / 30.0f},
        {"max_transformed_skin", "_15", 15 / 30.0f},
        {"maya_kenney_character", "_4", 4 / 24.0f},
        {"maya_kenney_character", "_9", 9 / 24.0f},
        {"motionbuilder_sausage_rrss", "", 0.0f},
        {"motionbuilder_sausage_rrss", "_12", 0.5f},
        {"motionbuilder_sausage_rrss", "_24", 1.0f},
        {"motionbuilder_sausage_rrss", "_36", 1.5f},
        {"motionbuilder_sausage_rrss", "_48", 2.0f},
    };
    for (const auto& [name, obj_suffix, seconds, clip, tolerance] : references) {
        SCOPED_TRACE(name + obj_suffix);
        const auto folder = test::sample_path("fbx/" + name);
        const auto path = test::files_below(folder, {"fbx"}).at(0);
        auto model = must(load_runtime_model(path, test::as_authored));
        if (seconds) pose(model, clip, *seconds);

        // The file is imported a second time only for its source axis, which drawn_corners needs
        // to get back to the file's space.
        const auto drawn = drawn_corners(model, must(import_model(path)).scene.source_axis);
        const auto expected = obj_positions(folder + "/" + name + obj_suffix + ".obj");
        Aabb bounds;
        for (const auto position : expected) bounds.add(position);
        // The tolerance grows with the model: one with a largest extent of 200 units may be off by
        // 0.02 at the default of 1e-4.
        const float distance = tolerance * bounds.largest_extent();
        // Both directions are needed. The first count finds corners drawn where the file has none,
        // and the second finds parts of the model that are not drawn.
        EXPECT_EQ(count_strays(drawn, expected, distance), 0u);
        EXPECT_EQ(count_strays(expected, drawn, distance), 0u);
    }
}

// Object numbers that the tests share with rigged_scene. That scene also uses 4 for the mesh, 5
// for the skin, 6 for the cluster and 10 to 13 for the take and its curve, so additions must take
// other numbers.
constexpr int armature = 1, bone = 2, skinned_model = 3, take_layer = 11;

/// A triangle on a root node, bound to the one bone of an armature, and a take of one second that moves nothing.
Scene rigged_scene() {
    // FBX gives the size of its unit in centimetres, so 100 makes a unit one metre and the lengths
    // in the tests come through unchanged.
    Scene scene{{property("UnitScaleFactor", 100)}};
    scene.add("Model", armature, "Armature", "Null");
    scene.add("Model", bone, "Bone", "LimbNode");
    // Added third, and found again by that place where a test hides this model through the list of
    // objects. The model is connected to no parent.
    scene.add("Model", skinned_model, "Body", "Mesh");
    scene.add_mesh(4);
    scene.add("Deformer", 5, "", "Skin");
    scene.add_cluster(6, 5, bone, {{"Indexes", {ints({0, 1, 2})}}, {"Weights", {doubles({1, 1, 1})}}});
    for (const auto& [child, parent] : {std::pair(bone, armature), {4, skinned_model}, {5, 4}}) {
        scene.connect(child, parent);
    }
    scene.add_take(take_layer - 1);
    // Both keys of the curve are zero, so the clip exists and can be posed while everything stays
    // at rest. A test that wants the armature to move adds another curve to node 12.
    scene.add_curve_node(12, take_layer, armature, "Lcl Translation");
    scene.add_curve(13, 12, "d|X", {0, 1}, {0, 0});
    return scene;
}

/// A node that draws a triangle without a skin.
void add_prop(Scene& scene, int id, int parent, Records transform) {
    // Takes two numbers, id for the node and id + 1 for its mesh, which is why callers count in
    // steps of two. A parent of 0 is the root of the scene.
    scene.add("Model", id, "Prop", "Mesh", {properties(std::move(transform))});
    scene.add_mesh(id + 1);
    scene.connect(id + 1, id);
    scene.connect(id, parent);
}

Result<RuntimeModel> load(const Scene& scene, const LoadOptions& options = test::as_authored) {
    // The temporary folder lives until the end of this statement, so the file is there for as long
    // as the load runs.
    return load_runtime_model(test::TempDir().write("model.fbx", scene.bytes()), options);
}

// The test triangle has its corners at (0, 0, 0), (1, 0, 0) and (1, 1, 0), so the last corner of
// an unmoved one is (1, 1, 0). It shows a rotation or a scale as well as a shift, which the first
// corner would not.
Vec3 last_corner(const RuntimeModel& model) { return drawn_corners(model, y_up_to_z_up).back(); }

// FBX stores times as whole ticks, with this many to a second.
constexpr double ticks_per_second = 46'186'158'000.0;

/// A triangle on a node without a skin, and a take that moves it along X by 4 between two keys, which the curve's key
/// attributes may shape.
Scene moving_prop(std::vector<double> key_seconds, std::optional<double> take_start = std::nullopt,
                  Records key_attributes = {}) {
    Records take;
    // Without a start the take carries no LocalStart at all, which is a different case from a
    // start of zero.
    if (take_start) {
        const auto ticks = static_cast<std::int64_t>(*take_start * ticks_per_second);
        take.push_back({"P", {"LocalStart", "KTime", "Time", "", Value('L', binary(ticks))}});
    }
    Scene scene{{property("UnitScaleFactor", 100)}};
    add_prop(scene, 20, 0, {});
    scene.add("AnimationStack", 10, "", "", {properties(std::move(take))});
    scene.add("AnimationLayer", 11, "", "");
    scene.connect(11, 10);
    scene.add_curve_node(12, 11, 20, "Lcl Translation");
    scene.add_curve(13, 12, "d|X", key_seconds, {0, 4}, std::move(key_attributes));
    return scene;
}

/// A mesh node whose skin binds the first two corners alone, where the node and the bone stand.
Scene partly_weighted_scene() {
    // Writes the sixteen numbers column by column, as glm holds them, which puts the translation
    // in the last four.
    const auto matrix = [](const Mat4& m) { return doubles(std::vector<double>(&m[0][0], &m[0][0] + 16)); };
    Scene scene{{property("UnitScaleFactor", 100)}};
    scene.add("Model", bone, "Bone", "LimbNode", {properties({property("Lcl Translation", {0, 0, 5})})});
    scene.add("Model", skinned_model, "Body", "Mesh", {properties({property("Lcl Translation", {0, 0, 5})})});
    scene.add_mesh(4);
    scene.add("Deformer", 5, "", "Skin");
    // Corner 2 is left out of the cluster. The node and the bone both stand at (0, 0, 5), so it
    // lands beside the other two only if it follows the node; left as stored, it would stay at a
    // height of 0.
    scene.add_cluster(6, 5, bone,
                      {{"Indexes", {ints({0, 1})}},
                       {"Weights", {doubles({1, 1})}},
                       {"Transform", {matrix(identity_matrix)}},
                       {"TransformLink", {matrix(translation_matrix({0, 0, 5}))}}});
    for (const auto& [child, parent] : {std::pair(4, skinned_model), {5, 4}}) scene.connect(child, parent);
    return scene;
}

// One row of the pose table: a scene, the moment to look at and the corners expected there.
struct Expected {
    std::string what;
    Scene scene;
    /// Without one the model is compared at rest.
    std::optional<float> seconds;
    /// In the order of the drawn corners.
    std::vector<Vec3> corners;
};

Scene eased_prop() {
    // Both keys share one attribute entry, as its count of 2 says, and its zeros make the slopes
    // flat. The value then follows 3t² - 2t³: at a quarter of a second that is 0.15625 of the way,
    // or 0.625 out of 4, where a straight line would give 1.
    return moving_prop({0, 1}, std::nullopt,
                       {{"KeyAttrFlags", {ints({0x408})}},
                        {"KeyAttrRefCount", {ints({2})}},
                        {"KeyAttrDataFloat", {floats({0, 0, 0, 0})}}});
}

/// The skinned body of `rigged_scene`, bound where it stood in the bind pose given and saved 5 up from the origin.
Scene moved_after_binding(std::optional<Mat4> bound_at) {
    auto scene = rigged_scene();
    for (auto& object : scene.objects) {
        // The first value of an object is its number, compared here in its encoded form. The body
        // has no children in rigged_scene, so replacing them loses nothing.
        if (object.values.at(0).bytes == Value(skinned_model).bytes) {
            object.children = {properties({property("Lcl Translation", {0, 0, 5})})};
        }
    }
    // With no matrix the file gets no bind pose at all. Otherwise the pose lists the body at the
    // given matrix and the bone at the origin.
    if (bound_at) {
        const auto pose_node = [](int node, const Mat4& matrix) {
            return Record{"PoseNode",
                          {},
                          {{"Node", {Value('L', binary(std::int64_t{node}))}},
                           {"Matrix", {doubles(std::vector<double>(&matrix[0][0], &matrix[0][0] + 16))}}}};
        };
        scene.add("Pose", 30, "", "BindPose", {pose_node(skinned_model, *bound_at), pose_node(bone, identity_matrix)});
    }
    return scene;
}

TEST(FbxPoses, StandAndMoveAsTheirFilesSay) {
    const auto triangle_at = [](Vec3 offset) {
        return std::vector{offset, offset + Vec3(1, 0, 0), offset + Vec3(1, 1, 0)};
    };
    const auto both = [](std::vector<Vec3> first, const std::vector<Vec3>& second) {
        first.insert(first.end(), second.begin(), second.end());
        return first;
    };
    const auto static_prop = [](Records transform) {
        Scene scene{{property("UnitScaleFactor", 100)}};
        add_prop(scene, 20, 0, std::move(transform));
        return scene;
    };
    // One geometry hangs below two nodes, and its geometric offset belongs to the node. The first
    // copy stands 2 up; the second stands 3 up from its own offset and 5 along X from its node.
    const auto shared_mesh = [] {
        Scene scene{{property("UnitScaleFactor", 100)}};
        scene.add_mesh(5);
        scene.add("Model", 1, "", "Mesh", {properties({property("GeometricTranslation", {0, 0, 2})})});
        scene.add("Model", 2, "", "Mesh",
                  {properties({property("GeometricTranslation", {0, 0, 3}), property("Lcl Translation", {5, 0, 0})})});
        for (const int model : {1, 2}) scene.connect(5, model);
        return scene;
    };
    // The copy uses the same skinned geometry but has no curve of its own, so it has to stay at
    // (0, 0, 5) while the body moves by 2 along Y.
    const auto moving_skinned_mesh = [] {
        auto scene = rigged_scene();
        scene.add("Model", 20, "Copy", "Mesh", {properties({property("Lcl Translation", {0, 0, 5})})});
        scene.connect(4, 20);
        scene.add_curve_node(14, take_layer, skinned_model, "Lcl Translation");
        scene.add_curve(15, 14, "d|Y", {0, 1}, {0, 2});
        return scene;
    };
    // The armature is above both the bone and the body. Counting its movement through the joints
    // and again through the mesh node would give 4 along Y instead of 2.
    const auto skin_below_moving_armature = [] {
        auto scene = rigged_scene();
        scene.connect(skinned_model, armature);
        scene.add_curve(14, 12, "d|Y", {0, 1}, {0, 2});
        return scene;
    };
    // Some of the numbers: the clip from 40 / 24 to 50 / 24 is halfway after 5 / 24 of a second,
    // so X is 2 out of 4. The inactive rotation turns by 90 degrees, which takes (1, 1, 0) to (-1,
    // 1, 0); adding the PreRotation would make it 180. A scale of zero still draws three corners,
    // all at the node's own place.
    const Expected cases[] = {
        {"an animated model without a skin plays", moving_prop({0, 1}), 0.5f, triangle_at({2, 0, 0})},
        {"a clip begins where its take begins", moving_prop({40 / 24.0, 50 / 24.0}, 40 / 24.0), 5 / 24.0f,
         triangle_at({2, 0, 0})},
        {"a cubic key with flat slopes eases out of its key and into the next", eased_prop(), 0.25f,
         triangle_at({0.625f, 0, 0})},
        {"a mesh that was moved after binding stands where it was moved to", moved_after_binding(identity_matrix),
         std::nullopt, triangle_at({0, 0, 5})},
        {"a bind pose that the clusters contradict is not believed", moved_after_binding(translation_matrix({0, 0, 9})),
         std::nullopt, triangle_at({0, 0, 0})},
        {"without a bind pose a skinned mesh stands where it was bound", moved_after_binding(std::nullopt),
         std::nullopt, triangle_at({0, 0, 0})},
        {"an inactive rotation turns by Lcl Rotation alone, in XYZ order",
         static_prop(
             {property("Lcl Rotation", {0, 0, 90}), property("PreRotation", {0, 0, 90}), property("RotationOrder", 5)}),
         std::nullopt,
         {Vec3(0, 0, 0), Vec3(0, 1, 0), Vec3(-1, 1, 0)}},
        {"each node places a shared mesh by its own geometric transform", shared_mesh(), std::nullopt,
         both(triangle_at({0, 0, 2}), triangle_at({5, 0, 3}))},
        {"a scale of zero hides",
         static_prop({property("Lcl Scaling", Vec3(0)), property("Lcl Translation", {2, 0, 0})}), std::nullopt,
         std::vector(3, Vec3(2, 0, 0))},
        {"a vertex without weights follows its mesh node", partly_weighted_scene(), std::nullopt,
         triangle_at({0, 0, 5})},
        {"a skinned mesh moves with its node, and a copy stands at its own", moving_skinned_mesh(), 1.0f,
         both(triangle_at({0, 2, 0}), triangle_at({0, 0, 5}))},
        {"a node above both a mesh and its joints moves the mesh once", skin_below_moving_armature(), 1.0f,
         triangle_at({0, 2, 0})},
    };
    for (const auto& [what, scene, seconds, corners] : cases) {
        SCOPED_TRACE(what);
        auto model = must(load(scene));
        // Posing a model without a scene graph would throw and end the whole test, so the failure
        // is recorded and the other cases still run.
        if (seconds && model.scene_graphs.empty()) {
            ADD_FAILURE() << "nothing plays";
            continue;
        }
        if (seconds) pose(model, 0, *seconds);
        const auto drawn = drawn_corners(model, y_up_to_z_up);
        // Must hold before the loop, which uses the same index for both lists.
        ASSERT_EQ(drawn.size(), corners.size());
        for (std::size_t i = 0; i < drawn.size(); ++i) EXPECT_THAT(drawn[i], IsNear(corners[i])) << "corner " << i;
    }
}

TEST(FbxLoader, BeginsAClipWhereItsTakeBegins) {
    // The keys, where the take says that it starts, and where the first key then stands in the clip.
    const std::tuple<std::vector<double>, std::optional<double>, float> cases[] = {
        {{40 / 24.0, 50 / 24.0}, 40 / 24.0, 0.0f},
        {{2, 3}, std::nullopt, 0.0f},
        {{2, 3}, 1.0, 1.0f},
    };
    // In the last case the take starts at 1 and the keys stand at 2 and 3, so the clip lasts 2
    // seconds and its first key comes after 1. Where the take gives no start, the clip begins at
    // the first key.
    for (const auto& [keys, take_start, first_key] : cases) {
        auto model = must(load(moving_prop(keys, take_start)));
        const auto length = static_cast<float>(keys[1] - keys[0]);
        EXPECT_NEAR(model.scene_graphs.at(0).clips.at(0).duration, first_key + length, 1e-5f);
        pose(model, 0, first_key);
        EXPECT_THAT(last_corner(model), IsNear(Vec3(1, 1, 0)));
        // Halfway between the keys the triangle has moved by 2 out of 4, which takes its last
        // corner from x = 1 to x = 3.
        pose(model, 0, first_key + length / 2);
        EXPECT_THAT(last_corner(model), IsNear(Vec3(3, 1, 0)));
    }
}

TEST(FbxLoader, ANodeThatIsNoJointKeepsItsPreRotationAndPivotWhenItPlays) {
    auto scene = rigged_scene();
    // The last corner is (0, 1, 0) from the pivot. The PreRotation of 90 degrees takes that to
    // (-1, 0, 0), which is the origin once the pivot is added back. At the end of the clip the
    // animated 90 degrees join it, and the corner is at (0, -1, 0) from the pivot, or (1, -1, 0).
    add_prop(
        scene, 20, bone,
        {property("RotationActive", 1), property("PreRotation", {0, 0, 90}), property("RotationPivot", {1, 0, 0})});
    scene.add_curve_node(30, take_layer, 20, "Lcl Rotation");
    scene.add_curve(31, 30, "d|Z", {0, 1}, {0, 90});
    auto model = must(load(scene));

    EXPECT_THAT(last_corner(model), IsNear(Vec3(0, 0, 0)));
    pose(model, 0, 0.0f);
    EXPECT_THAT(last_corner(model), IsNear(Vec3(0, 0, 0)));
    pose(model, 0, 1.0f);
    EXPECT_THAT(last_corner(model), IsNear(Vec3(1, -1, 0)));
}

TEST(FbxLoader, RestsAndPlaysInThePoseThatTheFileWasSavedIn) {
    auto scene = rigged_scene();
    scene.add("Model", 20, "Saved away from its bind pose", "LimbNode",
              {properties({property("Lcl Translation", {0, 0, 7})})});
    // Corner 2 now has a weight of 1 on each of two bones, which comes to a half each. One bone is
    // at rest and the other was saved 7 up, so the corner stands at 3.5.
    scene.add_cluster(21, 5, 20, {{"Indexes", {ints({2})}}, {"Weights", {doubles({1})}}});
    auto model = must(load(scene));

    EXPECT_THAT(last_corner(model), IsNear(Vec3(1, 1, 3.5f)));
    pose(model, 0, 0.0f);
    EXPECT_THAT(last_corner(model), IsNear(Vec3(1, 1, 3.5f)));
}

TEST(FbxLoader, AScaleAboveTheParentReachesNodesThatIgnoreTheirParents) {
    const auto step = property("Lcl Translation", {1, 0, 0});
    auto scene = rigged_scene();
    // With an InheritType of 2 a node leaves out the scale of its direct parent but keeps those
    // further up. Node 26 therefore drops the 3 of node 24, and node 28 drops the 5 of node 26,
    // while the 10 and the 2 reach them both. A node's position is still scaled by everything
    // above it.
    add_prop(scene, 20, 0, {property("Lcl Scaling", Vec3(10)), property("InheritType", 1)});
    add_prop(scene, 22, 20, {step, property("Lcl Scaling", Vec3(2)), property("InheritType", 1)});
    add_prop(scene, 24, 22, {step, property("Lcl Scaling", Vec3(3)), property("InheritType", 0)});
    add_prop(scene, 26, 24, {step, property("Lcl Scaling", Vec3(5)), property("InheritType", 2)});
    add_prop(scene, 28, 26, {step, property("InheritType", 2)});
    auto model = must(load(scene));
    pose(model, 0, 0.0f);
    // The steps are scaled by 10, 10 x 2, 10 x 2 x 3 and 10 x 2 x 5, and the last triangle by 10 x 2.
    EXPECT_LT(glm::distance(last_corner(model), Vec3(10 + 20 + 60 + 100 + 20, 20, 0)), 1e-3f);
}

TEST(FbxLoader, ShowsASkinnedMeshBelowItsSkeletonAndACopyOfARigidOneAtEachNode) {
    auto scene = rigged_scene();
    add_prop(scene, 20, 0, {});
    scene.add("Model", 22, "Copy", "Mesh", {properties({property("Lcl Translation", {0, 0, 5})})});
    scene.add("Material", 23, "", "");
    // The copy shares mesh 21 with the first prop but has a material of its own, so the two must
    // not end up with the same one.
    for (const int child : {21, 23}) scene.connect(child, 22);
    const auto model = must(load(scene));

    ASSERT_EQ(model.sub_meshes.size(), 3u);
    EXPECT_THAT(last_corner(model), IsNear(Vec3(1, 1, 5)));
    EXPECT_EQ(model.sub_meshes[2].material, 0u);
    EXPECT_NE(model.sub_meshes[1].material, 0u);
    const auto& tree = model.inspection.hierarchy;
    ASSERT_EQ(tree.size(), 3u);
    // The body has no parent in the file, yet it is listed below the armature that its skin
    // belongs to, after the bone. That leaves three roots: the armature, the prop and the copy.
    EXPECT_EQ(tree[0].children.at(1).name, "Body");
    EXPECT_THAT(tree[0].children[1].meshes, ElementsAre(0));
    EXPECT_THAT(tree[2].meshes, ElementsAre(2));
}

TEST(FbxLoader, AHiddenModelDrawsNothingButStaysInTheHierarchy) {
    const auto hidden = property("Visibility", 0.0);
    // Still: a hidden prop, its child that inherits that, one that does not, and a prop that shows.
    Scene still;
    add_prop(still, 20, 0, {hidden});
    add_prop(still, 22, 20, {});
    add_prop(still, 24, 20, {property("Visibility Inheritance", 0.0)});
    add_prop(still, 26, 0, {});
    const auto model = must(load(still));
    EXPECT_EQ(model.sub_meshes.size(), 2u);
    const auto& tree = model.inspection.hierarchy;
    ASSERT_EQ(tree.size(), 2u);
    EXPECT_THAT(tree[0].meshes, testing::IsEmpty());
    ASSERT_EQ(tree[0].children.size(), 2u);
    EXPECT_THAT(tree[0].children[0].meshes, testing::IsEmpty());
    EXPECT_THAT(tree[0].children[1].meshes, testing::SizeIs(1));
    EXPECT_THAT(tree[1].meshes, testing::SizeIs(1));

    // Rigged: a hidden copy of a prop leaves the prop drawn, and a hidden prop's own mesh is not drawn at all.
    auto rigged = rigged_scene();
    add_prop(rigged, 20, 0, {});
    // This node has no mesh of its own and borrows that of prop 20, so hiding it must not hide the
    // geometry itself.
    rigged.add("Model", 22, "Copy", "Mesh", {properties({hidden})});
    rigged.connect(21, 22);
    rigged.connect(22, 0);
    add_prop(rigged, 30, 0, {hidden});
    const auto posed = must(load(rigged));
    // The body and prop 20 are drawn. All four roots stay listed: the armature, prop 20 and the
    // two hidden nodes.
    EXPECT_EQ(posed.sub_meshes.size(), 2u);
    EXPECT_EQ(posed.inspection.hierarchy.size(), 4u);
}

TEST(FbxLoader, AFileWhoseEveryMeshIsHiddenShowsThemAndSaysSo) {
    const auto hidden = property("Visibility", 0.0);
    Scene still;
    add_prop(still, 20, 0, {hidden});
    // This node is hidden only through its parent, and still counts among those that are shown
    // after all.
    add_prop(still, 22, 20, {});
    EXPECT_EQ(must(load(still)).sub_meshes.size(), 2u);
    EXPECT_THAT(test::take_log(), HasSubstr("is hidden in it: they are shown all the same"));

    auto rigged = rigged_scene();
    // The third object of rigged_scene is the body, which draws the scene's only mesh.
    rigged.objects[2].children.push_back(properties({hidden}));
    EXPECT_EQ(must(load(rigged)).sub_meshes.size(), 1u);
    EXPECT_THAT(test::take_log(), HasSubstr("is hidden in it"));
}

TEST(FbxLoader, SaysWhyASceneCannotBeLoaded) {
    auto cycle = rigged_scene();
    // The bone is already a child of the armature, so this connection closes a loop between them.
    cycle.connect(armature, bone);
    EXPECT_EQ(load(cycle).error().message, "FBX shared skin joints contain a parent cycle or missing parent");

    auto stray_mesh = rigged_scene();
    stray_mesh.add_mesh(20);
    EXPECT_EQ(load(stray_mesh).error().message, "FBX rigid mesh has no scene node");

    auto instanced = rigged_scene();
    std::vector<std::int32_t> polygon(1002, 0);
    // FBX marks the last corner of a polygon by storing the complement of its index. These 1002
    // corners make 1000 triangles, or 3000 vertices; ten nodes draw them, and the body's triangle
    // brings the total to the 30003 of the message.
    polygon.back() = ~1;
    instanced.add_mesh(20, polygon);
    for (int id = 30; id < 40; ++id) {
        instanced.add("Model", id, "", "Mesh");
        instanced.connect(20, id);
    }
    EXPECT_EQ(load(instanced, {.max_buffer_size = 2 << 20}).error().message,
              "FBX skinned vertex buffer (3.0 MB, 30003 vertices) exceeds GPU limit (2 MB)");
}

RuntimeMaterial load_material(Scene scene) {
    const test::TempDir folder;
    // The mesh takes number 2, so the scene passed in must leave that free. Neither a Model nor a
    // connection to the material is added.
    scene.add_mesh(2);
    return must(load_runtime_model(folder.write("model.fbx", scene.bytes()))).materials.at(0);
}

TEST(FbxLoader, AGreyMapFillsOnlyTheSlotsThatItIsConnectedTo) {
    const auto grey = must(encode_png({1, 1, {90, 90, 90, 255}}));
    // A slot without a map reads as 0 for metallic and 255 for roughness, so a grey of 90 that
    // strayed into the wrong slot would be seen.
    const std::tuple<std::vector<const char*>, int, int> cases[] = {
        {{"Roughness"}, 0, 90}, {{"Metalness"}, 90, 255}, {{"Metalness", "Roughness"}, 90, 90}};
    for (const auto& [roles, metallic, roughness] : cases) {
        Scene scene;
        scene.add("Material", 1, "", "");
        scene.add("Texture", 10, "", "", {{"Content", {std::string(as_text(grey))}}});
        for (const auto* role : roles) scene.connect(10, 1, role);
        const auto material = load_material(scene);
        EXPECT_EQ(test::first_texel(material, TextureSlot::Metallic), metallic);
        EXPECT_EQ(test::first_texel(material, TextureSlot::Roughness), roughness);
    }
}

TEST(FbxLoader, AMaterialGlowsUnlessItsEmissiveFactorIsZero) {
    // The factor works as a switch and not as a multiplier: 0.5 leaves the white emission at 1.
    for (const auto& [factor, emission] : {std::pair(0.0, 0.0f), {0.5, 1.0f}}) {
        Scene scene;
        scene.add("Material", 1, "", "",
                  {properties({property("EmissiveColor", Vec3(1)), property("EmissiveFactor", factor)})});
        EXPECT_EQ(load_material(scene).emissive_factor, Vec3(emission));
    }
}

/// The values of a list, the given number of times over.
template <class T>
std::vector<T> repeated(const std::vector<T>& values, int times) {
    std::vector<T> copies;
    for (int i = 0; i < times; ++i) copies.insert(copies.end(), values.begin(), values.end());
    return copies;
}

// Normals have three numbers and texture coordinates two for each polygon vertex, in the order of
// the polygons, and slots has one material for each polygon. The last index of a polygon is stored
// as its complement.
struct LaidOutMesh {
    std::vector<double> points;
    std::vector<std::int32_t> polygons;
    std::vector<double> normals;
    std::vector<double> uvs;
    std::vector<std::int32_t> slots;
    /// Four numbers to a polygon vertex, where there are any.
    std::vector<double> colors = {};
};

/// The mesh with a layer of each kind laid out by polygon vertex, drawn by a Model with two materials. Its polygons
/// come three times over, so that its corners outnumber its vertices as they do in a real mesh. `with_line` adds a line
/// at the end that no triangle uses and that has no normal, so that the corners are read one by one.
Scene laid_out_mesh(const LaidOutMesh& mesh, bool with_line) {
    // Direct means that the arrays are read in order, without a list of indices, so each must have
    // an entry for every polygon vertex or polygon that it covers.
    const auto layer = [](const char* name, const char* mapping, Records arrays) {
        arrays.push_back({"MappingInformationType", {mapping}});
        arrays.push_back({"ReferenceInformationType", {"Direct"}});
        return Record{name, {}, std::move(arrays)};
    };
    constexpr int copies = 3;
    auto corners = repeated(mesh.polygons, copies);
    if (with_line) corners.insert(corners.end(), {0, ~1});
    Records layers{
        {"Vertices", {doubles(mesh.points)}},
        {"PolygonVertexIndex", {ints(corners)}},
        layer("LayerElementNormal", "ByPolygonVertex", {{"Normals", {doubles(repeated(mesh.normals, copies))}}}),
        layer("LayerElementUV", "ByPolygonVertex", {{"UV", {doubles(repeated(mesh.uvs, copies))}}}),
        layer("LayerElementMaterial", "ByPolygon", {{"Materials", {ints(repeated(mesh.slots, copies))}}})};
    if (!mesh.colors.empty()) {
        layers.push_back(
            layer("LayerElementColor", "ByPolygonVertex", {{"Colors", {doubles(repeated(mesh.colors, copies))}}}));
    }
    Scene scene;
    scene.add("Geometry", 2, "", "Mesh", std::move(layers));
    scene.add("Model", 1, "", "Mesh");
    scene.add("Material", 3, "", "");
    scene.add("Material", 4, "", "");
    // The order of these connections gives the slots their meaning: slot 0 is material 3 and slot
    // 1 is material 4.
    for (const int child : {2, 3, 4}) scene.connect(child, 1);
    return scene;
}

TEST(FbxLoader, CornersOfAPolygonVertexShareTheVertexThatTheirWeldingWouldGiveThem) {
    // The second normal is close enough to the first to be welded with it, the third is not, and
    // the fourth holds a value that does not even equal itself.
    const std::vector<double> up{0, 0, 1}, near_up{2e-5, -2e-5, 1}, creased{1e-3, 0, 1}, odd{std::nan(""), 0, 1};
    const auto join = [](std::initializer_list<std::vector<double>> parts) {
        std::vector<double> joined;
        for (const auto& part : parts) joined.insert(joined.end(), part.begin(), part.end());
        return joined;
    };
    std::vector<std::int32_t> fan;
    std::vector<double> fan_uvs;
    // Forty triangles share control point 0, each with another texture coordinate there, which is
    // too many for the corners to be matched to shared vertices.
    for (int i = 0; i < 40; ++i) {
        fan.insert(fan.end(), {0, 1, ~2});
        fan_uvs.insert(fan_uvs.end(), {double(i), 0, 0, 0, 0, 0});
    }
    // A grid of quads large enough to be welded in parts, and then the same quads backwards, so that a part names late
    // the points that a later part names early. The corners at a point have normals that
    // differ by less than a cell, or crease, and some quads have texture coordinates or colours of their own.
    constexpr int columns = 100, rows = 100, quads = columns * rows;
    LaidOutMesh grid;
    for (int y = 0; y <= rows; ++y) {
        for (int x = 0; x <= columns; ++x) grid.points.insert(grid.points.end(), {double(x), double(y), 0});
    }
    const std::vector<double>* normal_turns[] = {&up, &near_up, &up, &creased, &near_up};
    for (int step = 0; step < 2 * quads; ++step) {
        // The second half runs backwards: step 10,000 is quad 9,999 again, and the last step is
        // quad 0.
        const int quad = step < quads ? step : 2 * quads - 1 - step;
        const int x = quad % columns, y = quad / columns;
        // Points lie row by row, 101 to a row, so quad 0 has the corners 0, 1, 102 and 101.
        const int corners[] = {y * (columns + 1) + x, y * (columns + 1) + x + 1, (y + 1) * (columns + 1) + x + 1,
                               (y + 1) * (columns + 1) + x};
        for (int corner = 0; corner < 4; ++corner) {
            grid.polygons.push_back(corner == 3 ? ~corners[corner] : corners[corner]);
            // Varies the normal by step and corner, so that the corners meeting at a point bring
            // different ones. Step 1 starts with the fourth entry, the crease.
            const auto& normal = *normal_turns[(3 * step + corner) % 5];
            grid.normals.insert(grid.normals.end(), normal.begin(), normal.end());
            // The seam and the colour recur at intervals of 13 and 17 steps, so some quads have
            // one, some the other and a few both.
            const double seam = step % 13 == 0 ? 0.5 : 0.0;
            grid.uvs.insert(grid.uvs.end(),
                            {grid.points[3 * corners[corner]] + seam, grid.points[3 * corners[corner] + 1]});
            const double red = step % 17 == 0 ? 0.5 : 1.0;
            grid.colors.insert(grid.colors.end(), {1, red, red, 1});
        }
        grid.slots.push_back(0);
    }
    struct Case {
        const char* what;
        LaidOutMesh mesh;
        bool shares;
    };
    // Control point 6 stands where 1 does. In the first material the second quad names it, and creases the normal at
    // control point 2. In the second the first corner at control point 0 has a normal that is not a number, and
    // control point 3 has a seam.
    const Case cases[] = {
        {"two materials",
         {.points = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0, 2, 0, 0, 2, 1, 0, 1, 0, 0},
          .polygons = {0, 1, 2, ~3, 6, 4, 5, ~2, 0, 1, ~3, 3, 1, ~0},
          .normals = join({up, up, up, up, near_up, up, up, creased, odd, up, near_up, up, near_up, odd}),
          .uvs = {0, 0, 1, 0, 1, 1, 0, 1, 1, 0, 0, 0, 1, 1, 1, 1, 0, 0, 1, 0, 0, 1, 0.5, 1, 1, 0, 0, 0},
          .slots = {0, 0, 1, 1}},
         true},
        {"more kinds of texture coordinates at a control point than are compared",
         {.points = std::vector<double>(12, 0.0),
          .polygons = fan,
          .normals = repeated(up, 120),
          .uvs = fan_uvs,
          .slots = std::vector<std::int32_t>(40, 0)},
         false},
        {"a grid welded in parts", grid, true},
    };
    for (const auto& [what, mesh, shares] : cases) {
        SCOPED_TRACE(what);
        const auto scene = laid_out_mesh(mesh, false);
        // The report reads each corner's own normal, from the file again.
        const test::TempDir folder, folder_apart;
        const auto imported = must(import_model(folder.write("model.fbx", scene.bytes())));
        for (const auto& primitive : imported.scene.meshes.at(0).primitives) {
            // Indices are present only where the importer could share vertices. The fan has to
            // come out without them, and its results are still compared below.
            EXPECT_EQ(primitive.indices.has_value(), shares);
        }
        const auto diagnosed = imported.diagnostic_mesh();
        // The added line makes the importer read the corners one by one, and the outcome serves as
        // the measure for the shared version.
        const auto diagnosed_apart =
            must(import_model(folder_apart.write("model.fbx", laid_out_mesh(mesh, true).bytes()))).diagnostic_mesh();
        // Bytes are compared because a normal that is not a number would never be equal to itself.
        const auto same_bytes = [](const auto& a, const auto& b) {
            return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(*a.data())) == 0;
        };
        EXPECT_TRUE(same_bytes(diagnosed.positions, diagnosed_apart.positions));
        EXPECT_TRUE(same_bytes(diagnosed.normals, diagnosed_apart.normals));
        EXPECT_TRUE(same_bytes(diagnosed.indices, diagnosed_apart.indices));

        const auto shared = must(load(scene));
        const auto apart = must(load(laid_out_mesh(mesh, true)));
        // The line draws no triangle, so both models must have the same number of vertices; the
        // loop below relies on it.
        ASSERT_EQ(shared.vertex_count(), apart.vertex_count());
        for (std::size_t i = 0; i < shared.vertex_count(); ++i) {
            const auto [a, b] = std::pair(test::plain_vertex(shared, i), test::plain_vertex(apart, i));
            EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0) << "vertex " << i;
        }
        EXPECT_EQ(shared.indices, apart.indices);
        EXPECT_EQ(shared.edge_flags, apart.edge_flags);
    }
}
}  // namespace
}  // namespace kestrune
