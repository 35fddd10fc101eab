uniform sampler2D source;
uniform vec2 texel_step;

in vec2 screen_uv;
out vec4 fragment;

// Each channel has a Gaussian of its own.
const vec4 sigma = vec4(0.9, 1.8, 3.4, 6.0);
const int reach = 14;

void main() {
    vec4 sum = vec4(0.0);
    vec4 total = vec4(0.0);
    for (int i = -reach; i <= reach; ++i) {
        // Lowered to end at 0, or the cut-off would show as an edge.
        vec4 weight = exp(-0.5 * float(i * i) / (sigma * sigma)) - exp(-0.5 * float(reach * reach) / (sigma * sigma));
        sum += weight * textureLod(source, screen_uv + texel_step * float(i), 0.0);
        total += weight;
    }
    fragment = sum / total;
}
