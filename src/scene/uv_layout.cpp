/*
 * Copies a model's triangles into texture space by visiting whichever vertex type it holds.
 */
#include "scene/uv_layout.hpp"

#include "base/parallel.hpp"

namespace kestrune {

UvLayout build_uv_layout(const RuntimeModel& model) {
    const auto layout_of = [&]<class Vertex>(const Bulk<Vertex>& vertices) {
        UvLayout layout;
        // Types without `uv` leave the layout empty, indices included.
        if constexpr (requires { &Vertex::uv; }) {
            layout = {Bulk<Vec2>(vertices.size()), model.indices};
            parallel_for(vertices.size(), [&](std::size_t i) {
                // 0.25 from the top becomes 0.75 from the bottom.
                layout.uvs[i] = {vertices[i].uv.x, 1 - vertices[i].uv.y};
            });
        }
        return layout;
    };
    return std::visit(layout_of, model.vertices);
}

}  // namespace kestrune
