#include "vertex.glsl"

// Into x and y of the shadow map, and the height above the ground as a share of the model's size.
uniform mat4 light_view_projection;
// Where the triangles have been thinned out, the lattice that closes the gaps: its corner and its step.
uniform vec4 lattice;

out vec4 vertex_color;
out vec2 vertex_uv;
#ifdef SECOND_UV_SET
out vec2 vertex_second_uv;
#endif
out float height;

void main() {
    vec3 world = (vertex_to_world() * vec4(position, 1.0)).xyz;
    if (lattice.w > 0.0) world = lattice.xyz + (floor((world - lattice.xyz) / lattice.w) + 0.5) * lattice.w;
    vec3 projected = (light_view_projection * vec4(world, 1.0)).xyz;
    vertex_color = color;
    vertex_uv = uv;
#ifdef SECOND_UV_SET
    vertex_second_uv = second_uv;
#endif
    height = projected.z;
    // An animation may leave the bounds of the rest pose by far.
    gl_Position = vec4(projected.xy, height * 0.25, 1.0);
}
