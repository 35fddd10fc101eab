flat in vec3 point_color;
flat in float diameter;

out vec4 fragment;

void main() {
    // Half a pixel of grace, or a small point could lose all of its pixels.
    if (length(gl_PointCoord - 0.5) * diameter > 0.5 * diameter + 0.5) discard;
    fragment = vec4(point_color, 1.0);
}
