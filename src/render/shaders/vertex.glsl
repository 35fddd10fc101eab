layout(location = 0) in vec3 position;
layout(location = 1) in vec3 normal;
layout(location = 2) in vec4 color;
layout(location = 3) in vec2 uv;
layout(location = 4) in vec4 tangent;
layout(location = 7) in vec2 second_uv;

uniform mat4 model_matrix;

#ifdef SKINNED
layout(location = 5) in uvec4 joints;
layout(location = 6) in vec4 weights;

layout(std140) uniform JointMatrices { mat4 joint_matrices[1024]; };

mat4 vertex_to_world() {
    float total = dot(weights, vec4(1.0));
    // A vertex without weights stays where it is.
    if (!(total > 1e-6)) return model_matrix;
    vec4 share = weights / total;
    return model_matrix * (joint_matrices[joints.x] * share.x + joint_matrices[joints.y] * share.y +
                           joint_matrices[joints.z] * share.z + joint_matrices[joints.w] * share.w);
}
#else
mat4 vertex_to_world() { return model_matrix; }
#endif
