#include "camera.glsl"
#include "material.glsl"

uniform sampler2D normal_map;

in vec3 from_eye;
in vec3 vertex_normal;
in vec4 vertex_tangent;

// Also takes the place of a vector that is not a number.
vec3 normalize_or(vec3 v, vec3 fallback) {
    float length_squared = dot(v, v);
    return length_squared > 1e-30 ? v * inversesqrt(length_squared) : fallback;
}

vec3 direction_to_eye() { return camera.orthographic ? view_to_world(vec3(0.0, 0.0, 1.0)) : -normalize(from_eye); }

// The cosine below which a normal is taken to point behind its face: far above the rounding of the face's slopes.
const float normal_behind_face = 0.01;

// The unit normal to shade with, on the side of the surface that the eye sees.
vec3 surface_normal() {
    vec3 slope = cross(normalize(dFdx(from_eye)), normalize(dFdy(from_eye)));
    vec3 face = normalize_or(slope, direction_to_eye());
#ifdef FACE_NORMALS
    // Leaves the vertex normal out of the varyings, which a software device pays for in every triangle.
    vec3 smooth_normal = face;
#else
    vec3 smooth_normal = normalize_or(vertex_normal, face);
#endif
    // Judged by the face and not by the winding, which many files have at odds with their normals. A normal that lies
    // in its face's plane meets it at a sign that rounding decides pixel by pixel, so only one that clearly points
    // behind the face turns the side.
    float side = material.double_sided && dot(smooth_normal, face) < -normal_behind_face ? -1.0 : 1.0;
    vec3 normal = material.flat_normals ? face * side : smooth_normal;
#ifdef NORMAL_MAP
    vec3 tangent = normalize_or(vertex_tangent.xyz - normal * dot(normal, vertex_tangent.xyz), vec3(0.0));
    // The handedness points to where v grows, which is down the image, while a normal map's green points up.
    vec3 bitangent = cross(tangent, normal) * (vertex_tangent.w < 0.0 ? -1.0 : 1.0);
    vec3 bump = texture(normal_map, map_uv(normal_slot)).xyz * 2.0 - 1.0;
    normal = normalize_or(mat3(tangent, bitangent, normal) * bump, normal);
#endif
    return normal * side;
}
