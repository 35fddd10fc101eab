/*
 * Reads the mesh geometries under "Objects" into meshes that already contain the geometric
 * transforms of the Models drawing them. A first pass lists one job for each distinct transform of
 * a geometry, the jobs are then read in chunks, and the results are sorted into `geometries` and
 * `placed_copies`. Material slots are cleared at the end, once both lists are complete. Other code
 * finds a mesh through `mesh_at`, whose numbering counts the copies on after the geometries.
 */
#include "model-import/fbx/meshes.hpp"

#include <algorithm>
#include <unordered_set>

#include "model-import/chunks.hpp"

namespace kestrune::fbx {
namespace {

/// A geometric transform and the Models that place a geometry with it.
struct Placement {
    Mat4 matrix;
    // Empty for the identity placement of a geometry that no Model draws.
    std::vector<ObjectId> models;
};

/// Each geometric transform once, that of the first Model first; the identity when no Model draws the geometry.
std::vector<Placement> placements_of(ObjectId geometry, const FbxDocumentIndex& index) {
    std::vector<Placement> placements;
    for (const auto* model : index.parents_of(geometry, {"Model"})) {
        // `at` throws for an unknown id, so each Model that the index returns as a parent has to
        // be in `model_index`.
        const auto matrix = compose_fbx_geometric_transform(index.models[index.model_index.at(model->id)].transform);
        // Matrices are compared exactly. If Models A, B and C draw a geometry and A and C share a
        // transform, this gives {A, C} and {B}: one mesh and one copy.
        const auto same = std::ranges::find(placements, matrix, &Placement::matrix);
        if (same == placements.end()) {
            placements.push_back({matrix, {model->id}});
        } else {
            same->models.push_back(model->id);
        }
    }
    if (placements.empty()) placements.push_back({identity_matrix, {}});
    return placements;
}

void note_layers(const FbxNode& geometry, FbxMeshes& meshes) {
    const auto count = [&](std::string_view layer) -> std::size_t {
        return std::ranges::count(geometry.children, layer, &FbxNode::name);
    };
    // One geometry without a normal layer turns this off for the whole file, while one with
    // tangents is enough to turn the next on.
    meshes.all_have_normals &= count("LayerElementNormal") > 0;
    meshes.some_have_tangents |= count("LayerElementTangent") > 0;
    meshes.uv_set_count = std::max(meshes.uv_set_count, count("LayerElementUV"));
}

// One drawing Model with a material is enough for a geometry to keep its slots, in its copies too,
// even those placed by Models without any.
void clear_unusable_material_slots(FbxMeshes& meshes, const FbxDocumentIndex& index) {
    std::unordered_set<ObjectId> with_materials;
    for (const auto& model : index.models) {
        if (index.children_of(model.object->id, {"Material"}).empty()) continue;
        for (const auto* geometry : index.children_of(model.object->id, {"Geometry"}))
            with_materials.insert(geometry->id);
    }
    for (const auto& [id, mesh] : meshes.geometry_mesh_index) {
        if (with_materials.contains(id)) continue;
        for (auto* geometry : meshes.copies_of(id)) {
            for (auto& primitive : geometry->mesh.primitives) primitive.material.reset();
        }
    }
}

}  // namespace

std::optional<std::size_t> FbxMeshes::mesh_at(ObjectId model, ObjectId geometry) const {
    // Copies are looked up first, because their geometry normally has an entry in
    // `geometry_mesh_index` too, which leads to the first placement. With 5 geometries, copy 2 is
    // mesh 7.
    if (const auto copy = copy_index.find({model, geometry}); copy != copy_index.end()) {
        return geometries.size() + copy->second;
    }
    const auto mesh = geometry_mesh_index.find(geometry);
    return mesh == geometry_mesh_index.end() ? std::nullopt : std::optional(mesh->second);
}

// The pointers lead into `geometries` and `placed_copies` and hold until either vector grows.
std::vector<FbxGeometry*> FbxMeshes::copies_of(ObjectId geometry) {
    std::vector<FbxGeometry*> copies;
    if (const auto mesh = geometry_mesh_index.find(geometry); mesh != geometry_mesh_index.end()) {
        copies.push_back(&geometries[mesh->second]);
    }
    for (auto& copy : placed_copies) {
        if (copy.id == geometry) copies.push_back(&copy.geometry);
    }
    return copies;
}

Result<FbxMeshes> read_fbx_meshes(FbxNode& objects, const FbxDocumentIndex& index, ExpansionBudget& budget,
                                  bool corners_apart) {
    struct Job {
        ObjectId id;
        MeshSource source;
        /// For a copy, the Models that place it.
        std::optional<std::vector<ObjectId>> copy_for;
        GeometryUse use;
    };

    FbxMeshes meshes;
    std::vector<Job> jobs;
    for (std::size_t position = 0; position < objects.children.size(); ++position) {
        const auto& record = objects.children[position];
        if (record.name != "Geometry" || property_as_str(record, 2) != "Mesh") continue;
        const auto id = property_as_int(record, 0);
        if (!id) return fail("FBX geometry missing int64 id");
        note_layers(record, meshes);
        auto placements = placements_of(*id, index);
        // A geometry that several transforms place is read once for each of them.
        const GeometryUse use{.arrays_read_later = placements.size() > 1,
                              .is_skinned = !index.children_of(*id, {"Deformer", "Skin"}).empty(),
                              .corners_apart = corners_apart};
        // The Models of the first placement are not recorded: `mesh_at` finds no copy for them and
        // falls back to the geometry's own mesh.
        jobs.push_back({*id, {position, placements.front().matrix}, std::nullopt, use});
        for (auto& placement : std::span(placements).subspan(1)) {
            jobs.push_back({*id, {position, placement.matrix}, std::move(placement.models), use});
        }
    }

    // Results are matched to jobs by position, so `geometries[i]` belongs to `jobs[i]`.
    auto geometries = TRY(read_chunks<std::optional<FbxGeometry>>(jobs.size(), [&](std::size_t i) {
        const auto& [position, matrix] = jobs[i].source;
        return read_fbx_geometry(objects.children[position], matrix, budget, jobs[i].use);
    }));
    // Arrays are freed only after all jobs have finished, since several jobs can read the same
    // record. Releasing such a record more than once changes nothing further.
    for (const auto& job : jobs) release_arrays(objects.children[job.source.position]);
    for (std::size_t i = 0; i < jobs.size(); ++i) {
        // A geometry that yields nothing takes no number, so positions come from the sizes of the
        // result lists and not from `i`.
        if (!geometries[i]) continue;
        if (const auto& models = jobs[i].copy_for) {
            // Taken before the push, the size is the copy's position, and all Models of this
            // placement share it.
            for (const auto model : *models) meshes.copy_index[{model, jobs[i].id}] = meshes.placed_copies.size();
            meshes.placed_copies.push_back({jobs[i].id, *std::move(geometries[i])});
            continue;
        }
        meshes.geometry_mesh_index[jobs[i].id] = meshes.geometries.size();
        meshes.geometries.push_back(*std::move(geometries[i]));
        meshes.sources.push_back(jobs[i].source);
    }
    clear_unusable_material_slots(meshes, index);
    return meshes;
}

}  // namespace kestrune::fbx
