#include "color.glsl"

layout(std140) uniform TonemapUniform {
    float exposure;
    int sample_count;
    bool applies_curve;
} tonemap;

// Premultiplied radiance.
uniform sampler2DMS scene;

// sRGB with straight alpha.
out vec4 fragment;

void main() {
    // Mapped before they are averaged, or one bright sample would outshine the rest and leave the edge jagged.
    vec4 sum = vec4(0.0);
    for (int i = 0; i < tonemap.sample_count; ++i) {
        vec4 texel = texelFetch(scene, ivec2(gl_FragCoord.xy), i);
        vec3 radiance = texel.rgb * tonemap.exposure / max(texel.a, 1e-4);
        sum += vec4(tonemap.applies_curve ? tone_map(radiance) : radiance, 1.0) * texel.a;
    }
    vec3 color = linear_to_srgb(max(sum.rgb, 0.0) / max(sum.a, 1e-4));
    fragment = vec4(color + dither(gl_FragCoord.xy), sum.a / float(tonemap.sample_count));
}
