#pragma once

#include <variant>

#include "base/on_demand.hpp"
#include "base/result.hpp"
#include "base/shared_array.hpp"
#include "model-import/diagnostic_mesh.hpp"
#include "scene/material.hpp"
#include "scene/model_inspection.hpp"
#include "scene/runtime_scene_graph.hpp"
#include "scene/vertex.hpp"

namespace kestrune {

/// Point vertices are drawn in order, the others through the indices where the model has any.
using ModelVertices = std::variant<Bulk<PointVertex>, Bulk<SimpleVertex>, Bulk<PlainVertex>, Bulk<TangentVertex>,
                                   Bulk<StaticVertex>, Bulk<SkinnedVertex>>;

/// Names one joint palette: a skin of a scene graph.
struct SkinRef {
    std::size_t graph = 0;
    std::size_t skin = 0;

    bool operator==(const SkinRef&) const = default;
};

/// One draw unit. Its position in the model's list is what the hierarchy, visibility and selection refer to.
struct SubMesh {
    /// A range of indices, or of vertices where the model has no indices.
    std::uint32_t first = 0;
    std::uint32_t count = 0;
    /// Index into `RuntimeModel::materials`, always valid.
    std::size_t material = 0;
    /// Absent for geometry that no joint moves.
    std::optional<SkinRef> skin;
    bool uses_vertex_colors = false;
    bool transparent = false;
    /// An opaque surface of two sides that closes round a volume and faces out of it. From outside, its back is hidden.
    bool encloses_volume = false;
};

/// A model ready to draw, as plain memory. Every index in it has been checked.
struct RuntimeModel {
    ModelVertices vertices;
    Bulk<std::uint32_t> indices;
    /// One to a triangle; a triangle beyond the list has all three edges.
    Bulk<std::uint8_t> edge_flags;
    /// Empty for a point cloud.
    std::vector<SubMesh> sub_meshes;
    /// Points drawn beside the triangles of a static model whose file has both; a point cloud keeps its points in
    /// `vertices`.
    Bulk<PointVertex> points;
    std::vector<RuntimeMaterial> materials;
    std::vector<RuntimeSceneGraph> scene_graphs;

    /// From the (skinned) vertices into the world. The identity where the loader has placed them itself.
    Mat4 model_matrix{1.0f};
    /// In the world, at rest.
    std::optional<Aabb> bounds;
    /// Whether it was fitted into the unit box.
    bool is_normalized = false;
    float unit_scale = 1.0f;

    /// The vertices as the loader placed them, one to each vertex of a primitive, where `vertices` lets corners that
    /// agree share one. Absent where the two are the same.
    std::optional<std::size_t> placed_vertex_count;

    ModelInspection inspection;
    /// Absent where the file has changed since it was loaded.
    OnDemand<std::optional<DiagnosticMesh>> diagnostic_mesh;
    OnDemand<Result<std::string>> raw_json;

    /// What the buffers hold.
    std::size_t vertex_count() const {
        return std::visit([](const auto& list) { return list.size(); }, vertices);
    }
    /// What the log tells of the model.
    std::size_t placed_vertices() const { return placed_vertex_count.value_or(vertex_count()); }
    std::size_t triangle_count() const {
        std::size_t corners = 0;
        for (const auto& sub_mesh : sub_meshes) corners += sub_mesh.count;
        return corners / 3;
    }
};

}  // namespace kestrune
