#include "ground.glsl"

uniform sampler2D shadow_map;
// From a point on the ground, relative to its centre, into the map's clip space.
uniform mat4 ground_to_map;
// How dark each of the map's four shadows is.
uniform vec4 darkness;

out vec4 fragment;

void main() {
    GroundHit hit = ground_hit();
    vec2 on_map = (ground_to_map * vec4(hit.at, 0.0, 1.0)).xy;
    vec2 inside = smoothstep(0.0, 0.15, 1.0 - abs(on_map));
    float shade = dot(textureLod(shadow_map, on_map * 0.5 + 0.5, 0.0), darkness);
    fragment = vec4(vec3(0.0), shade * inside.x * inside.y * smoothstep(0.0, 0.03, hit.steepness));
}
