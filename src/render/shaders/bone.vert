#include "camera.glsl"

// All six vertices of a bone carry both of its ends; together they make a rectangle around it on the screen.
layout(location = 0) in vec3 head;
layout(location = 1) in vec3 tail;

// In points: the length of the bone, and the position along and across it.
flat out float bone_length;
out vec2 in_bone;

const vec2 corners[6] = vec2[](vec2(0, -1), vec2(1, -1), vec2(1, 1), vec2(0, -1), vec2(1, 1), vec2(0, 1));
const float margin = 6.0;

void main() {
    vec4 from = camera.view_projection * vec4(head - camera.eye, 1.0);
    vec4 to = camera.view_projection * vec4(tail - camera.eye, 1.0);
    vec2 clip_to_points = 0.5 * camera.target_size / camera.scale_factor;
    vec2 start = from.xy / from.w * clip_to_points;
    vec2 span = to.xy / to.w * clip_to_points - start;
    bone_length = length(span);
    vec2 along = bone_length > 1e-3 ? span / bone_length : vec2(1.0, 0.0);

    vec2 corner = corners[gl_VertexID % 6];
    in_bone = vec2(mix(-margin, bone_length + margin, corner.x), corner.y * margin);
    vec2 on_screen = start + along * in_bone.x + vec2(-along.y, along.x) * in_bone.y;
    bool is_behind_eye = min(from.w, to.w) <= 0.0;
    gl_Position = is_behind_eye ? vec4(0.0, 0.0, 2.0, 1.0) : vec4(on_screen / clip_to_points, 0.0, 1.0);
}
