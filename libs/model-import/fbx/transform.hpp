#pragma once

#include "base/math.hpp"
#include "model-import/fbx/node.hpp"
#include "model-import/imported_scene.hpp"

namespace kestrune::fbx {

/// How a Model stands in its parent, and its geometry in it. Angles are in degrees.
struct FbxTransformProperties {
    Vec3 translation{0.0f};
    Vec3 rotation{0.0f};
    Vec3 rotation_offset{0.0f};
    Vec3 rotation_pivot{0.0f};
    Vec3 pre_rotation{0.0f};
    Vec3 post_rotation{0.0f};
    RotationOrder rotation_order = RotationOrder::Xyz;
    Vec3 scaling{1.0f};
    Vec3 scaling_offset{0.0f};
    Vec3 scaling_pivot{0.0f};
    Vec3 geometric_translation{0.0f};
    Vec3 geometric_rotation{0.0f};
    Vec3 geometric_scaling{1.0f};
    InheritMode inherit_mode = InheritMode::ComponentwiseScale;
};

FbxTransformProperties read_transform_properties(const FbxNode& model);

/// A unit quaternion.
Quat fbx_euler_to_quat(Vec3 degrees, RotationOrder order);
/// Angles in degrees that `fbx_euler_to_quat` turns back into the rotation; the middle one within ±90.
Vec3 fbx_quat_to_euler(Quat rotation, RotationOrder order);

/// The parts of the local matrix, with the rotations as quaternions.
FbxNodeTransform to_node_transform(const FbxTransformProperties& properties);

/// A scale of zero stays zero: it is how a part is hidden.
Mat4 compose_fbx_local_transform(const FbxTransformProperties& properties);
/// The inverse of the local matrix, with a scale that is as good as zero taken as 1 so that one exists.
Mat4 invert_fbx_local_transform(FbxTransformProperties properties);
/// Moves the Model's own geometry and is not handed on to its children.
Mat4 compose_fbx_geometric_transform(const FbxTransformProperties& properties);

}  // namespace kestrune::fbx
