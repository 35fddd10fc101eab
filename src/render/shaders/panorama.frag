#include "camera.glsl"
#include "color.glsl"
#include "ibl.glsl"

uniform sampler2D panorama;

out vec4 fragment;

const float pi = 3.14159265;

void main() {
    // Parallel rays would all see the same point of the panorama.
    float focal_length = camera.orthographic ? camera.target_size.y : camera.focal_length;
    vec3 ray = view_to_world(vec3((gl_FragCoord.xy - camera.centre) / focal_length, -1.0));
    vec3 direction = environment_direction(normalize(ray));
    vec2 uv = vec2(0.5 - atan(direction.y, direction.x) / (2.0 * pi), acos(clamp(direction.z, -1.0, 1.0)) / pi);
    vec3 radiance = textureLod(panorama, uv, 0.0).rgb * ibl.environment_intensity;
    fragment = vec4(linear_to_srgb(tone_map(radiance)) + dither(gl_FragCoord.xy), 1.0);
}
