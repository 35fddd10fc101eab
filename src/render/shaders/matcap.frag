#include "surface.glsl"

uniform sampler2D matcap;

out vec4 fragment;

void main() {
    // The sphere is seen along the ray through this pixel, so that its rim lies on every silhouette in the view.
    vec3 to_eye = mat3(camera.view) * direction_to_eye();
    vec3 right = normalize(vec3(to_eye.z, 0.0, -to_eye.x));
    vec3 normal = mat3(camera.view) * surface_normal();
    vec2 on_disc = vec2(dot(normal, right), dot(normal, cross(right, to_eye)));
    fragment = vec4(textureLod(matcap, on_disc * 0.495 + 0.5, 0.0).rgb, 1.0);
}
