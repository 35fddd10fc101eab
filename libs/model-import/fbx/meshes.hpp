#pragma once

#include "model-import/fbx/document_index.hpp"
#include "model-import/fbx/geometry.hpp"

namespace kestrune::fbx {

/// Where a mesh came from.
struct MeshSource {
    /// Of its record among the children of "Objects".
    std::size_t position;
    Mat4 geometric_matrix;
};

/// What the mesh geometries of a file give, in the order of their records.
struct FbxMeshes {
    /// Only those with triangles.
    std::vector<FbxGeometry> geometries;
    /// One to a geometry.
    std::vector<MeshSource> sources;
    IndexById geometry_mesh_index;

    // These count geometries without triangles too.
    bool all_have_normals = true;
    bool some_have_tangents = false;
    /// The most UV layers on one geometry, readable or not.
    std::size_t uv_set_count = 0;
};

/// Each geometry is moved by the geometric transform of the first Model that draws it. One that no Model gives a
/// material has no material slots.
Result<FbxMeshes> read_fbx_meshes(const FbxNode& objects, const FbxDocumentIndex& index, ExpansionBudget& budget);

}  // namespace kestrune::fbx
