layout(std140) uniform OutlineParams {
    vec3 color;
    // In pixels.
    float width;
} outline;

uniform sampler2D mask;

in vec2 screen_uv;
out vec4 fragment;

const int directions = 12;
const float turn = 6.2831853;

void main() {
    vec2 radius = outline.width / vec2(textureSize(mask, 0));
    float around = 0.0;
    for (int i = 0; i < directions; ++i) {
        float angle = turn * float(i) / float(directions);
        around += textureLod(mask, screen_uv + radius * vec2(cos(angle), sin(angle)), 0.0).a;
    }
    fragment = vec4(outline.color, min(around * 0.5, 1.0) * (1.0 - textureLod(mask, screen_uv, 0.0).a));
}
