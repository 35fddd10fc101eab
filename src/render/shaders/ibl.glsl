layout(std140) uniform IblUniform {
    // Ambient light is the environment times its intensity, plus the solid colour.
    vec3 color;
    float environment_intensity;
    // The cosine and sine of the environment's turn about the vertical axis.
    vec2 rotation;
    float last_specular_level;
} ibl;

vec3 environment_direction(vec3 world) {
    return vec3(ibl.rotation.x * world.x + ibl.rotation.y * world.y,
                ibl.rotation.x * world.y - ibl.rotation.y * world.x, world.z);
}
