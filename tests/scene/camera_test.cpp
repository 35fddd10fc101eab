/*
 * Checks that camera moves, the projection and picking rays agree with one another. Time is passed
 * in by hand, so a transition needs no real clock: one call starts it at an instant and
 * advance_camera carries it on. Results are judged on screen after the divide by w, where the view
 * runs from -1 to 1.
 */
#include "scene/camera.hpp"

#include <gtest/gtest.h>

namespace kestrune {
namespace {

using namespace std::chrono_literals;

const Aabb far_box{{99, 0, 0}, {101, 1, 3}};

Camera framed_camera() {
    Camera camera;
    frame_bounds(camera, far_box, Instant());
    advance_camera(camera, Instant() + 500ms);
    return camera;
}

Vec2 on_screen(const Camera& camera, Vec3 point) {
    const Vec4 clip = camera.projection_matrix(1.0f) * camera.view_matrix() * Vec4(point, 1.0f);
    return Vec2(clip) / clip.w;
}

TEST(Camera, FliesInToAnUprightViewOfTheWholeModel) {
    const auto camera = framed_camera();
    EXPECT_FALSE(camera.transition);
    for (const auto corner : {far_box.min, far_box.max}) EXPECT_LT(glm::length(on_screen(camera, corner)), 1.0f);
    EXPECT_GT(on_screen(camera, far_box.centre() + Vec3(0, 0, 1)).y, 0.1f);
    EXPECT_GT(on_screen(camera, far_box.centre() + Vec3(1, 0, 0)).x, 0.1f);
}

TEST(Camera, PanFollowsThePointerAndEveryMoveStaysInItsLimits) {
    auto camera = framed_camera();
    // With a height of 400 one screen unit is 200 pixels, so 100 right and 50 down become 0.5 and
    // -0.25. The sign of y flips because pointer y grows downwards.
    pan_camera(camera, {100, 50}, 400);
    EXPECT_LT(glm::distance(on_screen(camera, far_box.centre()), Vec2(0.5f, -0.25f)), 1e-3f);

    pan_camera(camera, {1e6f, 0}, 400);
    orbit_camera(camera, {0, 1e6f});
    zoom_camera(camera, 1000);
    EXPECT_NEAR(glm::distance(camera.target, far_box.centre()), 5 * far_box.radius(), 1e-3f);
    EXPECT_EQ(camera.orbit.pitch, Camera::pitch_limit);
    EXPECT_EQ(camera.orbit.distance, camera.min_distance);
}

TEST(Camera, TurnsTheShorterWay) {
    Camera camera;
    // Straight from 3.0 to -3.0 is 6 radians down, but through pi it is only about 0.28 up, so yaw
    // has to rise.
    camera.orbit.yaw = 3.0f;
    turn_camera_to(camera, -3.0f, 0.0f, Instant());
    advance_camera(camera, Instant() + 100ms);
    EXPECT_GT(camera.orbit.yaw, 3.0f);
}

TEST(Camera, RaysAgreeWithTheProjection) {
    for (auto camera = framed_camera(); const bool orthographic : {false, true}) {
        camera.orthographic = orthographic;
        EXPECT_TRUE(view_ray_hits(camera, 1.0f, on_screen(camera, far_box.max - 0.01f), far_box));
        EXPECT_FALSE(view_ray_hits(camera, 1.0f, on_screen(camera, far_box.max + 0.1f), far_box));
    }
}

}  // namespace
}  // namespace kestrune
