#include "model-import/fbx/meshes.hpp"

#include <algorithm>
#include <unordered_set>

#include "model-import/chunks.hpp"

namespace kestrune::fbx {
namespace {

Mat4 geometric_matrix_of(ObjectId geometry, const FbxDocumentIndex& index) {
    const auto models = indices_of(index.parents_of(geometry, {"Model"}), index.model_index);
    return models.empty() ? identity_matrix : compose_fbx_geometric_transform(index.models[models.front()].transform);
}

void note_layers(const FbxNode& geometry, FbxMeshes& meshes) {
    const auto count = [&](std::string_view layer) -> std::size_t {
        return std::ranges::count(geometry.children, layer, &FbxNode::name);
    };
    meshes.all_have_normals &= count("LayerElementNormal") > 0;
    meshes.some_have_tangents |= count("LayerElementTangent") > 0;
    meshes.uv_set_count = std::max(meshes.uv_set_count, count("LayerElementUV"));
}

void clear_unusable_material_slots(FbxMeshes& meshes, const FbxDocumentIndex& index) {
    std::unordered_set<ObjectId> with_materials;
    for (const auto& model : index.models) {
        if (index.children_of(model.object->id, {"Material"}).empty()) continue;
        for (const auto* geometry : index.children_of(model.object->id, {"Geometry"}))
            with_materials.insert(geometry->id);
    }
    for (const auto& [id, mesh] : meshes.geometry_mesh_index) {
        if (with_materials.contains(id)) continue;
        for (auto& primitive : meshes.geometries[mesh].mesh.primitives) primitive.material.reset();
    }
}

}  // namespace

Result<FbxMeshes> read_fbx_meshes(const FbxNode& objects, const FbxDocumentIndex& index, ExpansionBudget& budget) {
    struct Job {
        ObjectId id;
        MeshSource source;
    };

    FbxMeshes meshes;
    std::vector<Job> jobs;
    for (std::size_t position = 0; position < objects.children.size(); ++position) {
        const auto& record = objects.children[position];
        if (record.name != "Geometry" || property_as_str(record, 2) != "Mesh") continue;
        const auto id = property_as_int(record, 0);
        if (!id) return fail("FBX geometry missing int64 id");
        note_layers(record, meshes);
        jobs.push_back({*id, {position, geometric_matrix_of(*id, index)}});
    }

    auto geometries = TRY(read_chunks<std::optional<FbxGeometry>>(jobs.size(), [&](std::size_t i) {
        const auto& [position, matrix] = jobs[i].source;
        return read_fbx_geometry(objects.children[position], matrix, budget);
    }));
    for (std::size_t i = 0; i < jobs.size(); ++i) {
        if (!geometries[i]) continue;
        meshes.geometry_mesh_index[jobs[i].id] = meshes.geometries.size();
        meshes.geometries.push_back(*std::move(geometries[i]));
        meshes.sources.push_back(jobs[i].source);
    }
    clear_unusable_material_slots(meshes, index);
    return meshes;
}

}  // namespace kestrune::fbx
