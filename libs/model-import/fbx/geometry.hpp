#pragma once

#include "model-import/fbx/budget.hpp"
#include "model-import/fbx/node.hpp"
#include "model-import/imported_model.hpp"

namespace kestrune::fbx {

/// For each primitive of a mesh, the control point that each of its vertices came from.
using ControlPointMaps = std::vector<Bulk<std::uint32_t>>;

struct FbxGeometry {
    /// One primitive to a material slot in use, slots ascending. Where the file gives each polygon vertex a normal and
    /// the corners need not stay apart (`GeometryUse`), corners share a vertex as the static meshes' welding would join
    /// them; otherwise each triangle has three vertices of its own.
    ImportedMesh mesh;
    /// Only for a geometry that a skin binds.
    ControlPointMaps control_point_maps;
    std::size_t control_point_count = 0;
    std::size_t quad_count = 0;
    std::size_t ngon_count = 0;
};

/// What else reads a geometry than its triangles.
struct GeometryUse {
    /// Others read its arrays after it. If not, each is freed as soon as the triangles have taken what they need of
    /// it, before the next lists are made.
    bool arrays_read_later = false;
    /// A skin binds it, so its `control_point_maps` are needed.
    bool is_skinned = false;
    /// Each corner keeps a vertex of its own, as the file gives it, as for a skinned geometry.
    bool corners_apart = false;
};

/// The triangles of a Geometry object, moved by `geometric_matrix`. Nothing when it has none.
Result<std::optional<FbxGeometry>> read_fbx_geometry(FbxNode& geometry, const Mat4& geometric_matrix,
                                                     ExpansionBudget& budget, GeometryUse use);

/// The same with its polygons whole. Only for a Geometry that has given triangles.
PolygonMesh read_fbx_polygon_mesh(const FbxNode& geometry, const Mat4& geometric_matrix);

}  // namespace kestrune::fbx
