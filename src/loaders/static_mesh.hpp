#pragma once

#include "loaders/triangle_mesh.hpp"
#include "model-import/imported_model.hpp"

namespace kestrune {

inline constexpr std::string_view no_triangles_message =
    "Imported scene does not contain a supported static triangle mesh";

/// The material of a primitive at a node. An FBX primitive names a position in the node's own list of materials.
std::optional<std::size_t> material_at_node(const ImportedPrimitive& primitive, const ImportedNode& node,
                                            ImportFormat format);

/// Every use of a primitive in the scene's node tree, or of every primitive once when it has no nodes.
Result<InstanceList> collect_primitives(const ImportedScene& scene, ImportFormat format);

/// Whether the corners of the listed triangles have nothing that a `PlainVertex` leaves out: no colour that is drawn
/// and no second set of texture coordinates.
bool fits_plain_vertices(const InstanceList& list);

/// Every triangle of the scene where its nodes and source axis put it (`collect_primitives`), as one mesh of
/// `PlainVertex` or `StaticVertex`. Fails when the scene has meshes but no triangle. `assemble_model` and
/// `finish_static_model` make a model of it. `primitives_read` is called as `merge_primitives` calls it.
template <class Vertex>
Result<TriangleMesh<Vertex>> build_static_triangle_mesh(const ImportedScene& scene, const InstanceList& list,
                                                        const LoadOptions& options,
                                                        const std::function<void()>& primitives_read = {});

}  // namespace kestrune
