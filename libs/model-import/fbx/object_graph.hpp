#pragma once

#include "model-import/fbx/document_index.hpp"
#include "model-import/fbx/meshes.hpp"
#include "model-import/import_summary.hpp"

namespace kestrune::fbx {

/// Fills the scene's nodes and roots: a node to a Model, or in a file without Models a root node to a mesh.
void build_model_nodes(ImportedScene& scene, const FbxDocumentIndex& index, const FbxMeshes& meshes,
                       const IndexById& material_index_map);

/// The display tree of the Models, each with its meshes in ascending order and once only.
Result<std::vector<HierarchyNode>> build_fbx_node_tree(const ImportedScene& scene, const FbxDocumentIndex& index);

}  // namespace kestrune::fbx
