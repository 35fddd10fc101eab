#pragma once

#include "base/bulk.hpp"
#include "model-import/obj/mtl.hpp"

namespace kestrune::obj {

/// What stands between two `o` or `g` statements, or changes of material. It has its own lists, numbered by first use.
struct Object {
    std::string name;
    Bulk<Vec3> positions;
    /// One to a position, or none when the file has no colours.
    Bulk<Vec3> vertex_color;
    Bulk<Vec3> normals;
    Bulk<Vec2> texcoords;
    /// The position of every corner.
    Bulk<std::uint32_t> indices;
    /// Empty when every face is a triangle. A point has one corner, and a segment of a line two.
    Bulk<std::uint32_t> face_arities;
    /// One to a corner, or empty along with their list. A corner without one has 0, and a corner whose own is not
    /// defined in the file has an index outside the list.
    Bulk<std::uint32_t> texcoord_indices;
    Bulk<std::uint32_t> normal_indices;
    std::optional<std::size_t> material_id;
};

/// An OBJ file with its material libraries, neither triangulated nor merged.
struct Document {
    std::vector<Object> objects;
    /// The failure of a library, when none of them gave a material.
    Result<std::vector<Material>> materials;
};

Result<Document> read_document(const std::string& path);

}  // namespace kestrune::obj
