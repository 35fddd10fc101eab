#pragma once

#include "model-import/imported_scene.hpp"
#include "model-import/obj/document.hpp"
#include "model-import/polygon_mesh.hpp"

namespace kestrune::obj {

/// Calls `visit(first_corner, arity)` for every face of three or more corners.
template <class Visit>
void for_each_polygon(const Object& object, Visit&& visit) {
    for (std::size_t face = 0, first = 0; first < object.indices.size(); ++face) {
        const std::uint32_t arity = object.face_arities.empty() ? 3 : object.face_arities[face];
        if (arity >= 3) visit(first, arity);
        first += arity;
    }
}

/// The object's polygons cut into triangles, with a vertex to every corner. An object without normals gets smooth
/// ones. It has no vertices when there are only points and lines.
ImportedPrimitive build_primitive(const Object& object);

/// All objects welded into one.
PolygonMesh polygon_mesh_of(const Document& document);

}  // namespace kestrune::obj
