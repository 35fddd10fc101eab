#include "model-import/import_model.hpp"
#include "probe.hpp"

namespace kestrune::probe {
namespace {

/// The summary counts polygons whole, so a model that has any is counted from its meshes.
std::uint64_t count_triangles(const ImportedModel& model) {
    if (model.summary.faces == model.summary.tri_faces) return model.summary.tri_faces;
    std::uint64_t corners = 0;
    for (const auto& mesh : model.scene.meshes) {
        for (const auto& primitive : mesh.primitives) {
            corners += primitive.indices ? primitive.indices->size() : primitive.positions.size();
        }
    }
    return corners / 3;
}

}  // namespace

Result<Counts> import_stage(const Request& request) {
    const auto model = import_model(request.path);
    if (!model) return fail("{}", model.error().message);
    return Counts{model->summary.vertices, count_triangles(*model), model->summary.animation_count};
}

}  // namespace kestrune::probe
