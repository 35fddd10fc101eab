#pragma once

#include <map>

#include "model-import/fbx/document_index.hpp"
#include "model-import/fbx/geometry.hpp"

namespace kestrune::fbx {

/// Where a mesh came from.
struct MeshSource {
    /// Of its record among the children of "Objects".
    std::size_t position;
    Mat4 geometric_matrix;
};

/// A geometry as a Model places it whose geometric transform differs from that of the first Model that draws it.
struct PlacedGeometry {
    ObjectId id;
    FbxGeometry geometry;
};

/// What the mesh geometries of a file give, in the order of their records.
struct FbxMeshes {
    /// Only those with triangles, each placed by the first Model that draws it.
    std::vector<FbxGeometry> geometries;
    /// One to a geometry.
    std::vector<MeshSource> sources;
    IndexById geometry_mesh_index;
    /// The scene's meshes go on with these, after `geometries`.
    std::vector<PlacedGeometry> placed_copies;
    /// By Model and geometry, a position in `placed_copies`.
    std::map<std::pair<ObjectId, ObjectId>, std::size_t> copy_index;

    // These count geometries without triangles too.
    bool all_have_normals = true;
    bool some_have_tangents = false;
    /// The most UV layers on one geometry, readable or not.
    std::size_t uv_set_count = 0;

    /// The scene's mesh that the Model draws of the geometry.
    std::optional<std::size_t> mesh_at(ObjectId model, ObjectId geometry) const;
    /// Every copy of the geometry, as the scene's meshes.
    std::vector<FbxGeometry*> copies_of(ObjectId geometry);
};

/// Each geometry is moved by the geometric transform of each Model that draws it: the geometric transform belongs to
/// the Model and is not handed on to its children. One that no Model gives a material has no material slots.
/// The geometries' arrays are freed: nothing reads them after this. `corners_apart` keeps a vertex to every corner.
Result<FbxMeshes> read_fbx_meshes(FbxNode& objects, const FbxDocumentIndex& index, ExpansionBudget& budget,
                                  bool corners_apart = false);

}  // namespace kestrune::fbx
