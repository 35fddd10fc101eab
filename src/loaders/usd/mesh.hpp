#pragma once

#include <map>
#include <optional>

#include "loaders/load_options.hpp"
#include "loaders/usd/materials.hpp"
#include "scene/vertex.hpp"

namespace kestrune {

struct UsdMeshEntry {
    Mat4 world_transform;
    std::string path;
    /// Valid text, for the log.
    std::string name;
    /// The skeleton that it is bound to; empty for none.
    std::string skeleton_path;
};

/// One mesh as triangles. Corners share a vertex where they take the same point, normal and texture coordinates;
/// on the skinned road every corner is a vertex of its own.
struct UsdMeshData {
    /// A mesh gives no colours and one set of texture coordinates, which is all that these hold.
    Bulk<PlainVertex> vertices;
    /// The point that each vertex came from.
    Bulk<std::uint32_t> point_indices;
    std::map<std::size_t, Bulk<std::uint32_t>> indices_by_material;
    std::uint32_t uv_set_count = 0;
    /// Made from faces other than quads.
    std::uint32_t triangle_count = 0;
    std::uint32_t quad_count = 0;
    std::uint32_t point_count = 0;
    /// Of the faces that are drawn, before any corners share a vertex.
    std::uint64_t corner_count = 0;
};

/// What the meshes of one attempt at a model share.
struct UsdPass {
    usd_stage_handle stage;
    const LoadOptions& options;
    /// Of the vertices that the model will have.
    std::size_t vertex_size;
    /// Whether corners that take the same values share a vertex.
    bool shares_vertices = false;

    UsdMaterials materials;
    std::uint64_t corners_read = 0;
    std::uint64_t values_read = 0;
};

/// Null, with a warning, when it can't be opened.
UsdMesh open_usd_mesh(usd_stage_handle stage, const UsdMeshEntry& entry);

/// The mesh moved by `transform`, its triangles counter-clockwise from outside. Nothing, with a warning, for a mesh
/// that is incomplete or unsound. Fails only when the model grows too large.
Result<std::optional<UsdMeshData>> load_usd_mesh(UsdPass& pass, usd_mesh_handle mesh, std::string_view name,
                                                 const Mat4& transform);

}  // namespace kestrune
