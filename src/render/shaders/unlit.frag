#include "material.glsl"

out vec4 fragment;

void main() {
    vec4 base = base_color();
    fragment = vec4(min(base.rgb, 1.0), base.a);
}
