#include "material.glsl"

// The height at which a caster's shadow is at its softest.
uniform float softest_height;

in float height;

// The caster's share in each of four shadows, from the sharpest to the softest.
out vec4 fragment;

void main() {
    float softness = 3.0 * sqrt(clamp(height / softest_height, 0.0, 1.0));
    fragment = max(1.0 - abs(softness - vec4(0.0, 1.0, 2.0, 3.0)), 0.0) * base_color().a;
}
