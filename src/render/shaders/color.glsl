vec3 linear_to_srgb(vec3 color) {
    return mix(color * 12.92, 1.055 * pow(color, vec3(1.0 / 2.4)) - 0.055, greaterThan(color, vec3(0.0031308)));
}

vec3 srgb_to_linear(vec3 color) {
    return mix(color / 12.92, pow((color + 0.055) / 1.055, vec3(2.4)), greaterThan(color, vec3(0.04045)));
}

float brightest(vec3 color) { return max(color.r, max(color.g, color.b)); }
float darkest(vec3 color) { return min(color.r, min(color.g, color.b)); }

// The Khronos PBR Neutral curve: it takes off the 4% that every dielectric reflects, so that a base colour comes out
// as it was authored, and compresses only what is brighter than the knee.
const float fresnel_floor = 0.04;
const float knee = 0.8 - fresnel_floor;
const float headroom = 1.0 - knee;
const float desaturation = 0.15;

vec3 tone_map(vec3 color) {
    float toe = min(darkest(color), 2.0 * fresnel_floor);
    color -= toe - toe * toe / (4.0 * fresnel_floor);

    float peak = max(brightest(color), knee);
    float compressed = 1.0 - headroom * headroom / (peak + headroom - knee);
    float whiteness = 1.0 - 1.0 / (desaturation * (peak - compressed) + 1.0);
    return mix(color * (compressed / peak), vec3(compressed), whiteness);
}

// Noise of half an 8-bit step either way, which hides the bands in slow gradients.
float dither(vec2 pixel) { return (fract(52.9829189 * fract(dot(pixel, vec2(0.06711056, 0.00583715)))) - 0.5) / 255.0; }
