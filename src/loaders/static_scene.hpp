#pragma once

#include <functional>
#include <unordered_map>

#include "loaders/materials.hpp"
#include "loaders/triangle_mesh.hpp"
#include "model-import/imported_model.hpp"

namespace kestrune {

/// Makes the materials for the parts that a triangle mesh draws. It is called before the mesh is made, with a part for
/// each instance of triangles; the materials of those that turn out to have none are dropped after.
using MaterialUpload = std::function<SceneMaterials(std::span<const MeshPart>)>;

/// A scene that no joint moves, as a point cloud, as the plain vertices of an STL file or as one triangle mesh. Its
/// materials are made by `upload`, else from the scene.
Result<RuntimeModel> install_imported_scene(const ImportedScene& scene, ImportSummary summary, ImportFormat format,
                                            const LoadOptions& options, const MaterialUpload& upload = {});
/// The same for a scene that is not needed after, whose primitives are emptied as soon as the mesh is made of them:
/// the lists of every corner then need not stand beside the vertices. Its decoded images go once the materials are
/// made.
Result<RuntimeModel> install_imported_scene(ImportedScene&& scene, ImportSummary summary, ImportFormat format,
                                            const LoadOptions& options, const MaterialUpload& upload = {});

/// The draw units that stand at each node.
using NodeDrawUnits = std::unordered_map<std::size_t, std::vector<std::size_t>>;

/// Part i becomes draw unit i.
NodeDrawUnits draw_units_by_node(std::span<const MeshPart> parts);

/// The scene's node tree for the model info panel, naming draw units.
Result<std::vector<HierarchyNode>> build_runtime_hierarchy(const ImportedScene& scene, const NodeDrawUnits& draw_units);

}  // namespace kestrune
