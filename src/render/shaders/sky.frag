#include "color.glsl"

struct Palette {
    vec3 top;
    int style;
    vec3 bottom;
    float grid_spacing;
    vec3 mid;
};

layout(std140) uniform SkyUniforms {
    Palette start;
    Palette target;
    // The viewport in pixels: left, bottom, width and height.
    vec4 viewport;
    float progress;
} sky;

out vec4 fragment;

const int radial_style = 1;
const int grid_style = 2;
const int diagonal_style = 3;

vec3 three_stops(vec3 first, vec3 middle, vec3 last, float t) {
    return mix(mix(first, middle, clamp(2.0 * t, 0.0, 1.0)), last, clamp(2.0 * t - 1.0, 0.0, 1.0));
}

vec3 paint(Palette palette) {
    vec2 pixel = gl_FragCoord.xy - sky.viewport.xy;
    vec2 uv = clamp(pixel / sky.viewport.zw, 0.0, 1.0);
    if (palette.style == radial_style) {
        float from_centre = length(pixel - 0.5 * sky.viewport.zw) / length(0.5 * sky.viewport.zw);
        return mix(palette.top, palette.bottom, smoothstep(0.0, 1.0, from_centre));
    }
    if (palette.style == grid_style) {
        vec2 in_cell = mod(gl_FragCoord.xy, max(palette.grid_spacing, 2.0));
        return min(in_cell.x, in_cell.y) < 1.0 ? palette.mid : palette.top;
    }
    if (palette.style == diagonal_style) {
        return three_stops(palette.top, palette.mid, palette.bottom, 0.5 * (uv.x + 1.0 - uv.y));
    }
    return mix(palette.bottom, palette.top, uv.y);
}

void main() { fragment = vec4(mix(paint(sky.start), paint(sky.target), sky.progress) + dither(gl_FragCoord.xy), 1.0); }
