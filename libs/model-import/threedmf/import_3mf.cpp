#include "model-import/threedmf/import_3mf.hpp"

#include <algorithm>
#include <deque>
#include <unordered_map>

#include "base/file.hpp"
#include "base/graph_walk.hpp"
#include "base/text.hpp"
#include "geometry/valid_triangles.hpp"
#include "model-import/flat_scene.hpp"
#include "model-import/normals.hpp"
#include "model-import/threedmf/model_part.hpp"
#include "model-import/threedmf/package.hpp"

namespace kestrune {
namespace {

using namespace threedmf;

constexpr std::size_t max_component_depth = 32;
// Placing one object many times is what components and build items are for, so the budget is generous: vertices
// and triangles for each byte of the package, within a floor and a ceiling.
constexpr std::uint64_t placed_elements_per_byte = 256;
constexpr std::uint64_t min_placed_elements = std::uint64_t{16} << 20;
constexpr std::uint64_t max_placed_elements = std::uint64_t{256} << 20;
/// A part is parsed as it is unpacked, a piece of this size at a time.
constexpr std::size_t part_piece_size = std::size_t{16} << 20;

struct LoadedPart {
    std::string name;
    ModelPart part;
    /// Positions in `part.objects`. Where two objects share an id, the first counts.
    std::unordered_map<std::uint64_t, std::size_t> by_id;
    /// The numbers of the objects that have been named, by their positions.
    std::unordered_map<std::size_t, std::size_t> numbers;
    Aabb bounds;
};

/// An object by its part and its position there.
struct ObjectKey {
    std::size_t part;
    std::size_t object;
};

struct Instance {
    std::size_t mesh;
    Mat4 world;
};

std::optional<Vec3> color_of(const Object& object, const ModelPart& part) {
    if (!object.pid || !object.pindex) return std::nullopt;
    const auto group = part.base_colors.find(*object.pid);
    if (group == part.base_colors.end() || *object.pindex >= group->second.size()) return std::nullopt;
    return group->second[*object.pindex];
}

bool is_named(const Object& object) { return object.name && !trim(*object.name).empty(); }

/// Turns the parts that the package names into meshes, and the build into nodes that place them. An object becomes
/// one mesh however often it is placed, and a component one node however often its object is.
class SceneBuilder {
public:
    explicit SceneBuilder(Package& package) : package_(package) {}

    Result<> add_model(const std::string& start_part) {
        const auto start = TRY(load_part(start_part));
        if (parts_[start].part.build.empty()) return add_every_object();

        for (const auto& item : parts_[start].part.build) {
            const auto object = TRY(resolve(start, item));
            scene_.root_nodes.push_back(add_node(object, item.transform));
        }
        TRY(add_components());
        TRY(refuse_cycles());
        fill_nodes();
        return {};
    }

    /// Where the nodes put each mesh, within the depth and the budget.
    Result<std::vector<Instance>> place(std::uint64_t package_size) const {
        const auto budget =
            std::clamp(package_size * placed_elements_per_byte, min_placed_elements, max_placed_elements);
        std::vector<Instance> instances;
        std::uint64_t placed = 0;
        std::optional<Error> failure;
        const auto walked = walk_graph(
            scene_.nodes.size(), scene_.root_nodes,
            identity_matrix, [&](std::size_t node) -> const auto& { return scene_.nodes[node].children; },
            [&](WalkStep step, const Mat4& parent) -> std::optional<Mat4> {
                if (failure) return std::nullopt;
                if (step.depth > max_component_depth) {
                    failure = Error{fmt::format("3MF components nest more than {} deep", max_component_depth)};
                    return std::nullopt;
                }
                const auto& node = scene_.nodes[step.node];
                const Mat4 world = mat4_mul(parent, node.local_matrix);
                for (const auto mesh : node.meshes) {
                    const auto& primitive = scene_.meshes[mesh].primitives.front();
                    placed += primitive.positions.size() + primitive.indices->size() / 3;
                    if (placed > budget) {
                        failure = Error{
                            fmt::format("3MF build places more than {} million vertices and triangles", budget >> 20)};
                        return std::nullopt;
                    }
                    instances.push_back({mesh, world});
                }
                return world;
            });
        if (!walked) return fail("3MF build: {}", walked.error().message);
        if (failure) return fail_with(*std::move(failure));
        return instances;
    }

    /// With a build, the model part's size is that of what the build shows; the other parts measure their objects.
    void measure_build(std::span<const Instance> instances) {
        if (parts_.front().part.build.empty()) return;
        Aabb bounds;
        for (const auto& [mesh, world] : instances) {
            for (const auto position : scene_.meshes[mesh].primitives.front().positions) {
                const auto placed = transform_point(world, position);
                if (is_finite(placed) || bounds.is_empty()) bounds.add(placed);
            }
        }
        parts_.front().bounds = bounds;
    }

    std::vector<Model3mfInfo> part_summaries() {
        std::vector<Model3mfInfo> summaries;
        for (auto& loaded : parts_) {
            auto& part = loaded.part;
            const auto size = loaded.bounds.size();
            std::erase_if(part.metadata,
                          [](const auto& entry) { return trim(entry.name).empty() || trim(entry.value).empty(); });
            summaries.push_back(
                {std::move(part.unit), std::move(part.metadata), is_finite(size) ? std::optional(size) : std::nullopt});
        }
        return summaries;
    }

    ImportedScene take_scene() { return std::move(scene_); }

private:
    Result<std::size_t> load_part(const std::string& name) {
        if (const auto known = part_by_name_.find(name); known != part_by_name_.end()) return known->second;
        auto& loaded = parts_.emplace_back(LoadedPart{name, TRY(read_part(name))});
        for (std::size_t i = 0; i < loaded.part.objects.size(); ++i) {
            if (const auto id = loaded.part.objects[i].id) loaded.by_id.try_emplace(*id, i);
        }
        part_by_name_[name] = parts_.size() - 1;
        return parts_.size() - 1;
    }

    /// What the package finds wrong names the part already.
    Result<ModelPart> read_part(const std::string& name) {
        const auto in_part = [&](const Error& error) {
            return fail("3MF part {}: {}", utf8_lossy(name), error.message);
        };
        ModelPartReader reader;
        TRY(package_.read_in_pieces(name, part_piece_size, [&](ByteSpan piece) -> Result<> {
            if (auto added = reader.add(as_text(piece)); !added) return in_part(added.error());
            return {};
        }));
        auto part = reader.finish();
        if (!part) return in_part(part.error());
        return part;
    }

    /// A file without a build shows every object of every model part, each once where it stands.
    Result<> add_every_object() {
        for (const auto& name : package_.names()) {
            if (name.ends_with(".model")) TRY(load_part(name));
        }
        for (std::size_t part = 0; part < parts_.size(); ++part) {
            for (std::size_t position = 0; position < parts_[part].part.objects.size(); ++position) {
                const auto object = number_of({part, position});
                if (const auto mesh = mesh_of(object)) {
                    scene_.root_nodes.push_back(add_node(object, Mat4(1.0f)));
                    scene_.nodes.back().meshes = {*mesh};
                    scene_.nodes.back().name = scene_.meshes[*mesh].name;
                }
            }
        }
        return {};
    }

    /// The number of the object that a build item or component names.
    Result<std::size_t> resolve(std::size_t from, const Placement& placement) {
        auto part = from;
        if (placement.part) {
            const auto name = package_.find(*placement.part);
            if (!name) return fail("3MF package has no model part {}", utf8_lossy(*placement.part));
            part = TRY(load_part(*name));
        }
        const auto found = parts_[part].by_id.find(placement.object_id);
        if (found == parts_[part].by_id.end())
            return fail("3MF part {} has no object {}", utf8_lossy(parts_[part].name), placement.object_id);
        return number_of({part, found->second});
    }

    std::size_t number_of(ObjectKey key) {
        const auto [known, is_new] = parts_[key.part].numbers.try_emplace(key.object, objects_.size());
        if (is_new) {
            objects_.push_back(key);
            components_.emplace_back();
            meshes_.emplace_back();
        }
        return known->second;
    }

    Object& object_at(std::size_t object) {
        const auto [part, position] = objects_[object];
        return parts_[part].part.objects[position];
    }

    std::size_t add_node(std::size_t object, const Mat4& transform) {
        scene_.nodes.push_back({.local_matrix = transform});
        target_of_node_.push_back(object);
        return scene_.nodes.size() - 1;
    }

    /// A node for each component of each object that has been named, and of each that these name in turn.
    Result<> add_components() {
        // Objects are numbered as they are first named, so the list grows while it is worked through.
        for (std::size_t object = 0; object < objects_.size(); ++object) {
            const auto [part, position] = objects_[object];
            for (const auto& component : parts_[part].part.objects[position].components) {
                const auto target = TRY(resolve(part, component));
                components_[object].push_back(add_node(target, component.transform));
            }
        }
        return {};
    }

    /// Gives each node the mesh, the components and the name of the object that it places.
    void fill_nodes() {
        for (std::size_t node = 0; node < scene_.nodes.size(); ++node) {
            const auto object = target_of_node_[node];
            if (const auto mesh = mesh_of(object)) scene_.nodes[node].meshes = {*mesh};
            scene_.nodes[node].children = components_[object];
            scene_.nodes[node].name = name_of(object);
        }
    }

    /// Objects are numbered from the build down, so an object that contains itself keeps a user that no walk from the
    /// build items can take away.
    Result<> refuse_cycles() const {
        std::vector<std::size_t> users(objects_.size());
        for (const auto& nodes : components_) {
            for (const auto node : nodes) ++users[target_of_node_[node]];
        }
        std::vector<std::size_t> free;
        for (std::size_t object = 0; object < objects_.size(); ++object) {
            if (users[object] == 0) free.push_back(object);
        }
        while (!free.empty()) {
            const auto object = free.back();
            free.pop_back();
            for (const auto node : components_[object]) {
                if (--users[target_of_node_[node]] == 0) free.push_back(target_of_node_[node]);
            }
        }
        const auto caught = std::ranges::find_if(users, [](std::size_t count) { return count > 0; });
        if (caught == users.end()) return {};
        const auto [part, position] = objects_[caught - users.begin()];
        return fail("3MF object {} of part {} contains itself through its components",
                    parts_[part].part.objects[position].id.value_or(0), utf8_lossy(parts_[part].name));
    }

    /// The mesh of an object with triangles, made when it is first placed.
    std::optional<std::size_t> mesh_of(std::size_t object) {
        auto& mesh = meshes_[object];
        if (mesh) return *mesh;
        auto& source = object_at(object);
        if (auto valid = drop_invalid_triangles(source.mesh.indices, source.mesh.vertices.size())) {
            source.mesh.indices = std::move(valid->indices);
        }
        if (source.mesh.indices.empty()) return std::nullopt;

        auto& part = parts_[objects_[object].part];
        for (const auto vertex : source.mesh.vertices) {
            if (is_finite(vertex) || part.bounds.is_empty()) part.bounds.add(vertex);
        }
        ImportedPrimitive primitive{.normals =
                                        smooth_normals_by_index(source.mesh.vertices, source.mesh.indices, 0.0f)};
        primitive.positions = std::move(source.mesh.vertices);
        primitive.indices = std::move(source.mesh.indices);
        if (const auto color = color_of(source, part.part)) {
            primitive.material = scene_.materials.size();
            scene_.materials.push_back(
                {.name = source.name.value_or(fmt::format("3MF Material {}", scene_.materials.size() + 1)),
                 .base_color_factor = Vec4(*color, 1.0f)});
        }
        const auto name = is_named(source) ? *source.name : fmt::format("3MF Object {}", scene_.meshes.size() + 1);
        scene_.meshes.push_back({name, {std::move(primitive)}});
        mesh = scene_.meshes.size() - 1;
        return mesh;
    }

    std::string name_of(std::size_t object) {
        if (const auto mesh = meshes_[object]) return scene_.meshes[*mesh].name;
        const auto& source = object_at(object);
        if (is_named(source)) return *source.name;
        const auto [number, _] = assembly_numbers_.try_emplace(object, assembly_numbers_.size() + 1);
        return fmt::format("3MF Assembly {}", number->second);
    }

    Package& package_;
    ImportedScene scene_;
    /// Parts are read while the lists of others are worked through, so they must stay where they are.
    std::deque<LoadedPart> parts_;
    std::unordered_map<std::string, std::size_t> part_by_name_;

    // One to an object that has been named.
    std::vector<ObjectKey> objects_;
    /// The nodes of its components.
    std::vector<std::vector<std::size_t>> components_;
    std::vector<std::optional<std::size_t>> meshes_;

    std::vector<std::size_t> target_of_node_;
    std::unordered_map<std::size_t, std::size_t> assembly_numbers_;
};

}  // namespace

Result<ImportedModel> import_3mf(const std::string& path) {
    auto file = TRY(File::open(path));
    const auto size = file.size();
    auto package = TRY(Package::open(std::move(file)));
    SceneBuilder builder(package);
    TRY(builder.add_model(TRY(find_start_part(package))));
    const auto instances = TRY(builder.place(size));
    builder.measure_build(instances);

    auto scene = builder.take_scene();
    if (scene.meshes.empty()) return fail("3MF file does not contain a supported triangle mesh");
    auto summary = TRY(summarize_flat_scene("3MF", scene));
    summary.three_mf_models = builder.part_summaries();
    std::vector<PlacedPrimitive> primitives;
    for (const auto& [mesh, world] : instances) {
        const auto& primitive = scene.meshes[mesh].primitives.front();
        summary.vertices += primitive.positions.size();
        summary.tri_faces += primitive.indices->size() / 3;
        primitives.push_back({primitive, world == identity_matrix ? std::nullopt : std::optional(world)});
    }

    auto model = make_imported_model(path, std::move(scene), std::move(summary));
    model.diagnostic_mesh = merged_diagnostic_mesh("3MF mesh", std::move(primitives), true);
    return model;
}

}  // namespace kestrune
