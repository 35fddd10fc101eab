#include "color.glsl"
#include "surface.glsl"

out vec4 fragment;

void main() { fragment = vec4(srgb_to_linear(surface_normal() * 0.5 + 0.5), 1.0); }
