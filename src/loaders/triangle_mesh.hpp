#pragma once

#include <functional>
#include <optional>
#include <span>
#include <vector>

#include "loaders/load_options.hpp"
#include "model-import/imported_scene.hpp"
#include "scene/runtime_model.hpp"

namespace kestrune {

/// What a draw unit belongs to and how it is drawn.
struct PartBinding {
    std::optional<std::size_t> node;
    std::optional<std::size_t> material;
    std::optional<SkinRef> skin;
};

/// One use of a primitive, which must outlive it.
struct PrimitiveInstance : PartBinding {
    const ImportedPrimitive* primitive = nullptr;
    /// Applied to positions and normals.
    Mat4 vertex_matrix{1.0f};
    /// Reverses the winding.
    bool mirrored = false;
    /// Binds every vertex to this joint, whatever joints and weights the primitive has.
    std::optional<std::uint32_t> rigid_joint;
};

/// The instances of a model, which refuses to grow beyond what can be drawn: a small file can ask for any number.
class InstanceList {
public:
    Result<> add(const PrimitiveInstance& instance);

    std::span<const PrimitiveInstance> instances() const { return instances_; }
    std::uint64_t vertex_count() const;
    /// False for an empty list.
    bool has_only_points() const;

private:
    std::vector<PrimitiveInstance> instances_;
};

struct MeshPart : PartBinding {
    std::uint32_t first_index = 0;
    std::uint32_t index_count = 0;
    bool uses_vertex_colors = false;
    /// Some of its vertex colours are translucent.
    bool has_vertex_alpha = false;
};

template <class Vertex>
struct TriangleMesh {
    /// Corners that agree in every attribute share one vertex.
    Bulk<Vertex> vertices;
    /// The vertices of the placed primitives, before their corners were made to share.
    std::size_t unwelded_vertex_count = 0;
    Bulk<std::uint32_t> indices;
    /// One to a triangle.
    Bulk<std::uint8_t> edge_flags;
    std::vector<MeshPart> parts;
};

/// Merges the instances into one mesh of `PlainVertex`, `StaticVertex` or `SkinnedVertex`, with a part for each that
/// has a triangle.
///
/// Triangles with an index outside their primitive are dropped, and the corners of a primitive that agree in position,
/// first two sets of texture coordinates, colour, joints and weights, and whose normals point the same way to within
/// 1e-4, share
/// one vertex, which keeps the normal of the first of them. A primitive whose indices give each vertex two corners or
/// more is taken as welded already. A primitive without normals gets smooth ones, a vertex
/// without a colour gets `missing_color`, and tangents are left at their default. Fails, before anything is copied,
/// when a buffer would be too large.
///
/// `primitives_read` is called once the corners of every primitive are welded, before the vertices are made: from then
/// on the primitives are not read, and their owner may free their lists.
template <class Vertex>
Result<TriangleMesh<Vertex>> merge_primitives(const InstanceList& list, Vec3 missing_color, const LoadOptions& options,
                                              const std::function<void()>& primitives_read = {});

/// A model with a draw unit for each part. The last of the `materials` stands in where a part has none.
template <class Vertex>
RuntimeModel assemble_model(TriangleMesh<Vertex> mesh, std::vector<RuntimeMaterial> materials);

}  // namespace kestrune
