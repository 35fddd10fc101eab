/*
 * Reads a Model's transform properties and turns them into matrices, quaternions and Euler angles.
 * read_transform_properties fills in the defaults and settles which rotation settings apply, so
 * the later steps take its result as it is. to_node_transform converts the angles to quaternions,
 * and compose_fbx_local_transform multiplies those parts into the local matrix that
 * invert_fbx_local_transform inverts. The geometric transform is composed apart from this chain.
 */
#include "model-import/fbx/transform.hpp"

#include <algorithm>
#include <array>
#include <glm/gtc/quaternion.hpp>
#include <glm/matrix.hpp>

#include "model-import/fbx/properties.hpp"

namespace kestrune::fbx {
namespace {

// Compared with the absolute value, so a negative scale, which mirrors, is kept.
constexpr float smallest_scale = 1e-8f;

/// By `RotationOrder`.
constexpr std::array<int, 3> axis_sequences[] = {{0, 1, 2}, {0, 2, 1}, {1, 2, 0}, {1, 0, 2}, {2, 0, 1}, {2, 1, 0}};

// A unit quaternion of half the angle: 90 degrees about z gives w and z of about 0.707 each.
Quat axis_rotation(int axis, float degrees) {
    const float half_angle = radians(degrees) * 0.5f;
    Vec3 direction(0.0f);
    direction[axis] = std::sin(half_angle);
    return {std::cos(half_angle), direction};
}

/// The scale with 1 in place of every factor that is as good as zero, which would make a matrix singular.
Vec3 invertible_scale(Vec3 scale) {
    for (int axis = 0; axis < 3; ++axis) {
        if (std::abs(scale[axis]) < smallest_scale) scale[axis] = 1.0f;
    }
    return scale;
}

/// "InheritType": 0 scales along the node's own axes, 1 is the plain product, 2 leaves the parent's scale out.
InheritMode inherit_mode(std::uint8_t inherit_type) {
    // A Model without "InheritType" is read as code 0 and lands in the first case, not in the
    // default, which takes 1 and all codes above 2.
    switch (inherit_type) {
        case 0: return InheritMode::ComponentwiseScale;
        case 2: return InheritMode::IgnoreParentScale;
        default: return InheritMode::Full;
    }
}

// Multiplies from left to right, so the last factor is the first to act on a point.
Mat4 product(std::initializer_list<Mat4> factors) {
    Mat4 result = identity_matrix;
    for (const auto& factor : factors) result = mat4_mul(result, factor);
    return result;
}

}  // namespace

FbxTransformProperties read_transform_properties(const FbxNode& model) {
    const auto table = read_properties70(model);
    // Scales pass 1 as the fallback, since a missing scale of 0 would flatten the node.
    const auto vector = [&](std::string_view name, float fallback = 0.0f) {
        return table.vector(name).value_or(Vec3(fallback));
    };
    // Saturates instead of wrapping, so a large number can't turn into a small valid code. The
    // rotation order is capped once more at Zyx, which keeps it inside axis_sequences.
    const auto code = [&](std::string_view name) {
        return saturating_cast<std::uint8_t>(table.number(name).value_or(0.0));
    };
    // Pre- and post-rotation and the rotation order hold only while the rotation is active, and not when they only
    // shape the limits of the rotation.
    const bool shapes_rotation = table.number("RotationActive").value_or(0.0) != 0.0 &&
                                 table.number("RotationSpaceForLimitOnly").value_or(0.0) == 0.0;
    const auto shaping = [&](std::string_view name) { return shapes_rotation ? vector(name) : Vec3(0.0f); };
    return {
        .translation = vector("Lcl Translation"),
        .rotation = vector("Lcl Rotation"),
        .rotation_offset = vector("RotationOffset"),
        .rotation_pivot = vector("RotationPivot"),
        .pre_rotation = shaping("PreRotation"),
        .post_rotation = shaping("PostRotation"),
        .rotation_order =
            shapes_rotation ? std::min(RotationOrder{code("RotationOrder")}, RotationOrder::Zyx) : RotationOrder::Xyz,
        .scaling = vector("Lcl Scaling", 1.0f),
        .scaling_offset = vector("ScalingOffset"),
        .scaling_pivot = vector("ScalingPivot"),
        .geometric_translation = vector("GeometricTranslation"),
        .geometric_rotation = vector("GeometricRotation"),
        .geometric_scaling = vector("GeometricScaling", 1.0f),
        .inherit_mode = inherit_mode(code("InheritType")),
    };
}

// The first axis of the order acts first and so stands rightmost: Xyz gives z * y * x.
Quat fbx_euler_to_quat(Vec3 degrees, RotationOrder order) {
    const auto [first, second, third] = axis_sequences[static_cast<std::size_t>(order)];
    const auto about = [&](int axis) { return axis_rotation(axis, degrees[axis]); };
    return glm::normalize(about(third) * about(second) * about(first));
}

// Undoes fbx_euler_to_quat by reading the angles off the matrix. The middle angle always lies
// within -90 to 90 degrees, so other angles may come back for the same rotation: (0, 120, 0) in
// Xyz returns as 60 about y with half turns about x and z.
Vec3 fbx_quat_to_euler(Quat rotation, RotationOrder order) {
    const auto [i, j, k] = axis_sequences[static_cast<std::size_t>(order)];
    const Mat4 m = rotation_matrix(rotation);
    // glm stores matrices by column, so the column comes first.
    const auto at = [&](int row, int column) { return m[column][row]; };
    // Of the orders, those that run cyclically through x, y and z take one set of signs, the others the opposite.
    const float sign = (j - i + 3) % 3 == 1 ? 1.0f : -1.0f;
    // Xyz has i = 0 and j = 1, so (1 - 0 + 3) % 3 = 1 and the sign is 1; Xzy has j = 2, which
    // gives 2 and the sign -1.
    Vec3 angles(0.0f);
    angles[i] = std::atan2(sign * at(k, j), at(k, k));
    // Rounding can push the entry slightly past 1, where asin would give NaN.
    angles[j] = std::asin(std::clamp(-sign * at(k, i), -1.0f, 1.0f));
    angles[k] = std::atan2(sign * at(j, i), at(i, i));
    return glm::degrees(angles);
}

// The conjugate equals the inverse only for unit quaternions, which fbx_euler_to_quat ensures by
// normalizing. The geometric parts aren't carried over.
FbxNodeTransform to_node_transform(const FbxTransformProperties& properties) {
    // The rotation order holds for the animated rotation alone.
    return {
        .translation = properties.translation,
        .rotation = fbx_euler_to_quat(properties.rotation, properties.rotation_order),
        .scaling = properties.scaling,
        .pre_rotation = fbx_euler_to_quat(properties.pre_rotation, RotationOrder::Xyz),
        .post_rotation_inverse = glm::conjugate(fbx_euler_to_quat(properties.post_rotation, RotationOrder::Xyz)),
        .rotation_pivot = properties.rotation_pivot,
        .scaling_pivot = properties.scaling_pivot,
        .rotation_offset = properties.rotation_offset,
        .scaling_offset = properties.scaling_offset,
        .inherit_mode = properties.inherit_mode,
    };
}

// Each pivot is subtracted before its rotation or scale and added back after it, so the pivot
// itself stays put. With a rotation pivot of (1, 0, 0), 90 degrees about z and all else at its
// default, (1, 0, 0) maps to itself and the origin to (1, -1, 0).
Mat4 compose_fbx_local_transform(const FbxTransformProperties& properties) {
    const auto parts = to_node_transform(properties);
    return product({
        translation_matrix(parts.translation),
        translation_matrix(parts.rotation_offset),
        translation_matrix(parts.rotation_pivot),
        rotation_matrix(parts.pre_rotation),
        rotation_matrix(parts.rotation),
        rotation_matrix(parts.post_rotation_inverse),
        translation_matrix(-parts.rotation_pivot),
        translation_matrix(parts.scaling_offset),
        translation_matrix(parts.scaling_pivot),
        scale_matrix(parts.scaling),
        translation_matrix(-parts.scaling_pivot),
    });
}

// Takes a copy, as it changes the scale: (2, 0, 1) is inverted as (2, 1, 1), so the result stays
// finite but isn't an exact inverse for such a node.
Mat4 invert_fbx_local_transform(FbxTransformProperties properties) {
    properties.scaling = invertible_scale(properties.scaling);
    return glm::inverse(compose_fbx_local_transform(properties));
}

// The local matrix leaves these parts out, so they don't reach the node's children through it.
Mat4 compose_fbx_geometric_transform(const FbxTransformProperties& properties) {
    return trs_matrix(properties.geometric_translation,
                      fbx_euler_to_quat(properties.geometric_rotation, properties.rotation_order),
                      properties.geometric_scaling);
}

}  // namespace kestrune::fbx
