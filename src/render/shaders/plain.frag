#include "color.glsl"

// Linear, as it shall be seen.
uniform vec4 plain_color;

out vec4 fragment;

void main() { fragment = vec4(undo_tone_map(plain_color.rgb), plain_color.a); }
