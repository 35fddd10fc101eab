#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/math.hpp"
#include "base/result.hpp"
#include "model-import/imported_scene.hpp"

// The part of a glTF 2.0 document that the viewer reads, with the format's defaults filled in. An index that points
// outside its list is dropped while parsing, so every `Link` and index here may be followed without a test, unless its
// comment says otherwise. The node graph may still have cycles and shared children: use `walk_graph`.

namespace kestrune::gltf {

/// A position in one of the document's lists.
using Link = std::optional<std::size_t>;

inline constexpr std::size_t max_texcoord_sets = 8;

struct Buffer {
    /// Absent for the binary chunk of a GLB file.
    std::optional<std::string> uri;
    std::uint64_t length = 0;
};

/// Its range is the file's claim: `view_bytes` checks it.
struct BufferView {
    Link buffer;
    std::uint64_t offset = 0;
    std::uint64_t length = 0;
    /// 0 when the elements are packed.
    std::uint64_t stride = 0;
};

enum class ComponentType { Int8 = 5120, Uint8 = 5121, Int16 = 5122, Uint16 = 5123, Uint32 = 5125, Float = 5126 };

struct SparseValues {
    std::uint64_t count = 0;
    Link index_view;
    std::uint64_t index_offset = 0;
    std::optional<ComponentType> index_type;
    Link value_view;
    std::uint64_t value_offset = 0;
};

struct Accessor {
    Link view;
    std::uint64_t offset = 0;
    /// The file's claim, which must not size anything.
    std::uint64_t count = 0;
    std::optional<ComponentType> component_type;
    /// 1 for SCALAR up to 16 for MAT4; 0 for a type that no attribute has.
    std::size_t components = 0;
    bool normalized = false;
    std::optional<SparseValues> sparse;
};

struct Attributes {
    Link position;
    Link normal;
    Link tangent;
    Link color;
    Link joints;
    Link weights;
    /// TEXCOORD_0 and the sets that follow it without a gap.
    std::vector<std::size_t> texcoords;
};

/// KHR_draco_mesh_compression.
struct DracoGeometry {
    std::size_t view;
    /// Unique ids of attributes in the compressed mesh, not accessors. Each fits 31 bits.
    Attributes attribute_ids;
};

enum class PrimitiveMode { Points, Lines, LineLoop, LineStrip, Triangles, TriangleStrip, TriangleFan };

/// What a morph target adds to each vertex, times its weight.
struct MorphTarget {
    Link position;
    Link normal;
    Link tangent;
};

struct Primitive {
    Attributes attributes;
    Link indices;
    Link material;
    PrimitiveMode mode = PrimitiveMode::Triangles;
    std::optional<DracoGeometry> draco;
    std::vector<MorphTarget> targets;
};

struct Mesh {
    std::optional<std::string> name;
    std::vector<Primitive> primitives;
    /// The weights of the morph targets at rest, one to a target; missing ones are 0.
    std::vector<float> weights;
};

/// EXT_mesh_gpu_instancing: accessors of one translation, rotation and scale to each copy of the node's mesh.
struct Instancing {
    Link translation;
    Link rotation;
    Link scale;
};

struct ImageSource {
    std::optional<std::string> name;
    std::optional<std::string> uri;
    Link view;
};

/// The filter and wrap codes of a glTF sampler, which are OpenGL's (`GL_NEAREST`, `GL_REPEAT` and so on).
namespace sampler_code {
inline constexpr std::uint32_t nearest = 9728;
inline constexpr std::uint32_t linear = 9729;
inline constexpr std::uint32_t nearest_mipmap_nearest = 9984;
inline constexpr std::uint32_t linear_mipmap_nearest = 9985;
inline constexpr std::uint32_t nearest_mipmap_linear = 9986;
inline constexpr std::uint32_t linear_mipmap_linear = 9987;
inline constexpr std::uint32_t repeat = 10497;
inline constexpr std::uint32_t clamp_to_edge = 33071;
inline constexpr std::uint32_t mirrored_repeat = 33648;
}  // namespace sampler_code

/// As the file wrote the codes, which may be any number. Absent where the file leaves the choice to the viewer.
struct Sampler {
    std::optional<std::uint32_t> mag_filter;
    std::optional<std::uint32_t> min_filter;
    std::uint32_t wrap_s = sampler_code::repeat;
    std::uint32_t wrap_t = sampler_code::repeat;
};

/// Both are as the file wrote them and **may lie outside** `images`.
struct Texture {
    Link sampler;
    Link source;
    /// From EXT_texture_webp, else from KHR_texture_basisu where the texture has no `source`.
    Link extension_source;
};

/// KHR_texture_transform: the texture coordinates are scaled, then turned counter-clockwise, then moved.
struct UvTransform {
    Vec2 offset{0.0f};
    /// In radians.
    float rotation = 0.0f;
    Vec2 scale{1.0f};

    bool operator==(const UvTransform&) const = default;
};

/// A material's use of a texture.
struct TextureRef {
    std::size_t texture = 0;
    /// TEXCOORD_0 is set 0. The transform's own choice holds over the reference's.
    std::size_t uv_set = 0;
    UvTransform transform;
};

using TextureLink = std::optional<TextureRef>;

/// KHR_materials_pbrSpecularGlossiness.
struct SpecularGlossiness {
    Vec4 diffuse_factor{1.0f};
    Vec3 specular_factor{1.0f};
    float glossiness_factor = 1.0f;
    TextureLink diffuse_texture;
    TextureLink specular_glossiness_texture;
};

struct Material {
    std::optional<std::string> name;
    Vec4 base_color_factor{1.0f};
    /// With the strength of KHR_materials_emissive_strength multiplied in.
    Vec3 emissive_factor{0.0f};
    float metallic_factor = 1.0f;
    float roughness_factor = 1.0f;
    TextureLink base_color_texture;
    TextureLink metallic_roughness_texture;
    TextureLink normal_texture;
    TextureLink occlusion_texture;
    TextureLink emissive_texture;
    AlphaMode alpha_mode = AlphaMode::Opaque;
    float alpha_cutoff = 0.5f;
    bool double_sided = false;
    bool unlit = false;
    std::optional<SpecularGlossiness> specular_glossiness;
};

struct Node {
    std::optional<std::string> name;
    std::vector<std::size_t> children;
    Link mesh;
    Link skin;
    /// Holds over the three parts below.
    std::optional<Mat4> matrix;
    Vec3 translation{0.0f};
    Quat rotation = identity_rotation;
    Vec3 scale{1.0f};
    /// Where present, they hold over those of the mesh.
    std::optional<std::vector<float>> weights;
    std::optional<Instancing> instancing;
};

/// A rotation of unit length from x, y, z, w. Writers round their rotations; one of no length turns nothing.
Quat unit_rotation(Vec4 xyzw);

/// The weights that a node's mesh takes at rest.
inline const std::vector<float>& morph_weights(const Node& node, const Mesh& mesh) {
    return node.weights ? *node.weights : mesh.weights;
}

struct Skin {
    std::optional<std::string> name;
    /// Ends before the first node that does not exist: leaving that one out would renumber the joints after it.
    std::vector<std::size_t> joints;
    Link inverse_bind_matrices;
};

enum class TargetPath { Translation, Rotation, Scale, Other };
enum class Interpolation { Linear, Step, CubicSpline };

/// A channel together with its sampler.
struct Channel {
    Link node;
    TargetPath path = TargetPath::Other;
    Link input;
    Link output;
    Interpolation interpolation = Interpolation::Linear;
};

struct Animation {
    std::optional<std::string> name;
    std::vector<Channel> channels;
};

struct Document {
    std::vector<Buffer> buffers;
    std::vector<BufferView> views;
    std::vector<Accessor> accessors;
    std::vector<ImageSource> images;
    std::vector<Sampler> samplers;
    std::vector<Texture> textures;
    std::vector<Material> materials;
    std::vector<Mesh> meshes;
    std::vector<Node> nodes;
    std::vector<Skin> skins;
    std::vector<Animation> animations;
    /// The nodes of the default scene, else of the first scene, else every node that is nobody's child.
    std::vector<std::size_t> roots;
    std::vector<std::string> extensions_used;
    std::vector<std::string> extensions_required;
};

/// Fails only for text that is not a glTF 2.0 document at all, or one that asks for a later version of the format. A
/// member of the wrong type counts as absent.
Result<Document> parse_document(std::string_view json);

/// The nodes that are nobody's child, in order.
std::vector<std::size_t> parentless_nodes(const std::vector<Node>& nodes);

inline Mat4 local_matrix(const Node& node) {
    return node.matrix ? *node.matrix : trs_matrix(node.translation, node.rotation, node.scale);
}

/// The image that a texture shows. The caller tests it against the list of images.
inline Link texture_image_index(const Texture& texture) {
    return texture.extension_source ? texture.extension_source : texture.source;
}

}  // namespace kestrune::gltf
