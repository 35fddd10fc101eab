#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/math.hpp"

namespace kestrune {

struct Model3mfInfo {
    struct Metadata {
        std::string name;
        std::string value;
    };

    std::string unit;
    std::vector<Metadata> metadata;
    std::optional<Vec3> dimensions;
};

struct AnimationClipInfo {
    std::string name;
    std::size_t index = 0;
    std::uint32_t channel_count = 0;
    std::uint32_t target_node_count = 0;
    float duration = 0.0f;
};

struct MaterialSummary {
    std::string name;
    bool has_base_color = false;
    bool has_normal = false;
    bool has_metallic = false;
    bool has_roughness = false;
};

struct StlDetails {
    std::optional<std::string> solid_name;
    std::optional<std::string> header;
    std::optional<Vec3> dimensions;
    bool binary = false;
};

/// Display trees are cut at this depth, so code may recurse over them.
inline constexpr std::size_t max_hierarchy_depth = 256;

/// A node of the tree that the user sees.
struct HierarchyNode {
    std::string name;
    std::vector<HierarchyNode> children;
    /// Mesh numbers after an import; draw-unit indices in a `ModelInspection`.
    std::vector<std::size_t> meshes;
};

/// What an import found out about a file and the inspection shows as it stands.
struct ModelFacts {
    /// "GLTF", "GLB", "OBJ", "STL", "PLY", "FBX", "PMX" or "3MF".
    std::string format;
    std::vector<Model3mfInfo> three_mf_models;
    std::string winding_order = "CCW";
    std::vector<AnimationClipInfo> clips;
    /// Per material slot, whether a primitive that uses it has vertex colours. Never empty.
    std::vector<bool> material_vertex_colors{false};
    std::vector<HierarchyNode> hierarchy;
    std::optional<std::string> notice;
    std::optional<StlDetails> stl;

    // Only FBX files have these.
    std::optional<std::string> axis_system;
    std::optional<float> unit_scale;
    std::optional<std::uint32_t> fbx_version;
    std::optional<bool> has_embedded_media;

    std::size_t material_count = 0;
    std::uint32_t vertices = 0;
    std::uint32_t faces = 0;
    std::uint32_t tri_faces = 0;
    std::uint32_t quad_faces = 0;
    std::uint32_t ngon_faces = 0;
    std::uint32_t texture_count = 0;
    std::uint32_t uv_sets = 0;
    std::uint32_t node_count = 0;
    std::uint32_t animation_count = 0;
    std::uint32_t skin_count = 0;

    bool has_base_color_texture = false;
    bool has_normal_texture = false;
    bool has_metallic_texture = false;
    bool has_roughness_texture = false;
    bool has_emissive_texture = false;
    bool has_occlusion_texture = false;
    bool has_specular_texture = false;
    bool has_tangents = false;
    bool has_hierarchy = false;
    bool has_vertex_colors = false;
};

struct ImportSummary : ModelFacts {
    std::vector<MaterialSummary> materials;
};

/// How many of the seven roles have a texture, which is what `texture_count` holds.
inline std::uint32_t count_texture_roles(const ModelFacts& facts) {
    return facts.has_base_color_texture + facts.has_normal_texture + facts.has_metallic_texture +
           facts.has_roughness_texture + facts.has_emissive_texture + facts.has_occlusion_texture +
           facts.has_specular_texture;
}

/// Counts a face under its kind. Points and lines are none.
inline void count_face(ModelFacts& facts, std::size_t corners) {
    if (corners >= 3) ++(corners == 3 ? facts.tri_faces : corners == 4 ? facts.quad_faces : facts.ngon_faces);
}

}  // namespace kestrune
