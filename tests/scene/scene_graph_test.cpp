/*
 * Runs nodes, skins and clips through build_runtime_scene_graph and checks where points end up.
 * The first tests look at world matrices and bone lines of a graph at rest. The playback tests
 * choose a clip, advance or seek, and then read the pose through the joint matrices. A seek shows
 * in the pose only after the next advance_playback, and pose_revision tells whether the pose was
 * worked out anew.
 */
#include "scene/playback.hpp"
#include "scene/skeleton.hpp"
#include "support/near.hpp"

namespace kestrune {
namespace {

using test::IsNear;
using testing::ElementsAre;

// The quaternion constructor takes w first, whereas rotation keys hold x, y, z, w; quat_to_xyzw
// converts between the two.
const Quat quarter_turn_about_z{std::sqrt(0.5f), 0, 0, std::sqrt(0.5f)};

/// Where the last of the nodes puts a point.
Vec3 placed(std::vector<SceneNode> nodes, Vec3 point) {
    return transform_point(build_runtime_scene_graph(std::move(nodes), {}, {}).nodes.back().world_matrix, point);
}

TEST(SceneGraph, ComposesPivotsOffsetsAndFixedRotations) {
    const Quat half_turn{0, 0, 0, 1};
    const Quat quarter_turn_about_x{std::sqrt(0.5f), std::sqrt(0.5f), 0, 0};
    // Each node moves the point (0, 1, 0). In the second case the half turn about (1, 0, 0) takes
    // the offset (-1, 1, 0) to (1, -1, 0), which lands at (2, -1, 0). In the fourth the scaling
    // offset is added before the turn and the rotation offset after it: x goes 0, 5, -5, -4. A
    // pre-rotation acts after the node's own rotation, a post-rotation before it and without being
    // inverted.
    const std::pair<SceneNode, Vec3> cases[] = {
        {{.pose = {.translation = {1, 2, 3}, .scale = Vec3(2)}}, {1, 4, 3}},
        {{.pose = {.rotation = half_turn}, .rotation_pivot = {1, 0, 0}}, {2, -1, 0}},
        {{.pose = {.scale = Vec3(3)}, .scaling_pivot = {0, 2, 0}}, {0, -1, 0}},
        {{.pose = {.rotation = half_turn}, .rotation_offset = {1, 0, 0}, .scaling_offset = {5, 0, 0}}, {-4, -1, 0}},
        {{.pose = {.rotation = quarter_turn_about_z}, .pre_rotation = quarter_turn_about_x}, {-1, 0, 0}},
        {{.pose = {.rotation = quarter_turn_about_z}, .post_rotation = quarter_turn_about_x}, {0, 0, 1}},
        {{.root_parent_matrix = scale_matrix(Vec3(2)), .pose = {.translation = {1, 0, 0}}}, {2, 2, 0}},
    };
    for (const auto& [node, expected] : cases) EXPECT_THAT(placed({node}, {0, 1, 0}), IsNear(expected));
}

TEST(SceneGraph, InheritModeDecidesHowAParentsScaleArrives) {
    // In all three modes the parent's scale stretches the child's translation from 1 to 2. They
    // differ in the child's own axes: Full scales after the child's turn, ComponentwiseScale
    // before it, and IgnoreParentScale not at all.
    const std::pair<InheritMode, Vec3> cases[] = {
        {InheritMode::Full, {2, 1, 0}},
        {InheritMode::ComponentwiseScale, {2, 2, 0}},
        {InheritMode::IgnoreParentScale, {2, 1, 0}},
    };
    for (const auto& [mode, x_axis_tip] : cases) {
        const std::vector<SceneNode> nodes{
            {.pose = {.scale = {2, 1, 1}}},
            {.parent = 0, .pose = {.translation = {1, 0, 0}, .rotation = quarter_turn_about_z}, .inherit_mode = mode}};
        EXPECT_THAT(placed(nodes, {1, 0, 0}), IsNear(x_axis_tip));
        // The tip of x is the same for Full and IgnoreParentScale, so this second point is what
        // tells them apart: the turn takes it to -1, which Full adds to 1 before scaling, giving
        // 0, and the others add to 2, giving 1.
        EXPECT_THAT(placed(nodes, {0, 1, 0}), IsNear(Vec3(mode == InheritMode::Full ? 0 : 1, 0, 0)));
    }
}

TEST(SceneGraph, BonesJoinEachJointToTheNearestJointAboveIt) {
    const auto graph = build_runtime_scene_graph({{.pose = {.translation = {0, 0, 1}}},
                                                  {.parent = 0, .is_joint = true, .pose = {.translation = {1, 0, 0}}},
                                                  {.parent = 1, .pose = {.translation = {1, 0, 0}}},
                                                  {.parent = 2, .is_joint = true, .pose = {.translation = {1, 0, 0}}}},
                                                 {}, {});
    // The plain node between the joints is passed over but still moves the lower one to x = 3. The
    // upper joint has no joint above it and so starts no line. Doubling gives 2 and 6.
    EXPECT_THAT(collect_skeleton_line_points(graph, scale_matrix(Vec3(2))), ElementsAre(Vec3(2, 0, 2), Vec3(6, 0, 2)));
}

/// A channel that does nothing without keys.
AnimationChannel keyed(ChannelKind kind, std::size_t node, std::vector<float> times, std::vector<Vec4> values,
                       CurveInterpolation interpolation = CurveInterpolation::Linear, std::vector<Vec4> slopes = {}) {
    return key_channel(kind, node, times, values, interpolation, slopes).value_or(AnimationChannel{kind, node});
}

/// One joint at rest at y = 7. Clip 0 moves it along x from second 1 to 2, clip 1 turns it, clip 2 has no length.
RuntimeSceneGraph animated_graph() {
    const auto slide = keyed(ChannelKind::Translation, 0, {1, 2}, {{10, 0, 0, 0}, {20, 0, 0, 0}});
    // The second key is negated, which is the same turn but the far side of the quaternion sphere.
    // Interpolation must flip its sign or the joint would go the long way round.
    const auto turn = keyed(ChannelKind::Rotation, 0, {0, 1}, {{0, 0, 0, 1}, -quat_to_xyzw(quarter_turn_about_z)});
    // Node 9 does not exist, so this channel has to be skipped without touching the graph.
    const auto stray = keyed(ChannelKind::Scale, 9, {0}, {Vec4(2)});
    return build_runtime_scene_graph({{.pose = {.translation = {0, 7, 0}}}}, {{{0, 0}, {identity_matrix}}},
                                     {{"slide", {slide, stray, {}}, 4}, {"turn", {turn}, 1}, {"empty"}});
}

Vec3 joint_point(const RuntimeSceneGraph& graph, Vec3 point = Vec3(0)) {
    const auto palette = compute_joint_matrices(graph, 0);
    EXPECT_EQ(palette.size(), 1u);
    return transform_point(palette.front(), point);
}

TEST(Playback, InterpolatesHoldsAndWraps) {
    auto graph = animated_graph();
    start_first_clip({&graph, 1});
    graph.speed = 2;
    // The elapsed times add up at double speed: the clip stands at 0.5, 1.5, 3.5 and then 5.2,
    // which wraps at its length of 4 to 1.2. Before the first key and after the last one the
    // nearest value is held.
    for (const auto& [elapsed, x] : {std::pair(0.25f, 10), {0.5f, 15}, {1.0f, 20}, {0.85f, 12}}) {
        advance_playback(graph, elapsed);
        EXPECT_THAT(joint_point(graph), IsNear(Vec3(x, 0, 0)));
    }
    graph.looping = false;
    advance_playback(graph, 100);
    EXPECT_EQ(graph.time, 4);
    EXPECT_EQ(graph.playback, PlaybackState::Playing);
}

TEST(Playback, ANewClipStartsFromRestAndTurnsTheShortWay) {
    auto graph = animated_graph();
    play_clip(graph, 0);
    advance_playback(graph, 0.5f);
    play_clip(graph, 1);
    advance_playback(graph, 0.5f);
    // Half of the quarter turn is 45 degrees. The 7 in y shows that the slide of the earlier clip
    // was dropped for the rest pose.
    EXPECT_THAT(joint_point(graph, {1, 0, 0}), IsNear(Vec3(std::sqrt(0.5f), 7 + std::sqrt(0.5f), 0)));

    // Clip 2 has nothing to play and clip 3 is out of range, so both calls must leave clip and
    // time as they were.
    play_clip(graph, 2);
    play_clip(graph, 3);
    EXPECT_EQ(graph.clip, 1u);
    EXPECT_EQ(graph.time, 0.5f);
}

TEST(Playback, APausedPoseChangesOnlyBySeekingAndStoppingReturnsToRest) {
    auto graph = animated_graph();
    play_clip(graph, 0);
    advance_playback(graph, 1);
    pause_playback(graph);
    auto revision = graph.pose_revision;
    advance_playback(graph, 1);
    EXPECT_EQ(graph.pose_revision, revision);

    seek_playback(graph, 1.5f);
    advance_playback(graph, 1);
    // The x of 15 belongs to second 1.5, so the seek was applied while paused but the elapsed
    // second was not added.
    EXPECT_THAT(joint_point(graph), IsNear(Vec3(15, 0, 0)));
    EXPECT_GT(graph.pose_revision, revision);

    revision = graph.pose_revision;
    stop_playback(graph);
    // Resuming after a stop starts nothing. Had the clip run on for a second, x would be 10
    // instead of the rest pose.
    resume_playback(graph);
    advance_playback(graph, 1);
    EXPECT_THAT(joint_point(graph), IsNear(Vec3(0, 7, 0)));
    EXPECT_GT(graph.pose_revision, revision);
}

/// A graph of one joint whose only clip is the channel.
RuntimeSceneGraph graph_playing(AnimationChannel channel, float duration) {
    auto graph =
        build_runtime_scene_graph({{}}, {{{0}, {identity_matrix}}}, {{"clip", {std::move(channel)}, duration}});
    play_clip(graph, 0);
    pause_playback(graph);
    return graph;
}

Vec3 point_at(RuntimeSceneGraph& graph, float time, Vec3 point = Vec3(0)) {
    seek_playback(graph, time);
    // An advance by zero applies the pending seek without moving the time.
    advance_playback(graph, 0);
    return joint_point(graph, point);
}

TEST(Playback, StepsHoldAndSplinesFollowTheirTangentsOverTheKeyInterval) {
    using enum CurveInterpolation;
    // The tangents come in pairs, one before and one after each key. The outermost two lie outside
    // the curve, and their odd values here must have no effect.
    const std::vector<Vec4> still{{-1, -1, -1, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, {-1, -1, -1, 0}};
    const std::vector<Vec4> along_the_line{{}, {4, 0, 0, 0}, {4, 0, 0, 0}, {}};
    struct Case {
        CurveInterpolation interpolation;
        std::vector<Vec4> tangents;
        float time, x;
    };
    // With flat tangents a quarter of the way gives 8 * 0.15625 = 1.25. A slope of 4 per second
    // over the interval of 2 seconds makes 8, a straight line, so x is 2 at 0.5; this fails if
    // slopes are not multiplied by the interval. A spline without tangents moves nothing.
    const Case cases[] = {
        {Constant, {}, 0.0f, 0},           {Constant, {}, 1.99f, 0}, {Constant, {}, 2.0f, 8},
        {Bezier, still, 0.5f, 1.25f},      {Bezier, still, 1.0f, 4}, {Bezier, along_the_line, 0.5f, 2},
        {Bezier, along_the_line, 1.5f, 6}, {Bezier, {}, 1.0f, 0},
    };
    for (const auto& [interpolation, tangents, time, x] : cases) {
        auto graph = graph_playing(
            keyed(ChannelKind::Translation, 0, {0, 2}, {Vec4(0), {8, 0, 0, 0}}, interpolation, tangents), 2);
        EXPECT_THAT(point_at(graph, time), IsNear(Vec3(x, 0, 0))) << static_cast<int>(interpolation) << " at " << time;
    }

    // Halfway between two turns whose spline runs flat, the turn is of unit length: it turns without shrinking.
    auto graph = graph_playing(keyed(ChannelKind::Rotation, 0, {0, 1},
                                     {{0, 0, 0, 1}, quat_to_xyzw(quarter_turn_about_z)}, Bezier, std::vector<Vec4>(4)),
                               1);
    // The plain average of the two quaternions is only about 0.92 long, so it has to be normalised
    // before use.
    EXPECT_THAT(point_at(graph, 0.5f, {1, 0, 0}), IsNear(Vec3(std::sqrt(0.5f), std::sqrt(0.5f), 0)));
}

TEST(Playback, AClipOfNoLengthPosesTheNodesAndStandsStill) {
    // Both keys stand at second 0, and the later one wins.
    const auto sit = keyed(ChannelKind::Translation, 0, {0.0f, 0.0f}, {{3, 0, 0, 0}, {5, 0, 0, 0}});
    auto graph = build_runtime_scene_graph({{}}, {{{0}, {identity_matrix}}}, {{"sit", {sit}, 0}, {"empty"}});
    start_first_clip({&graph, 1});
    EXPECT_EQ(graph.playback, PlaybackState::Stopped) << "a pose is not played on its own";

    play_clip(graph, 0);
    advance_playback(graph, 0.5f);
    EXPECT_THAT(joint_point(graph), IsNear(Vec3(5, 0, 0)));
    EXPECT_EQ(graph.playback, PlaybackState::Paused);
    const auto revision = graph.pose_revision;
    // Neither resuming nor seeking can move a clip without length: the time stays 0 and the pose
    // is not worked out again.
    resume_playback(graph);
    seek_playback(graph, 0.3f);
    advance_playback(graph, 0.5f);
    EXPECT_EQ(graph.playback, PlaybackState::Paused);
    EXPECT_EQ(graph.time, 0.0f);
    EXPECT_EQ(graph.pose_revision, revision);

    play_clip(graph, 1);
    EXPECT_EQ(graph.clip, 0u) << "a clip that moves nothing and has no length is not chosen";
}

}  // namespace
}  // namespace kestrune
