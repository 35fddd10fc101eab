#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/math.hpp"
#include "base/shared_array.hpp"
#include "image/image.hpp"
#include "model-import/animation_curve.hpp"
#include "model-import/texture_file.hpp"

namespace kestrune {

/// A triangle's edge flags have bit k set when the edge opposite corner k is an edge of the source polygon.
inline constexpr std::uint8_t all_polygon_edges = 7;

/// One drawable part of a mesh. An attribute that the source lacks is an empty list.
struct ImportedPrimitive {
    std::optional<std::size_t> material;
    /// The skin that deforms this primitive directly (FBX, PMX). glTF skins hang on nodes.
    std::optional<std::size_t> skin;
    SharedArray<Vec3> positions;
    SharedArray<Vec3> normals;
    SharedArray<Vec4> tangents;
    std::vector<SharedArray<Vec2>> uv_sets;
    SharedArray<Vec4> colors;
    /// Positions in the skin's joint list; an empty slot is 0 with weight 0.
    SharedArray<UVec4> joints;
    SharedArray<Vec4> weights;
    /// Three to a triangle. Without them the vertices are taken in order.
    std::optional<SharedArray<std::uint32_t>> indices;
    /// One to a triangle. Without them every edge is a polygon edge.
    SharedArray<std::uint8_t> polygon_edge_flags;
    bool is_points = false;
    bool uses_vertex_colors = false;
};

struct ImportedMesh {
    std::string name;
    std::vector<ImportedPrimitive> primitives;
};

enum class AlphaMode : std::uint32_t { Opaque, Mask, Blend };

/// An opacity from here on counts as opaque.
inline constexpr float opaque_threshold = 0.999f;

/// A flag to each role that a texture can have.
struct ConnectedTextures {
    bool base_color = false;
    bool opacity = false;
    bool normal = false;
    bool metallic = false;
    bool roughness = false;
    bool emissive = false;
    bool occlusion = false;
    bool specular = false;
};

struct ImportedMaterial {
    std::string name;
    std::optional<std::size_t> base_color_texture;
    std::optional<std::size_t> opacity_texture;
    std::optional<std::size_t> normal_texture;
    /// Roughness in green, metallic in blue.
    std::optional<std::size_t> metallic_roughness_texture;
    std::optional<std::size_t> emissive_texture;
    std::optional<std::size_t> occlusion_texture;
    std::optional<std::size_t> specular_texture;
    /// The source connects a texture that could not be loaded.
    ConnectedTextures texture_connected;
    /// What `metallic_roughness_texture` stands for. FBX links a grey map, which may be meant for only one of the two.
    ConnectedTextures packed_roles{.metallic = true, .roughness = true};
    AlphaMode alpha_mode = AlphaMode::Opaque;
    float alpha_cutoff = 0.5f;
    Vec4 base_color_factor{1.0f};
    Vec3 emissive_factor{0.0f};
    float metallic_factor = 0.0f;
    float roughness_factor = 1.0f;
    bool unlit = false;
    bool double_sided = false;
};

struct ImportedTexture {
    /// Names the source: a path, a URI, "image:3".
    std::string key;
    /// Null when the image was unreadable, or where it is `encoded`.
    std::shared_ptr<const Image> image;
    /// A glTF image, known by its header and decoded where its pixels are needed.
    SharedEncodedImage encoded;
};

/// How the scale of a node's parent reaches the node.
enum class InheritMode : std::uint8_t {
    /// The plain matrix product.
    Full,
    /// The parent's scale moves the node but does not resize it.
    IgnoreParentScale,
    /// The parent's scale multiplies the node's own, along the node's axes, so nothing is sheared.
    ComponentwiseScale,
};

/// The parts that an FBX node's local matrix is made of. A clip replaces the first three and leaves the others.
struct FbxNodeTransform {
    Vec3 translation{0.0f};
    Quat rotation = identity_rotation;
    Vec3 scaling{1.0f};
    Quat pre_rotation = identity_rotation;
    Quat post_rotation_inverse = identity_rotation;
    Vec3 rotation_pivot{0.0f};
    Vec3 scaling_pivot{0.0f};
    Vec3 rotation_offset{0.0f};
    Vec3 scaling_offset{0.0f};
    InheritMode inherit_mode = InheritMode::ComponentwiseScale;
};

/// The rest data of one joint of an FBX skin.
struct FbxJointTransform : FbxNodeTransform {
    std::size_t node = 0;
    /// The nearest ancestor that is a joint of the same skin, as a position in its joint list.
    std::optional<std::size_t> parent_joint;
    /// For a joint without a parent joint, what stood above it when the skin was bound.
    Mat4 parent_bind_matrix{1.0f};
    /// The joint's world matrix when the skin was bound.
    Mat4 transform_link{1.0f};
};

struct ImportedNode {
    std::string name;
    std::optional<std::size_t> skin;
    std::vector<std::size_t> meshes;
    /// FBX: the materials connected to the model, in connection order.
    std::vector<std::size_t> materials;
    std::vector<std::size_t> children;
    Mat4 local_matrix{1.0f};
    /// FBX: the world matrix in the file's bind pose, where it lists the node.
    std::optional<Mat4> bind_matrix;
    bool is_joint = false;
    /// What the node draws is not drawn; its children are walked all the same.
    bool is_hidden = false;
    /// Null but for FBX.
    std::shared_ptr<const FbxNodeTransform> fbx_transform;
};

struct ImportedSkin {
    std::string name;
    std::vector<std::size_t> joints;
    std::optional<std::vector<Mat4>> inverse_bind_matrices;
    /// FBX: one to a joint.
    std::vector<FbxJointTransform> joint_transforms;
};

struct ImportedAnimationChannel {
    std::size_t node = 0;
    ChannelKind kind = ChannelKind::Translation;
    /// Wherever a curve has a key.
    std::vector<float> key_times;
    /// At the key times: (x, y, z, 0), or a unit quaternion as (x, y, z, w).
    std::vector<Vec4> values;
    /// What makes the values, to be evaluated at any time.
    std::shared_ptr<const AnimationTrack> track;
};

struct ImportedAnimation {
    std::string name;
    /// Filled by the FBX reader only; glTF and PMX clips are read from the source document.
    std::vector<ImportedAnimationChannel> channels;
    std::uint32_t channel_count = 0;
    float duration = 0.0f;
};

/// A scene in no format's terms. Links are positions in its lists and may point outside them.
struct ImportedScene {
    std::vector<ImportedMesh> meshes;
    std::vector<ImportedMaterial> materials;
    std::vector<ImportedTexture> textures;
    std::vector<ImportedNode> nodes;
    std::vector<std::size_t> root_nodes;
    std::vector<ImportedSkin> skins;
    std::vector<ImportedAnimation> animations;
    /// From the source's axes into the viewer's, which are Z-up.
    Mat4 source_axis{1.0f};
    /// Metres to a source unit, as far as the reader knows.
    float unit_scale = 1.0f;
};

}  // namespace kestrune
