/*
 * Moves a loaded model into device buffers, in portions where its memory cannot be shared.
 * `begin_upload` makes the buffers and leaves the bytes still to be copied in `pending`;
 * `continue_upload` then copies up to a budget per call and returns true once nothing is left. The
 * pending views point into the model, which `source` keeps alive. Skinned models also get joint
 * palettes, which `follow_pose` rewrites when the pose revision of a scene graph has changed.
 */
#include "render/gpu_model.hpp"

#include <algorithm>
#include <cstddef>

#include "base/parallel.hpp"
#include "render/gpu/device.hpp"

namespace kestrune {
namespace {

using gpu::Component;

/// The locations in shaders/vertex.glsl.
enum Location : std::uint32_t { Position, Normal, Color, Uv, Tangent, Joints, Weights, SecondUv };

constexpr gpu::VertexAttribute point_attributes[] = {
    {Position, Component::Float, 3, offsetof(PointVertex, position)},
    {Color, Component::Float, 3, offsetof(PointVertex, color)},
};

/// Without an alpha, which the shaders then take as 1.
constexpr gpu::VertexAttribute simple_attributes[] = {
    {Position, Component::Float, 3, offsetof(SimpleVertex, position)},
    {Normal, Component::Float, 3, offsetof(SimpleVertex, normal)},
    {Color, Component::Float, 3, offsetof(SimpleVertex, color)},
};

constexpr gpu::VertexAttribute plain_attributes[] = {
    {Position, Component::Float, 3, offsetof(PlainVertex, position)},
    {Normal, Component::Snorm16, 4, offsetof(PlainVertex, normal)},
    {Uv, Component::Float, 2, offsetof(PlainVertex, uv)},
};

constexpr gpu::VertexAttribute tangent_attributes[] = {
    {Position, Component::Float, 3, offsetof(TangentVertex, position)},
    {Normal, Component::Snorm16, 4, offsetof(TangentVertex, normal)},
    {Uv, Component::Float, 2, offsetof(TangentVertex, uv)},
    {Tangent, Component::Snorm10x3_2, 4, offsetof(TangentVertex, tangent)},
};

/// The static vertex is the first six of these.
constexpr gpu::VertexAttribute mesh_attributes[] = {
    {Position, Component::Float, 3, offsetof(SkinnedVertex, position)},
    {Normal, Component::Float, 3, offsetof(SkinnedVertex, normal)},
    {Color, Component::Float, 4, offsetof(SkinnedVertex, color)},
    {Uv, Component::Float, 2, offsetof(SkinnedVertex, uv)},
    {Tangent, Component::Float, 4, offsetof(SkinnedVertex, tangent)},
    {SecondUv, Component::Float, 2, offsetof(SkinnedVertex, second_uv)},
    {Joints, Component::Uint32, 4, offsetof(SkinnedVertex, joints)},
    {Weights, Component::Float, 4, offsetof(SkinnedVertex, weights)},
};
// The static layout borrows the offsets of `SkinnedVertex`, so both structs must begin alike, or
// static models would be read from the wrong bytes.
static_assert(offsetof(StaticVertex, color) == offsetof(SkinnedVertex, color));
static_assert(offsetof(StaticVertex, second_uv) == offsetof(SkinnedVertex, second_uv));

struct VertexFormat {
    gpu::VertexLayout layout;
    std::string_view vertex_label;
    std::string_view index_label;
};

/// In the order of `ModelVertices`.
constexpr VertexFormat vertex_formats[] = {
    {{sizeof(PointVertex), point_attributes}, "Model Vertex Buffer (Point Cloud)", "Empty Index Buffer (Point Cloud)"},
    {{sizeof(SimpleVertex), simple_attributes}, "Model Simple Vertex Buffer", "Model Simple Index Buffer"},
    {{sizeof(PlainVertex), plain_attributes}, "Model Vertex Buffer", "Model Index Buffer"},
    {{sizeof(TangentVertex), tangent_attributes}, "Model Vertex Buffer", "Model Index Buffer"},
    {{sizeof(StaticVertex), {mesh_attributes, 6}}, "Model Vertex Buffer", "Model Index Buffer"},
    {{sizeof(SkinnedVertex), mesh_attributes}, "Model Skinned Vertex Buffer", "Model Skinned Index Buffer"},
};
// The variant's index picks the entry, so a new vertex type needs one here. This checks the count,
// not the order.
static_assert(std::size(vertex_formats) == std::variant_size_v<ModelVertices>);

/// A buffer for `contents`. What it does not yet hold is left in `contents`.
gpu::Buffer create_geometry_buffer(std::string_view label, ByteSpan& contents, std::shared_ptr<const void> owner) {
    // A shared buffer takes the bytes along with their owner, and the emptied `contents` leaves
    // nothing to upload. Otherwise the buffer is only given its size.
    if (gpu::can_share(contents)) return {label, std::exchange(contents, {}), std::move(owner)};
    return {label, contents.size()};
}

// The offset follows from what is left: with 40 of 100 bytes to go and a budget of 30, it writes
// 30 bytes at offset 60, leaving 10 bytes and a budget of 0.
void upload_portion(gpu::Buffer& buffer, ByteSpan& rest, std::size_t& budget) {
    const auto portion = std::min(rest.size(), budget);
    if (portion == 0) return;
    buffer.write(buffer.size() - rest.size(), rest.first(portion));
    rest = rest.subspan(portion);
    budget -= portion;
}

/// A model of one draw unit has no order to draw it in.
std::vector<Vec3> placed_unit_centres(const RuntimeModel& model) {
    const auto& units = model.sub_meshes;
    std::vector<Vec3> centres(units.size(), Vec3(0.0f));
    if (units.size() < 2) return centres;
    // Each task writes only its own element of a vector that already has its full size, so no lock
    // is needed.
    parallel_tasks(units.size(), [&](std::size_t i) {
        centres[i] = transform_point(model.model_matrix, draw_unit_centre(model, units[i]));
    });
    return centres;
}

}  // namespace

GpuModel install_static_model(std::shared_ptr<const RuntimeModel> model) {
    const auto& format = vertex_formats[model->vertices.index()];
    GpuModel installed{.source = model, .layout = format.layout, .materials = upload_materials(model->materials)};
    // Set before the buffers are made, because `create_geometry_buffer` empties the view of
    // whatever is shared.
    installed.pending = {std::visit([](const auto& list) { return bytes_of(list); }, model->vertices),
                         bytes_of(model->indices)};
    installed.vertices = create_geometry_buffer(format.vertex_label, installed.pending.vertices, model);
    installed.triangles.indices = create_geometry_buffer(format.index_label, installed.pending.indices, model);
    if (!model->points.empty()) installed.points = gpu::Buffer("Model Point Buffer", bytes_of(model->points));
    for (const auto& unit : model->sub_meshes) installed.triangles.ranges.push_back({unit.first, unit.count});
    installed.unit_centres = placed_unit_centres(*model);
    return installed;
}

GpuModel install_skinned_model(std::shared_ptr<const RuntimeModel> model) {
    GpuModel installed = install_static_model(std::move(model));
    // One entry per scene graph in the same order, since `follow_pose` pairs the two by index.
    for (const auto& graph : installed.source->scene_graphs) {
        installed.skins.emplace_back().palettes.resize(graph.skins.size());
    }
    // A file may declare any number of skins, so only those that are drawn get a palette.
    for (const auto& unit : installed.source->sub_meshes) {
        if (!unit.skin) continue;
        auto& palette = installed.skins[unit.skin->graph].palettes[unit.skin->skin];
        // Several units may share a skin, so a palette that already has a size is kept.
        if (palette.size() == 0) palette = gpu::Buffer("Joint Matrices Buffer", max_skin_joints * sizeof(Mat4));
    }
    // Has to come after the loop: it records the pose revision, so palettes made later would stay
    // unwritten until the pose changes again.
    follow_pose(installed);
    return installed;
}

GpuModel begin_upload(std::shared_ptr<const RuntimeModel> model) {
    const bool is_skinned = std::holds_alternative<Bulk<SkinnedVertex>>(model->vertices);
    return is_skinned ? install_skinned_model(std::move(model)) : install_static_model(std::move(model));
}

// Vertices draw on the budget first and indices get the rest: with 70 and 50 bytes left and a
// budget of 100, it copies 70 and 30 and returns false. A budget of 0 makes no progress.
bool continue_upload(GpuModel& model, std::size_t budget) {
    upload_portion(model.vertices, model.pending.vertices, budget);
    upload_portion(model.triangles.indices, model.pending.indices, budget);
    return model.pending.vertices.empty() && model.pending.indices.empty();
}

bool follow_pose(GpuModel& model) {
    bool has_moved = false;
    for (std::size_t i = 0; i < model.skins.size(); ++i) {
        const auto& graph = model.source->scene_graphs[i];
        auto& [palettes, pose_revision] = model.skins[i];
        // The exchange stores the new revision and returns the old one, so an unchanged graph is
        // skipped and a changed one is handled once.
        if (std::exchange(pose_revision, graph.pose_revision) == graph.pose_revision) continue;
        for (std::size_t skin = 0; skin < palettes.size(); ++skin) {
            // Skins that no unit draws have no storage to write to.
            if (palettes[skin].size() > 0) write_joint_matrices(palettes[skin], compute_joint_matrices(graph, skin));
        }
        has_moved = true;
    }
    return has_moved;
}

void write_joint_matrices(gpu::Buffer& palette, std::span<const Mat4> matrices) {
    std::vector<Mat4> whole(matrices.begin(), matrices.end());
    // Identity matrices fill the unused places, so the contents have the full size that the
    // palette was made with.
    whole.resize(max_skin_joints, identity_matrix);
    palette.replace(bytes_of(whole));
}

// The entry for `PointVertex`, which has to stay the first in the table.
const gpu::VertexLayout& point_layout() { return vertex_formats[0].layout; }

GpuPrimitives upload_primitives(std::string_view label, gpu::Primitive kind, DerivedIndices derived) {
    // The shared pointer gives the indices an owner to pass along when the buffer uses their
    // memory in place. The view is taken after the move, from where they finally live.
    const auto indices = std::make_shared<const Bulk<std::uint32_t>>(std::move(derived.indices));
    const auto bytes = bytes_of(*indices);
    return {kind, gpu::can_share(bytes) ? gpu::Buffer(label, bytes, indices) : gpu::Buffer(label, bytes),
            std::move(derived.ranges)};
}

}  // namespace kestrune
