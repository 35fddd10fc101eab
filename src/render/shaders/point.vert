#include "camera.glsl"
#include "color.glsl"
#include "vertex.glsl"

// How far apart the points are likely to lie.
uniform float spacing;

flat out vec3 point_color;
flat out float diameter;

const float smallest_point = 1.5;
const float largest_point = 7.0;

void main() {
    gl_Position = camera.view_projection * vec4((vertex_to_world() * vec4(position, 1.0)).xyz - camera.eye, 1.0);
    diameter = clamp(spacing * camera.focal_length / gl_Position.w, smallest_point * camera.scale_factor,
                     largest_point * camera.scale_factor);
    gl_PointSize = diameter;
    point_color = srgb_to_linear(clamp(color.rgb, 0.0, 1.0));
}
