#include "camera.glsl"

uniform vec3 bone_color;

flat in float bone_length;
in vec2 in_bone;

out vec4 fragment;

const float shaft_radius = 0.9;
const float joint_radius = 2.6;
// A dark edge keeps the bone in sight on any surface.
const float edge_width = 1.0;

float coverage(float distance_in_points) { return clamp(0.5 - distance_in_points * camera.scale_factor, 0.0, 1.0); }

void main() {
    float to_shaft = length(in_bone - vec2(clamp(in_bone.x, 0.0, bone_length), 0.0)) - shaft_radius;
    float to_joint = min(length(in_bone), length(in_bone - vec2(bone_length, 0.0))) - joint_radius;
    float to_bone = min(to_shaft, to_joint);
    fragment = vec4(bone_color * coverage(to_bone), max(coverage(to_bone), 0.6 * coverage(to_bone - edge_width)));
}
