/*
 * Carries the materials of a document together with the map from a Material object's id to its
 * position.
 */
#pragma once

#include "model-import/fbx/document_index.hpp"
#include "model-import/imported_scene.hpp"

namespace kestrune::fbx {

struct FbxMaterials {
    /// In ascending order of id.
    std::vector<ImportedMaterial> materials;
    IndexById material_index_map;
};

FbxMaterials build_fbx_materials(const FbxDocumentIndex& index, const IndexById& texture_index_map);

}  // namespace kestrune::fbx
