#include "color.glsl"
#include "ibl.glsl"
#include "surface.glsl"

layout(std140) uniform LightUniform {
    vec3 direction;
    float irradiance;
} light;

uniform sampler2D metallic_map;
uniform sampler2D roughness_map;
uniform sampler2D emissive_map;
uniform sampler2D occlusion_map;
uniform sampler2D specular_map;
uniform samplerCube irradiance_cube;
uniform samplerCube specular_cube;
uniform sampler2D brdf_table;

out vec4 fragment;

// Metallic and roughness may ride in the alpha of the base colour's texture and the normal map's.
#ifdef METALLIC_IN_ALPHA
const int metallic_channel = 3;
#else
const int metallic_channel = 0;
#endif
#ifdef ROUGHNESS_IN_ALPHA
const int roughness_channel = 3;
#else
const int roughness_channel = 0;
#endif

const float pi = 3.14159265;
const vec3 dielectric_reflectance = vec3(0.04);
// The directional light has no size, so in a perfect mirror its highlight would fall between the pixels.
const float least_highlight_roughness = 0.09;
const float largest_half_float = 65000.0;

struct Surface {
    vec3 normal;
    vec3 diffuse;
    vec3 reflectance;
    float roughness;
    float occlusion;
    vec3 emission;
};

// Where the normal turns quickly within a pixel, the pixel is rough whatever the material: this stills the sparkle.
float filtered_roughness(float roughness, vec3 normal) {
    vec3 dx = dFdx(normal);
    vec3 dy = dFdy(normal);
    float spread = min(0.15 * (dot(dx, dx) + dot(dy, dy)), 0.1);
    float alpha = roughness * roughness;
    return sqrt(sqrt(min(alpha * alpha + spread, 1.0)));
}

Surface read_surface(vec3 base) {
    float metallic = material.metallic;
    Surface surface = Surface(surface_normal(), base, dielectric_reflectance, material.roughness, 1.0, material.emissive);
#ifdef METALLIC_MAP
    metallic = texture(metallic_map, map_uv(metallic_slot))[metallic_channel];
#endif
#ifdef ROUGHNESS_MAP
    surface.roughness = texture(roughness_map, map_uv(roughness_slot))[roughness_channel];
#endif
#ifdef OCCLUSION_MAP
    surface.occlusion = texture(occlusion_map, map_uv(occlusion_slot)).r;
#endif
#ifdef EMISSIVE_MAP
    surface.emission *= texture(emissive_map, map_uv(emissive_slot)).rgb;
#endif
#ifdef SPECULAR_MAP
    surface.reflectance = min(material.specular * texture(specular_map, map_uv(specular_slot)).rgb, 1.0);
    surface.diffuse = base * (1.0 - brightest(surface.reflectance));
#else
    surface.reflectance = mix(dielectric_reflectance, min(base, 1.0), metallic);
    surface.diffuse = base * (1.0 - metallic);
#endif
    surface.roughness = filtered_roughness(surface.roughness, surface.normal);
    return surface;
}

// GGX with Smith's height-correlated visibility and Schlick's Fresnel term, over Lambert.
vec3 directional_light(Surface surface, vec3 to_eye, float n_dot_v) {
    vec3 halfway = normalize_or(to_eye - light.direction, surface.normal);
    float n_dot_l = max(dot(surface.normal, -light.direction), 0.0);
    float n_dot_h = clamp(dot(surface.normal, halfway), 0.0, 1.0);
    float roughness = max(surface.roughness, least_highlight_roughness);
    float alpha = roughness * roughness;

    float lobe = alpha / (n_dot_h * n_dot_h * (alpha * alpha - 1.0) + 1.0);
    float distribution = lobe * lobe / pi;
    float visibility = 0.5 / (mix(2.0 * n_dot_l * n_dot_v, n_dot_l + n_dot_v, alpha) + 1e-5);
    float grazing = 1.0 - clamp(dot(to_eye, halfway), 0.0, 1.0);
    vec3 fresnel = mix(surface.reflectance, vec3(1.0), grazing * grazing * grazing * grazing * grazing);
    return mix(surface.diffuse / pi, vec3(distribution * visibility), fresnel) * n_dot_l * light.irradiance;
}

// The split sum, with the light that bounces more than once among the microfacets given back (Fdez-Aguera 2019).
vec3 ambient_light(Surface surface, vec3 to_eye, float n_dot_v) {
    float alpha = surface.roughness * surface.roughness;
    vec3 lobe_axis = mix(reflect(-to_eye, surface.normal), surface.normal, alpha * alpha);
    // The inverse of `specular_level_roughness` in ibl/bake.cpp.
    float level = pow(surface.roughness, 2.0 / 3.0) * ibl.last_specular_level;
    vec3 radiance = textureLod(specular_cube, environment_direction(lobe_axis), level).rgb;
    vec3 irradiance = textureLod(irradiance_cube, environment_direction(surface.normal), 0.0).rgb;
    radiance = radiance * ibl.environment_intensity + ibl.color;
    irradiance = irradiance * ibl.environment_intensity + ibl.color;

    vec2 table = textureLod(brdf_table, vec2(n_dot_v, surface.roughness), 0.0).rg;
    vec3 single_bounce = surface.reflectance * table.x + table.y;
    float lost = 1.0 - table.x - table.y;
    vec3 mean_fresnel = mix(surface.reflectance, vec3(1.0), 1.0 / 21.0);
    vec3 later_bounces = single_bounce * mean_fresnel * lost / (1.0 - mean_fresnel * lost);
    vec3 diffuse = surface.diffuse * (1.0 - single_bounce - later_bounces);
    return (single_bounce * radiance + (later_bounces + diffuse) * irradiance) * surface.occlusion;
}

void main() {
    vec4 base = base_color();
    Surface surface = read_surface(base.rgb);
    vec3 to_eye = direction_to_eye();
    float n_dot_v = clamp(abs(dot(surface.normal, to_eye)), 1e-3, 1.0);
    vec3 color = directional_light(surface, to_eye, n_dot_v) + ambient_light(surface, to_eye, n_dot_v);
    fragment = vec4(clamp(color + surface.emission, 0.0, largest_half_float), base.a);
}
