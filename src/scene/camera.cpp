/*
 * Turns an orbit around a target into view and projection matrices, and moves that orbit by
 * animation or by the user's hand. Framing and turning store a transition, which `advance_camera`
 * plays into the orbit. While it is stored it overwrites the orbit, so each user's move drops it
 * before making its own change.
 */
#include "scene/camera.hpp"

#include <algorithm>
#include <glm/ext/matrix_clip_space.hpp>
#include <glm/matrix.hpp>

namespace kestrune {
namespace {

constexpr Seconds transition_duration{0.5f};
constexpr float least_extent = 1e-6f;
constexpr float least_distance = 1e-4f;

float clamp_pitch(float pitch) { return std::clamp(pitch, -Camera::pitch_limit, Camera::pitch_limit); }

/// The camera's own directions in the world.
struct Basis {
    Vec3 right;
    Vec3 up;
    Vec3 back;
};

Basis basis_of(const Orbit& orbit) {
    const Vec3 level(std::cos(orbit.yaw), std::sin(orbit.yaw), 0.0f);
    const Vec3 back = level * std::cos(orbit.pitch) + Vec3(0.0f, 0.0f, std::sin(orbit.pitch));
    const Vec3 right(-level.y, level.x, 0.0f);
    return {right, glm::cross(back, right), back};
}

/// Half of what the viewport shows from bottom to top, at the target.
float half_view_height(const Camera& camera) { return camera.orbit.distance * std::tan(camera.field_of_view / 2.0f); }

// Here `distance` is the one that frames the model. For radius 1 it is about 3.62 at 45 degrees,
// so zooming runs from 0.072 to 72.4, and the far plane at 74.4 still lies behind a centred model.
void fit_limits(Camera& camera, float distance, float radius) {
    camera.min_distance = std::max(0.02f * distance, least_distance);
    camera.max_distance = std::max(20.0f * distance, camera.min_distance);
    camera.pan_radius = 5.0f * radius;
    camera.near_clip = std::max(0.01f * distance, least_distance);
    camera.far_clip = std::max(20.0f * distance + 2.0f * radius, 2.0f * camera.near_clip);
}

// Must run before a move reads or changes the orbit. The angles stay where the animation had
// brought them; only the distance jumps to its goal.
void take_over(Camera& camera) {
    // A fly-in that is cut short must not leave the model far away.
    if (camera.transition) camera.orbit.distance = camera.transition->to.distance;
    camera.transition.reset();
    camera.moved_by_user = true;
}

}  // namespace

Vec3 Camera::eye() const { return target + basis_of(orbit).back * orbit.distance; }

Mat4 Camera::view_matrix() const {
    const auto basis = basis_of(orbit);
    return mat4_mul(Mat4(glm::transpose(Mat3(basis.right, basis.up, basis.back))), translation_matrix(-eye()));
}

Mat4 Camera::projection_matrix(float aspect) const {
    if (!orthographic) return glm::perspective(field_of_view, aspect, near_clip, far_clip);
    const float half = half_view_height(*this);
    // The height shown at the target is the perspective one, so switching projections keeps the
    // target's size. The near plane lies behind the eye, so that zooming in does not cut into the
    // model.
    return glm::ortho(-half * aspect, half * aspect, -half, half, -far_clip, far_clip);
}

void frame_bounds(Camera& camera, const Aabb& bounds, Instant now) {
    constexpr float margin = 1.5f;
    constexpr float fly_in_pitch = 0.5654867f;

    const float radius = bounds.radius();
    if (!std::isfinite(radius) || radius < least_extent) return;
    const float distance = radius / std::max(std::tan(camera.field_of_view / 2.0f), least_extent) * margin;

    camera.target = camera.pan_centre = bounds.centre();
    // Starts 45 degrees round from home and at three times the final distance. The transition
    // below copies this as its start, so it must be set first.
    camera.orbit = {Camera::home_yaw + pi / 4.0f, clamp_pitch(fly_in_pitch), 3.0f * distance};
    camera.moved_by_user = false;
    camera.transition = {now, transition_duration, camera.orbit, {Camera::home_yaw, Camera::home_pitch, distance}};
    fit_limits(camera, distance, radius);
}

void turn_camera_to(Camera& camera, float yaw, float pitch, Instant now) {
    // During a fly-in the present distance is only a passing one, so the goal's is kept.
    const float distance = camera.transition ? camera.transition->to.distance : camera.orbit.distance;
    // From 170 degrees to -170, the remainder of -340 is 20, so the goal becomes 190 and the
    // camera does not swing back through 0.
    const float nearest_yaw = camera.orbit.yaw + std::remainder(yaw - camera.orbit.yaw, 2.0f * pi);
    camera.transition = {now, transition_duration, camera.orbit, {nearest_yaw, clamp_pitch(pitch), distance}};
}

void advance_camera(Camera& camera, Instant now) {
    if (!camera.transition) return;
    const auto& [start, duration, from, to] = *camera.transition;
    // Falls from 1 to 0; a time before the start counts as the start. Half way, 0.5 cubed is
    // 0.125, so 87.5% of the move is already done.
    const float rest = 1.0f - std::max(Seconds(now - start) / duration, 0.0f);
    if (rest <= 0.0f) return finish_camera_transition(camera);

    const float eased = 1.0f - rest * rest * rest;
    camera.orbit = {std::lerp(from.yaw, to.yaw, eased), std::lerp(from.pitch, to.pitch, eased),
                    std::lerp(from.distance, to.distance, eased)};
}

void finish_camera_transition(Camera& camera) {
    if (camera.transition) camera.orbit = camera.transition->to;
    camera.transition.reset();
}

void orbit_camera(Camera& camera, Vec2 drag) {
    constexpr float radians_per_point = 0.008f;
    take_over(camera);
    camera.orbit.yaw = std::remainder(camera.orbit.yaw - drag.x * radians_per_point, 2.0f * pi);
    camera.orbit.pitch = clamp_pitch(camera.orbit.pitch + drag.y * radians_per_point);
}

void pan_camera(Camera& camera, Vec2 drag, float viewport_height) {
    take_over(camera);
    const auto basis = basis_of(camera.orbit);
    const float units_per_point = 2.0f * half_view_height(camera) / std::max(viewport_height, 1.0f);
    // The target moves against the pointer, so that the model moves with it. Drags count y
    // downwards, hence the opposite signs.
    Vec3 offset = camera.target - camera.pan_centre + (basis.up * drag.y - basis.right * drag.x) * units_per_point;
    if (glm::length(offset) > camera.pan_radius) offset = normalize_or_zero(offset) * camera.pan_radius;
    camera.target = camera.pan_centre + offset;
}

void zoom_camera(Camera& camera, float wheel_steps) {
    constexpr float factor_per_step = 0.88f;
    take_over(camera);
    camera.orbit.distance = std::clamp(camera.orbit.distance * std::pow(factor_per_step, wheel_steps),
                                       camera.min_distance, camera.max_distance);
}

// Both projections aim at the same point of the plane through the target. The orthographic one
// shifts the origin as well, which makes its rays parallel.
bool view_ray_hits(const Camera& camera, float aspect, Vec2 point, const Aabb& box) {
    const auto basis = basis_of(camera.orbit);
    const Vec3 across = (basis.right * point.x * aspect + basis.up * point.y) * half_view_height(camera);
    const Vec3 origin = camera.orthographic ? camera.eye() + across : camera.eye();
    const Vec3 direction = camera.target + across - origin;

    // Starting at 0 rules out a box that lies wholly behind the origin.
    float enter = 0.0f;
    float leave = std::numeric_limits<float>::infinity();
    for (int axis = 0; axis < 3; ++axis) {
        // Where the direction is 0 along an axis, these are infinite: of opposite signs between
        // the two planes, which limits nothing, and of the same sign outside them, which makes the
        // test fail.
        const float a = (box.min[axis] - origin[axis]) / direction[axis];
        const float b = (box.max[axis] - origin[axis]) / direction[axis];
        enter = std::max(enter, std::min(a, b));
        leave = std::min(leave, std::max(a, b));
    }
    return enter <= leave;
}

}  // namespace kestrune
