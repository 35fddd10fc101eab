layout(std140) uniform MaterialParams {
    vec4 base_color;
    vec3 emissive;
    float metallic;
    vec3 specular;
    float roughness;
    float alpha_cutoff;
    bool blends;
    bool double_sided;
    bool flat_normals;
} material;

uniform sampler2D base_color_map;

in vec4 vertex_color;
in vec2 vertex_uv;
#ifdef SECOND_UV_SET
in vec2 vertex_second_uv;
#endif

// The order of the texture slots.
const int base_color_slot = 0;
const int normal_slot = 1;
const int metallic_slot = 2;
const int roughness_slot = 3;
const int emissive_slot = 4;
const int occlusion_slot = 5;
const int specular_slot = 6;

#ifdef MAPPED_UVS
// For each slot, the two rows of an affine map of the texture coordinates, and in the first row's w the set it reads.
layout(std140) uniform TextureMappings { vec4 mapping_rows[14]; };

vec2 map_uv(int slot) {
    vec4 u_row = mapping_rows[2 * slot];
    vec4 v_row = mapping_rows[2 * slot + 1];
#ifdef SECOND_UV_SET
    vec3 uv = vec3(u_row.w > 0.5 ? vertex_second_uv : vertex_uv, 1.0);
#else
    vec3 uv = vec3(vertex_uv, 1.0);
#endif
    return vec2(dot(u_row.xyz, uv), dot(v_row.xyz, uv));
}
#else
vec2 map_uv(int slot) { return vertex_uv; }
#endif

// Discards the fragment where the material has a hole.
vec4 base_color() {
    vec4 color = material.base_color;
#ifdef VERTEX_COLORS
    // A pixel at the edge of a sliver has its centre, and so its colour, far outside the triangle.
    color *= clamp(vertex_color, 0.0, 1.0);
#endif
#ifdef BASE_COLOR_MAP
    color *= texture(base_color_map, map_uv(base_color_slot));
#endif
#ifdef ALPHA_TEST
    if (color.a < material.alpha_cutoff) discard;
#endif
    return vec4(max(color.rgb, 0.0), material.blends ? color.a : 1.0);
}
