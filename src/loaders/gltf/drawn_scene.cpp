#include "loaders/gltf/drawn_scene.hpp"

#include <atomic>

#include "base/parallel.hpp"
#include "loaders/gltf/draco.hpp"
#include "loaders/gltf/material.hpp"
#include "loaders/materials.hpp"
#include "loaders/static_mesh.hpp"
#include "loaders/static_scene.hpp"
#include "model-import/gltf/primitive.hpp"
#include "model-import/gltf/scene.hpp"

namespace kestrune::gltf {
namespace {

const Vec3 missing_color{1.0f};

/// One primitive of a mesh that is drawn.
struct PrimitiveJob {
    std::size_t mesh;
    const Primitive* primitive;
    std::optional<ImportedPrimitive> result;
};

std::vector<PrimitiveJob> primitive_jobs(const Document& document, std::span<const Placement> placements) {
    std::vector<PrimitiveJob> jobs;
    std::vector<bool> listed(document.meshes.size());
    for (const auto& placement : placements) {
        const auto mesh = document.nodes[placement.node].mesh;
        if (!mesh || listed[*mesh]) continue;
        listed[*mesh] = true;
        for (const auto& primitive : document.meshes[*mesh].primitives) jobs.push_back({*mesh, &primitive});
    }
    return jobs;
}

std::optional<ImportedPrimitive> read_geometry(const GltfSource& source, const Primitive& primitive,
                                               DracoBudget& budget) {
    auto geometry = decode_draco_primitive(source, primitive, budget);
    if (!geometry) geometry = read_gltf_primitive(source, primitive);
    if (!geometry || geometry->positions.empty()) return std::nullopt;
    geometry->uses_vertex_colors = geometry->colors.size() == geometry->positions.size();
    return geometry;
}

}  // namespace

Result<DrawnScene> read_drawn_scene(const GltfSource& source, const LoadOptions& options) {
    auto placements = TRY(place_nodes(source.document));
    auto jobs = primitive_jobs(source.document, placements);

    // Any number of primitives may name the same data, and compressed ones show their size only once decoded.
    std::atomic<std::uint64_t> vertex_bytes = 0;
    std::atomic<std::uint64_t> index_bytes = 0;
    DracoBudget draco_budget;
    parallel_tasks(jobs.size(), [&](std::size_t i) {
        if (vertex_bytes > options.max_buffer_size || index_bytes > options.max_buffer_size) return;
        const auto& result = jobs[i].result = read_geometry(source, *jobs[i].primitive, draco_budget);
        if (result) vertex_bytes += result->positions.size() * sizeof(StaticVertex);
        if (result && result->indices) index_bytes += result->indices->size() * sizeof(std::uint32_t);
    });
    TRY(check_buffer_size("Model vertex buffer", vertex_bytes, options));
    TRY(check_buffer_size("Model index buffer", index_bytes, options));

    DrawnScene scene{source, std::move(placements)};
    scene.meshes.resize(source.document.meshes.size());
    for (auto& job : jobs) {
        if (job.result) scene.meshes[job.mesh].push_back(*std::move(job.result));
    }
    return scene;
}

Result<> add_node_primitives(InstanceList& list, const DrawnScene& scene, const Placement& placement,
                             PrimitiveInstance instance) {
    const auto mesh = scene.source.document.nodes[placement.node].mesh;
    if (!mesh) return {};
    instance.node = placement.node;
    instance.mirrored = is_mirroring(placement.world);
    for (const auto& primitive : scene.meshes[*mesh]) {
        instance.primitive = &primitive;
        instance.material = primitive.material;
        TRY(list.add(instance));
    }
    return {};
}

template <class Vertex>
Result<RuntimeModel> assemble_gltf_model(const DrawnScene& scene, const InstanceList& list, ImportSummary summary,
                                         const LoadOptions& options) {
    const auto& document = scene.source.document;
    auto mesh = TRY(merge_primitives<Vertex>(list, missing_color, options));
    if (mesh.parts.empty() && !document.meshes.empty()) return fail("{}", no_triangles_message);

    const ImportedScene tree{.nodes = display_nodes(document), .root_nodes = document.roots};
    auto hierarchy = TRY(build_runtime_hierarchy(tree, draw_units_by_node(mesh.parts)));
    auto [materials, infos] = load_gltf_materials(scene.source, texture_images(scene.source), mesh.parts);
    auto model = assemble_model(std::move(mesh), std::move(materials));
    model.inspection = build_model_inspection(std::move(summary), std::move(infos), std::move(hierarchy));
    return model;
}

template Result<RuntimeModel> assemble_gltf_model<StaticVertex>(const DrawnScene&, const InstanceList&, ImportSummary,
                                                                const LoadOptions&);
template Result<RuntimeModel> assemble_gltf_model<SkinnedVertex>(const DrawnScene&, const InstanceList&, ImportSummary,
                                                                 const LoadOptions&);

}  // namespace kestrune::gltf
