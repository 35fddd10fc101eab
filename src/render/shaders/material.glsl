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

in vec3 vertex_color;
in vec2 vertex_uv;

// Discards the fragment where the material has a hole.
vec4 base_color() {
    vec4 color = material.base_color;
#ifdef VERTEX_COLORS
    // A pixel at the edge of a sliver has its centre, and so its colour, far outside the triangle.
    color.rgb *= clamp(vertex_color, 0.0, 1.0);
#endif
#ifdef BASE_COLOR_MAP
    color *= texture(base_color_map, vertex_uv);
#endif
#ifdef ALPHA_TEST
    if (color.a < material.alpha_cutoff) discard;
#endif
    return vec4(max(color.rgb, 0.0), material.blends ? color.a : 1.0);
}
