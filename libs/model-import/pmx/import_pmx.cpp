/*
 * Builds a scene and a summary from a parsed PMX model and the VMD motions beside it. The parsed
 * model is checked first, since the mesh is cut into primitives by the materials' index counts
 * without further tests. Bones keep their order throughout: bone i is joint i of the skin and node
 * i + 1 of the scene. The summary reads the finished nodes, so it is made before the scene is
 * moved into the result, which also shares ownership of the parsed model.
 */
#include "model-import/pmx/import_pmx.hpp"

#include <algorithm>
#include <map>
#include <numeric>
#include <unordered_set>

#include "base/file.hpp"
#include "base/parallel.hpp"
#include "base/path.hpp"
#include "model-import/hierarchy.hpp"
#include "model-import/texture_file.hpp"

namespace kestrune {
namespace {

/// Node 0 is the model itself.
constexpr std::size_t first_bone_node = 1;

// For a count of 5, 4 passes while 5 and -1 do not.
bool is_below(std::int32_t index, std::size_t count) { return index >= 0 && static_cast<std::size_t>(index) < count; }

// Collects one value from each vertex, in the file's order, so that the face indices fit every
// list. `field` is called from several threads at once and must change nothing shared.
template <class Field>
auto vertex_list(const PmxModel& pmx, Field&& field) {
    Bulk<decltype(field(PmxVertex()))> list(pmx.vertices.size());
    parallel_for(list.size(), [&](std::size_t i) { list[i] = field(pmx.vertices[i]); });
    return list;
}

/// What all primitives share.
ImportedPrimitive read_vertices(const PmxModel& pmx) {
    ImportedPrimitive vertices{.positions = vertex_list(pmx, [](const PmxVertex& v) { return v.position; }),
                               .normals = vertex_list(pmx, [](const PmxVertex& v) { return v.normal; })};
    vertices.uv_sets.emplace_back(vertex_list(pmx, [](const PmxVertex& v) { return v.uv; }));
    if (is_skinned(pmx)) {
        const auto bones = pmx.bones.size();
        // The number of the one skin that `add_nodes` adds. Left unset, it also tells `add_nodes`
        // to make none.
        vertices.skin = 0;
        vertices.joints = vertex_list(pmx, [&](const PmxVertex& v) { return joint_weights(v.weight, bones).joints; });
        vertices.weights = vertex_list(pmx, [&](const PmxVertex& v) { return joint_weights(v.weight, bones).weights; });
    }
    return vertices;
}

// Swaps the last two corners of each triangle: 0 1 2 becomes 0 2 1. Indices left over after the
// last whole triangle are dropped, so the loop never reaches past the end.
Bulk<std::uint32_t> counter_clockwise_triangles(std::span<const std::uint32_t> clockwise) {
    Bulk<std::uint32_t> indices(clockwise.begin(), clockwise.end() - clockwise.size() % 3);
    for (std::size_t i = 0; i < indices.size(); i += 3) std::swap(indices[i + 1], indices[i + 2]);
    return indices;
}

// Gives each material a primitive with all of the model's vertices, so its indices need no
// renumbering. `faces` is what the materials before have left over: with counts 6 and 3, the
// second takes indices 6 to 8. Needs `check_material_ranges` to have passed, or `first` could run
// past the end.
ImportedMesh build_mesh(const PmxModel& pmx, const ImportedPrimitive& vertices) {
    ImportedMesh mesh{pmx.name};
    for (std::span<const std::uint32_t> faces = pmx.indices; const auto& material : pmx.materials) {
        auto& primitive = mesh.primitives.emplace_back(vertices);
        // A material without faces gets a primitive too, which keeps both numbers equal.
        primitive.material = mesh.primitives.size() - 1;
        primitive.indices = counter_clockwise_triangles(faces.first(material.index_count));
        faces = faces.subspan(material.index_count);
    }
    return mesh;
}

// Loads each texture that a material uses once, however many materials or entries name the same
// path. Slots are numbered by first use, so they differ from the file's texture indices: if the
// first material uses entry 3, that becomes slot 0.
void add_materials(const PmxModel& pmx, std::string_view folder, ImportedScene& scene) {
    std::map<std::string_view, std::size_t> slots;
    for (const auto& source : pmx.materials) {
        auto& material = scene.materials.emplace_back(ImportedMaterial{.name = source.name});
        if (!is_below(source.texture_index, pmx.textures.size())) continue;
        const auto& key = pmx.textures[source.texture_index];
        const auto [slot, is_new] = slots.try_emplace(key, scene.textures.size());
        // The slot was set to the list's size before this, which is where the new texture lands.
        if (is_new) scene.textures.push_back({key});
        material.base_color_texture = slot->second;
    }
    TextureReader reader;
    // Starts only when the list is complete. Each task fills its own entry, and the list must not
    // grow meanwhile.
    parallel_tasks(scene.textures.size(), [&](std::size_t i) {
        scene.textures[i].image = reader.load_file(side_file_path(folder, scene.textures[i].key));
    });
}

void add_nodes(const PmxModel& pmx, std::optional<std::size_t> skin, ImportedScene& scene) {
    scene.nodes.push_back({.name = pmx.name, .skin = skin, .meshes = {0}});
    scene.root_nodes = {0};
    // All nodes exist before any is linked, since a bone may come before its parent in the file.
    for (const auto& bone : pmx.bones) {
        scene.nodes.push_back({.name = bone.name, .local_matrix = translation_matrix(bone.position), .is_joint = true});
    }

    std::vector<std::size_t> joints(pmx.bones.size());
    std::iota(joints.begin(), joints.end(), first_bone_node);
    for (const auto node : joints) {
        const auto parent = pmx.bones[node - first_bone_node].parent_index;
        if (is_below(parent, pmx.bones.size())) scene.nodes[first_bone_node + parent].children.push_back(node);
        // A skinned model has its topmost bones beside node 0, not below it.
        if (parent < 0 && skin) scene.root_nodes.push_back(node);
    }
    // Moved only now, after the loop over it. The joints stand in bone order, so the bone numbers
    // in the vertices serve as joint numbers.
    if (skin) scene.skins.push_back({.name = fmt::format("{} skeleton", pmx.name), .joints = std::move(joints)});
}

/// The model with one mesh number to each material, and the skeleton below it.
Result<std::vector<HierarchyNode>> build_model_hierarchy(const PmxModel& pmx, std::vector<ImportedNode> nodes) {
    // `nodes` is a copy, so the changes made for display do not reach the scene, whose node 0
    // keeps its single mesh.
    auto& model = nodes.front();
    model.meshes.resize(pmx.materials.size());
    std::iota(model.meshes.begin(), model.meshes.end(), 0);
    for (std::size_t bone = 0; bone < pmx.bones.size(); ++bone) {
        if (pmx.bones[bone].parent_index == -1) model.children.push_back(first_bone_node + bone);
    }
    return build_hierarchy(nodes, std::array<std::size_t, 1>{0});
}

/// A motion that moves none of the model's bones is no clip.
std::vector<AnimationClipInfo> summarize_motions(const PmxModel& pmx) {
    // Views of names that `pmx` owns. As sets they count a bone once, however many keys it has.
    std::unordered_set<std::string_view> bones;
    for (const auto& bone : pmx.bones) bones.insert(bone.name);

    std::vector<AnimationClipInfo> clips;
    for (const auto& motion : pmx.motions) {
        std::unordered_set<std::string_view> moved;
        std::uint32_t last_frame = 0;
        for (const auto& key : motion.bone_keys) {
            if (bones.contains(key.bone_name)) moved.insert(key.bone_name);
            last_frame = std::max(last_frame, key.frame);
        }
        if (moved.empty()) continue;
        clips.push_back({motion.name, clips.size(), saturating_u32(2 * moved.size()), saturating_u32(moved.size()),
                         static_cast<float>(last_frame) / vmd_frames_per_second});
    }
    return clips;
}

Result<ImportSummary> summarize(const PmxModel& pmx, const ImportedScene& scene) {
    ImportSummary summary;
    summary.format = "PMX";
    summary.winding_order = "CCW (left-hand source)";
    summary.axis_system = "Left-hand Y-up source";
    summary.notice =
        fmt::format("PMX v{:.1f} | {} morphs | {} rigid bodies", pmx.version, pmx.morph_count, pmx.rigid_body_count);
    summary.hierarchy = TRY(build_model_hierarchy(pmx, scene.nodes));
    summary.clips = summarize_motions(pmx);
    summary.material_count = pmx.materials.size();
    // There is at least one entry, even for a model without materials.
    summary.material_vertex_colors.resize(std::max<std::size_t>(pmx.materials.size(), 1));
    summary.vertices = saturating_u32(pmx.vertices.size());
    summary.tri_faces = saturating_u32(pmx.indices.size() / 3);
    summary.has_base_color_texture =
        std::ranges::any_of(pmx.materials, [](const auto& material) { return material.texture_index >= 0; });
    // Reads the summary, so the texture flag above has to be set first.
    summary.texture_count = count_texture_roles(summary);
    summary.uv_sets = pmx.additional_uv_count + 1;
    summary.node_count = saturating_u32(scene.nodes.size());
    summary.animation_count = saturating_u32(summary.clips.size());
    summary.skin_count = pmx.bones.empty() ? 0 : 1;
    summary.has_hierarchy = std::ranges::any_of(pmx.bones, [](const auto& bone) { return bone.parent_index >= 0; });
    return summary;
}

Result<std::shared_ptr<const PmxModel>> read_with_motions(const std::string& path) {
    auto pmx = TRY(parse_pmx(TRY(read_file(path))));
    // Everything after this relies on the counts fitting the face list.
    TRY(check_material_ranges(pmx));
    for (const auto& motion_path : pair_vmd_motion(std::string(parent_path(path)))) {
        // A motion that cannot be read is left out and does not stop the import.
        if (auto motion = read_vmd(motion_path)) pmx.motions.push_back(*std::move(motion));
    }
    return std::make_shared<const PmxModel>(std::move(pmx));
}

}  // namespace

// The sum has 64 bits, so many large counts cannot overflow it.
Result<> check_material_ranges(const PmxModel& pmx) {
    std::uint64_t covered = 0;
    for (const auto& material : pmx.materials) {
        // Tested before adding, as counts of 6 and -3 would otherwise match a list of 3 indices.
        if (material.index_count < 0) return fail("PMX material has a negative face index count");
        covered += material.index_count;
    }
    if (covered == pmx.indices.size()) return {};
    return fail("PMX face index mismatch: materials reference {} indices but file contains {}", covered,
                pmx.indices.size());
}

// A vertex with a single bone index below zero hangs on nothing. Any other kind of deform counts,
// whatever its indices are.
bool is_skinned(const PmxModel& model) {
    return !model.bones.empty() && std::ranges::any_of(model.vertices, [](const PmxVertex& vertex) {
        return vertex.weight.deform != PmxDeform::Bdef1 || vertex.weight.bones[0] >= 0;
    });
}

JointWeights joint_weights(const PmxWeight& weight, std::size_t bone_count) {
    JointWeights result{UVec4(0), weight.weights};
    // -1 would turn into a huge unsigned joint number, so a bone that does not exist is replaced
    // by joint 0.
    for (int i = 0; i < 4; ++i) result.joints[i] = is_below(weight.bones[i], bone_count) ? weight.bones[i] : 0;
    // The kinds with four bones keep their weights as stored. One bone gets the full weight; two
    // share it, with only the first stored: 0.7 gives 0.7 and 0.3, and 1.2 is cut to 1 and 0.
    if (weight.deform != PmxDeform::Bdef4 && weight.deform != PmxDeform::Qdef) {
        const float first = weight.deform == PmxDeform::Bdef1 ? 1.0f : std::clamp(weight.weights.x, 0.0f, 1.0f);
        result.weights = {first, 1.0f - first, 0.0f, 0.0f};
    }
    return result;
}

Result<ImportedModel> import_pmx(const std::string& path) {
    const auto pmx = TRY(read_with_motions(path));
    const auto vertices = read_vertices(*pmx);

    ImportedScene scene;
    scene.meshes.push_back(build_mesh(*pmx, vertices));
    add_materials(*pmx, parent_path(path), scene);
    add_nodes(*pmx, vertices.skin, scene);
    auto summary = TRY(summarize(*pmx, scene));

    auto model = make_imported_model(path, std::move(scene), std::move(summary));
    model.source_document = pmx;
    if (!pmx->vertices.empty()) {
        // Holds the model by shared pointer, so its indices stay alive as long as the callback
        // does.
        model.diagnostic_mesh = [pmx, vertices] {
            return DiagnosticMesh{"PMX mesh", vertices.positions, vertices.normals, pmx->indices};
        };
    }
    return model;
}

}  // namespace kestrune
