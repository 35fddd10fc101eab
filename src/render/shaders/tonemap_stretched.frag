#include "color.glsl"

layout(std140) uniform TonemapUniform {
    float exposure;
    int sample_count;
    bool applies_curve;
} tonemap;

// Premultiplied radiance of one sample to a texel, over the whole pass.
uniform sampler2D scene;

in vec2 screen_uv;

// sRGB with straight alpha.
out vec4 fragment;

void main() {
    vec4 texel = texture(scene, screen_uv);
    vec3 radiance = texel.rgb * tonemap.exposure / max(texel.a, 1e-4);
    vec3 color = linear_to_srgb(max(tonemap.applies_curve ? tone_map(radiance) : radiance, 0.0));
    fragment = vec4(color + dither(gl_FragCoord.xy), texel.a);
}
