#pragma once

#include <vector>

#include "loaders/triangle_mesh.hpp"
#include "model-import/gltf/placement.hpp"
#include "model-import/gltf/source.hpp"

// What the static and the skinned adapter have in common.

namespace kestrune::gltf {

/// The nodes that a document's scene visits, with the geometry that they draw.
struct DrawnScene {
    const GltfSource& source;
    std::vector<Placement> placements;
    /// For each mesh of the document, the primitives that could be read or decoded; none for a mesh that is not drawn.
    std::vector<std::vector<ImportedPrimitive>> meshes;
};

Result<DrawnScene> read_drawn_scene(const GltfSource& source, const LoadOptions& options);

/// Adds a copy of `instance` for every primitive at the placed node, with its node, material and winding filled in.
Result<> add_node_primitives(InstanceList& list, const DrawnScene& scene, const Placement& placement,
                             PrimitiveInstance instance);

/// The merged instances with the materials that they use and the inspection, ready for the finishing step. Fails when
/// the document has meshes but no triangle to draw.
template <class Vertex>
Result<RuntimeModel> assemble_gltf_model(const DrawnScene& scene, const InstanceList& list, ImportSummary summary,
                                         const LoadOptions& options);

}  // namespace kestrune::gltf
