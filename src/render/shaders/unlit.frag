#include "color.glsl"
#include "material.glsl"

out vec4 fragment;

void main() {
    vec4 base = base_color();
    fragment = vec4(undo_tone_map(base.rgb), base.a);
}
