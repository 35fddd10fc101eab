layout(std140) uniform CameraUniform {
    // Both act on positions relative to the eye, which keeps a model far from the origin steady.
    mat4 view_projection;
    mat4 view;
    vec3 eye;
    // The height in pixels of something one unit tall, at a distance of one unit where distance matters.
    float focal_length;
    vec2 target_size;
    // The pixel that the camera looks at.
    vec2 centre;
    float scale_factor;
    bool orthographic;
} camera;

vec3 view_to_world(vec3 direction) { return direction * mat3(camera.view); }
