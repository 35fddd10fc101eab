#pragma once

#include <unordered_map>
#include <vector>

#include "loaders/triangle_mesh.hpp"
#include "model-import/gltf/instancing.hpp"
#include "model-import/gltf/source.hpp"

// What the static and the skinned adapter have in common.

namespace kestrune::gltf {

/// The nodes that a document's scene visits, with the geometry that they draw.
struct DrawnScene {
    const GltfSource& source;
    std::vector<Placement> placements;
    NodeInstances instances;
    /// For each mesh of the document, the primitives that could be read or decoded, in the shape of the mesh's morph
    /// weights; none for a mesh that is not drawn.
    std::vector<std::vector<ImportedPrimitive>> meshes;
    /// The same for the nodes whose own morph weights give their mesh another shape.
    std::unordered_map<std::size_t, std::vector<ImportedPrimitive>> reshaped;
};

Result<DrawnScene> read_drawn_scene(const GltfSource& source, const LoadOptions& options);

/// Whether a node's morph weights give its mesh a shape of its own.
bool reshapes_mesh(const Document& document, const Node& node);

/// The primitives that a node with a mesh draws.
std::span<const ImportedPrimitive> primitives_at(const DrawnScene& scene, std::size_t node);

/// Adds a copy of `instance` for every primitive at the placed node, and at each of its instances, with its node,
/// material and winding filled in. A skinned node is drawn once, where its joints put it.
Result<> add_node_primitives(InstanceList& list, const DrawnScene& scene, const Placement& placement,
                             PrimitiveInstance instance);

/// The merged instances with the materials that they use and the inspection, ready for the finishing step. Fails when
/// the document has meshes but no triangle to draw.
template <class Vertex>
Result<RuntimeModel> assemble_gltf_model(const DrawnScene& scene, const InstanceList& list, ImportSummary summary,
                                         const LoadOptions& options);

}  // namespace kestrune::gltf
