#include "camera.glsl"
#include "vertex.glsl"

out vec3 from_eye;
out vec3 vertex_normal;
out vec4 vertex_color;
out vec2 vertex_uv;
#ifdef SECOND_UV_SET
out vec2 vertex_second_uv;
#endif
out vec4 vertex_tangent;

void main() {
    mat4 to_world = vertex_to_world();
    // Rescaled, so that the products below stay in range whatever the model's units.
    mat3 axes = mat3(to_world) / length(to_world[0].xyz + vec3(1e-18));
    mat3 cofactors = mat3(cross(axes[1], axes[2]), cross(axes[2], axes[0]), cross(axes[0], axes[1]));
    float handedness = dot(axes[0], cofactors[0]) < 0.0 ? -1.0 : 1.0;

    from_eye = (to_world * vec4(position, 1.0)).xyz - camera.eye;
    vertex_normal = cofactors * normal * handedness;
    vertex_color = color;
    vertex_uv = uv;
#ifdef SECOND_UV_SET
    vertex_second_uv = second_uv;
#endif
    vertex_tangent = vec4(axes * tangent.xyz, tangent.w * handedness);
    gl_Position = camera.view_projection * vec4(from_eye, 1.0);
}
