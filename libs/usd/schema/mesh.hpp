#pragma once

#include "usd/stage.hpp"

// What a mesh holds at the default time.

namespace kestrune::usd {

inline bool is_mesh(const Prim& prim) { return prim.type_name == "Mesh"; }

/// Values that vary over a surface.
struct Primvar {
    /// With their indices, if they have any, resolved. Null when they are absent or of another type, or when an index
    /// is out of range.
    ValuePtr values;
    /// "constant", "uniform" (by face), "vertex" or "varying" (by point), or "faceVarying" (by corner), if authored.
    std::optional<std::string_view> interpolation;
    /// Values that belong together, at least 1.
    std::size_t element_size = 1;
};

/// `name` is that of the attribute, "primvars:" included; `type` is an array of ints or floats.
Primvar read_primvar(const Prim& prim, std::string_view name, ValueType type);

/// Null when absent or of another type.
ValuePtr mesh_points(const Prim& mesh);
ValuePtr mesh_face_vertex_counts(const Prim& mesh);
ValuePtr mesh_face_vertex_indices(const Prim& mesh);

/// The primvar "normals", or else the plain attribute of that name.
Primvar mesh_normals(const Prim& mesh);
/// The first of the primvars "st", "uv" and "UVMap" that can be read.
Primvar mesh_uvs(const Prim& mesh);
/// The primvar of that name as texture coordinates, or else `mesh_uvs`.
Primvar mesh_uvs(const Prim& mesh, std::string_view name);
/// The primvars that are texture coordinates by their type, or pairs of floats with a name such as those have.
std::size_t mesh_uv_set_count(const Prim& mesh);

/// Whether the corners of a face run clockwise when seen from its front.
bool is_left_handed(const Prim& mesh);

struct GeomSubset {
    const Prim* prim;
    /// "face", "point" or "edge".
    std::string_view element_type;
    /// May be null.
    ValuePtr indices;
};

/// Of every family.
std::vector<GeomSubset> mesh_subsets(Stage& stage, const Prim& mesh);

}  // namespace kestrune::usd
