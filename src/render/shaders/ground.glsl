#include "camera.glsl"

// The point of the ground below the model's centre, relative to the eye.
uniform vec3 ground_centre;

struct GroundHit {
    // From the ground's centre.
    vec2 at;
    // The sine of the angle at which the ray comes down: negative from below, and 0 where it misses.
    float steepness;
};

GroundHit ground_hit() {
    vec2 on_lens = (gl_FragCoord.xy - camera.centre) / camera.focal_length;
    vec3 origin = view_to_world(vec3(camera.orthographic ? on_lens : vec2(0.0), 0.0)) - ground_centre;
    vec3 ray = normalize(view_to_world(vec3(camera.orthographic ? vec2(0.0) : on_lens, -1.0)));
    float travel = -origin.z / (abs(ray.z) > 1e-4 ? ray.z : 1e-4);
    return GroundHit(origin.xy + ray.xy * travel, camera.orthographic || travel > 0.0 ? -ray.z : 0.0);
}
