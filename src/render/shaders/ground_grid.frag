#include "ground.glsl"

uniform float spacing;
// Where the ground's centre lies in the grid, in cells.
uniform vec2 phase;
// The distance from the centre at which the grid has faded away.
uniform float radius;
uniform vec4 line_color;

out vec4 fragment;

const float cells_per_major_line = 5.0;
const float minor_strength = 0.45;

// The coverage of the lines at whole coordinates, which fade before they crowd into a moire.
float lines(vec2 cell) {
    vec2 per_pixel = vec2(length(vec2(dFdx(cell.x), dFdy(cell.x))), length(vec2(dFdx(cell.y), dFdy(cell.y))));
    vec2 pixels_away = abs(fract(cell - 0.5) - 0.5) / max(per_pixel, 1e-9);
    vec2 coverage = clamp(0.5 * camera.scale_factor + 0.6 - pixels_away, 0.0, 1.0);
    coverage *= 1.0 - smoothstep(0.08, 0.35, per_pixel * camera.scale_factor);
    return max(coverage.x, coverage.y);
}

void main() {
    GroundHit hit = ground_hit();
    vec2 cell = hit.at / spacing + phase;
    float coverage = max(lines(cell) * minor_strength, lines(cell / cells_per_major_line));
    float fade = (1.0 - smoothstep(0.1, 1.0, length(hit.at) / radius)) * smoothstep(0.0, 0.1, abs(hit.steepness));
    fragment = vec4(line_color.rgb, line_color.a * coverage * fade);
}
