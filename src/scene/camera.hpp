#pragma once

#include <optional>

#include "base/math.hpp"
#include "base/time.hpp"

namespace kestrune {

/// Where the camera stands around its target. Angles are radians.
struct Orbit {
    /// About Z. At 0 the camera is on +X; at -pi/2 it is on -Y and sees a model's front.
    float yaw = 0.0f;
    /// Above the horizon.
    float pitch = 0.0f;
    float distance = 1.0f;

    bool operator==(const Orbit&) const = default;
};

/// An eased move from one orbit to another.
struct CameraTransition {
    Instant start;
    Seconds duration;
    Orbit from;
    Orbit to;
};

/// The viewport's camera: it circles a target, with Z up.
struct Camera {
    static constexpr float home_yaw = radians(-60.0f);
    static constexpr float home_pitch = radians(18.0f);
    static constexpr float pitch_limit = radians(89.9f);

    Orbit orbit{home_yaw, home_pitch, 3.0f};
    Vec3 target{0.0f};
    /// Vertical, in radians.
    float field_of_view = radians(45.0f);
    bool orthographic = false;

    float min_distance = 0.06f;
    float max_distance = 60.0f;
    /// How far the target may be panned from `pan_centre`.
    float pan_radius = 5.0f;
    Vec3 pan_centre{0.0f};
    float near_clip = 0.03f;
    float far_clip = 62.0f;

    bool moved_by_user = false;
    std::optional<CameraTransition> transition;

    Vec3 eye() const;
    Mat4 view_matrix() const;
    /// OpenGL's clip space. `aspect` is width over height.
    Mat4 projection_matrix(float aspect) const;
};

/// Fits the limits to a model and starts the fly-in to the home view. A model without extent leaves it alone.
void frame_bounds(Camera& camera, const Aabb& bounds, Instant now);

/// Starts an eased turn to the angles, the shorter way round.
void turn_camera_to(Camera& camera, float yaw, float pitch, Instant now);

/// Plays the transition, and drops it at its end.
void advance_camera(Camera& camera, Instant now);
void finish_camera_transition(Camera& camera);

// The user's moves. Each ends a transition. Drags are in points, y downwards.
void orbit_camera(Camera& camera, Vec2 drag);
/// The target follows the pointer over a viewport that is `viewport_height` points high.
void pan_camera(Camera& camera, Vec2 drag, float viewport_height);
/// Positive steps move closer.
void zoom_camera(Camera& camera, float wheel_steps);

/// Whether the ray through a point of the viewport (-1 to 1, y upwards) meets the box.
bool view_ray_hits(const Camera& camera, float aspect, Vec2 point, const Aabb& box);

}  // namespace kestrune
