/*
 * Reads the geometry that a glTF document's placed nodes draw and turns it into a runtime model.
 * read_drawn_scene lists the primitives once per mesh or reshaped node, reads them in parallel and
 * files the results under that mesh or node. add_node_primitives then enters them in an instance
 * list under a matrix that its caller chooses, and assemble_gltf_model merges the list into
 * buffers and adds hierarchy and materials. The list is given pointers into the scene, and the
 * scene refers to the source, so both must stay alive until the model is assembled.
 */
#include "loaders/gltf/drawn_scene.hpp"

#include <atomic>

#include "base/parallel.hpp"
#include "loaders/gltf/draco.hpp"
#include "loaders/gltf/material.hpp"
#include "loaders/materials.hpp"
#include "loaders/static_mesh.hpp"
#include "loaders/static_scene.hpp"
#include "model-import/gltf/morph.hpp"
#include "model-import/gltf/primitive.hpp"
#include "model-import/gltf/scene.hpp"

namespace kestrune::gltf {
namespace {

const Vec3 missing_color{1.0f};

/// One primitive of a mesh that is drawn, in the shape of its mesh's weights or, where `reshaped_at` names a node, of
/// that node's.
struct PrimitiveJob {
    // `primitive` and `weights` own nothing, so what they refer to has to outlive the jobs.
    // `result` stays empty until the job has run, and also where nothing could be read.
    std::size_t mesh;
    Link reshaped_at;
    const Primitive* primitive;
    std::span<const float> weights;
    std::optional<ImportedPrimitive> result;
};

std::vector<PrimitiveJob> primitive_jobs(const Document& document, std::span<const Placement> placements) {
    std::vector<PrimitiveJob> jobs;
    std::vector<bool> listed(document.meshes.size());
    std::vector<bool> node_listed(document.nodes.size());
    for (const auto& placement : placements) {
        const auto& node = document.nodes[placement.node];
        if (!node.mesh) continue;
        const auto& mesh = document.meshes[*node.mesh];
        // Two nodes that draw mesh 3 in its own shape share one set of jobs, made at the first of
        // them; a third node with other weights gets a second set under its own index.
        const bool reshaped = reshapes_mesh(document, node);
        // `auto` is the proxy of std::vector<bool> here, so the assignment below marks the entry
        // in the vector. A plain `bool` would be a copy, and a mesh that ten nodes draw would be
        // read ten times.
        auto is_listed = reshaped ? node_listed[placement.node] : listed[*node.mesh];
        if (is_listed) continue;
        is_listed = true;
        const auto reshaped_at = reshaped ? Link(placement.node) : std::nullopt;
        for (const auto& primitive : mesh.primitives) {
            jobs.push_back({*node.mesh, reshaped_at, &primitive, morph_weights(node, mesh)});
        }
    }
    return jobs;
}

std::optional<ImportedPrimitive> read_geometry(const GltfSource& source, const Primitive& primitive,
                                               std::span<const float> weights, DracoStreams& streams) {
    auto geometry = decode_draco_primitive(source, primitive, streams);
    // The morph targets of a compressed primitive are plain accessors beside its stream.
    if (geometry) apply_morph_weights(source, primitive, weights, *geometry);
    // The plain reader takes the weights itself, so the morph step above is for decoded geometry
    // alone.
    if (!geometry) geometry = read_gltf_primitive(source, primitive, weights);
    if (!geometry || geometry->positions.empty()) return std::nullopt;
    // Judged before points get their material, because that step replaces their colours with a
    // list that has one for each position.
    geometry->uses_vertex_colors = geometry->colors.size() == geometry->positions.size();
    if (geometry->is_points) give_points_their_material(source, *geometry);
    return geometry;
}

}  // namespace

bool reshapes_mesh(const Document& document, const Node& node) {
    // Weights that merely repeat the mesh's do not count: {0.5, 0} on both leaves the mesh shared,
    // while {1, 0} on the node gives it a reading of its own.
    return node.mesh && node.weights && *node.weights != document.meshes[*node.mesh].weights;
}

// The node must have a mesh, as the fallback dereferences it unchecked. The span looks into the
// scene and lasts only as long as its lists do.
std::span<const ImportedPrimitive> primitives_at(const DrawnScene& scene, std::size_t node) {
    const auto reshaped = scene.reshaped.find(node);
    if (reshaped != scene.reshaped.end()) return reshaped->second;
    return scene.meshes[*scene.source.document.nodes[node].mesh];
}

Result<DrawnScene> read_drawn_scene(const GltfSource& source, const LoadOptions& options) {
    auto placements = TRY(place_nodes(source.document));
    auto instances = TRY(read_node_instances(source));
    auto jobs = primitive_jobs(source.document, placements);

    // Any number of primitives may name the same data, and compressed ones show their size only once decoded.
    std::atomic<std::uint64_t> vertex_bytes = 0;
    std::atomic<std::uint64_t> index_bytes = 0;
    DracoStreams draco_streams;
    // Each task writes only its own job's result, so the byte totals need to be atomic but the
    // list needs no lock.
    parallel_tasks(jobs.size(), [&](std::size_t i) {
        // Once a total is over the limit, the remaining jobs are skipped and the checks after the
        // loop deal with the excess. Tasks already under way still finish, so a total may end well
        // above the limit.
        if (vertex_bytes > options.max_buffer_size || index_bytes > options.max_buffer_size) return;
        const auto& result = jobs[i].result = read_geometry(source, *jobs[i].primitive, jobs[i].weights, draco_streams);
        if (result) vertex_bytes += result->positions.size() * sizeof(StaticVertex);
        if (result && result->indices) index_bytes += result->indices->size() * sizeof(std::uint32_t);
    });
    TRY(check_buffer_size("Model vertex buffer", vertex_bytes, options));
    TRY(check_buffer_size("Model index buffer", index_bytes, options));

    DrawnScene scene{source, std::move(placements), std::move(instances)};
    scene.meshes.resize(source.document.meshes.size());
    // Filing in job order, not in the order of completion, keeps a mesh's primitives in document
    // order on every run. An unread one leaves no gap, so a position in the list need not be the
    // primitive's index in the document.
    for (auto& job : jobs) {
        if (!job.result) continue;
        auto& primitives = job.reshaped_at ? scene.reshaped[*job.reshaped_at] : scene.meshes[job.mesh];
        primitives.push_back(*std::move(job.result));
    }
    return scene;
}

Result<> add_node_primitives(InstanceList& list, const DrawnScene& scene, const Placement& placement,
                             PrimitiveInstance instance) {
    const auto& node = scene.source.document.nodes[placement.node];
    if (!node.mesh) return {};
    instance.node = placement.node;
    const auto add_copy = [&](const Mat4& copy) -> Result<> {
        auto placed = instance;
        // The copy's matrix comes last in the product, so it acts on the vertices first, within
        // the node's own space.
        placed.vertex_matrix = mat4_mul(instance.vertex_matrix, copy);
        // Winding follows the full world transform, since `vertex_matrix` may lead only to a
        // joint's bind space. A node scaled by -1 on x is mirrored; a copy that is also scaled by
        // -1 on one axis cancels that.
        placed.mirrored = is_mirroring(mat4_mul(placement.world, copy));
        for (const auto& primitive : primitives_at(scene, placement.node)) {
            placed.primitive = &primitive;
            placed.material = primitive.material;
            TRY(list.add(placed));
        }
        return {};
    };
    const auto& copies = scene.instances[placement.node];
    if (copies.empty() || node.skin) return add_copy(identity_matrix);
    for (const auto& copy : copies) TRY(add_copy(copy));
    return {};
}

template <class Vertex>
Result<RuntimeModel> assemble_gltf_model(const DrawnScene& scene, const InstanceList& list, ImportSummary summary,
                                         const LoadOptions& options) {
    const auto& document = scene.source.document;
    auto mesh = TRY(merge_primitives<Vertex>(list, missing_color, options));
    if (mesh.parts.empty() && !document.meshes.empty()) return fail("{}", no_triangles_message);

    const ImportedScene tree{.nodes = display_nodes(document), .root_nodes = document.roots};
    // The hierarchy and the materials both read the mesh's parts, so they have to be made before
    // the mesh is moved into the model.
    auto hierarchy = TRY(build_runtime_hierarchy(tree, draw_units_by_node(mesh.parts)));
    auto [materials, infos] = load_gltf_materials(scene.source, texture_images(scene.source), mesh.parts);
    auto model = assemble_model(std::move(mesh), std::move(materials));
    model.inspection = build_model_inspection(std::move(summary), std::move(infos), std::move(hierarchy));
    return model;
}

// The template's body is in this source file, so each vertex type that other files use needs an
// instantiation here, or linking fails.
template Result<RuntimeModel> assemble_gltf_model<StaticVertex>(const DrawnScene&, const InstanceList&, ImportSummary,
                                                                const LoadOptions&);
template Result<RuntimeModel> assemble_gltf_model<SkinnedVertex>(const DrawnScene&, const InstanceList&, ImportSummary,
                                                                 const LoadOptions&);

}  // namespace kestrune::gltf
