#pragma once

#include <memory>
#include <optional>

#include "render/derived_indices.hpp"
#include "render/gpu/pass.hpp"
#include "render/textures.hpp"

namespace kestrune {

/// Primitives over a model's vertices, with a range for each draw unit.
struct GpuPrimitives {
    gpu::Primitive kind = gpu::Primitive::Triangles;
    /// Empty when the ranges count vertices.
    gpu::Buffer indices;
    std::vector<IndexRange> ranges;
};

/// The joint palettes of one scene graph, one to a skin.
struct GpuSkins {
    std::vector<gpu::Buffer> palettes;
    std::optional<std::uint64_t> pose_revision;
};

/// A part of a model's geometry that has still to be copied into its buffer.
struct PendingUpload {
    ByteSpan vertices;
    ByteSpan indices;
};

/// A model on the device.
struct GpuModel {
    std::shared_ptr<const RuntimeModel> source;
    gpu::Buffer vertices;
    gpu::VertexLayout layout;
    GpuPrimitives triangles;
    PendingUpload pending;
    std::vector<GpuMaterial> materials;
    /// One to a scene graph.
    std::vector<GpuSkins> skins;
    /// In the world, for sorting; all at the origin where the model has one draw unit.
    std::vector<Vec3> unit_centres;

    /// Holds the model's `points`, where it has any beside its triangles.
    gpu::Buffer points;

    // Made when first drawn.
    std::optional<GpuPrimitives> edges;
    std::optional<GpuPrimitives> coarse_triangles;

    bool is_point_cloud() const { return std::holds_alternative<Bulk<PointVertex>>(source->vertices); }
};

/// These make the buffers and upload the materials. The geometry follows with `continue_upload`.
GpuModel install_static_model(std::shared_ptr<const RuntimeModel> model);
GpuModel install_skinned_model(std::shared_ptr<const RuntimeModel> model);
/// Whichever of the two suits the model.
GpuModel begin_upload(std::shared_ptr<const RuntimeModel> model);

/// Copies at most `budget` bytes of geometry. True once the model can be drawn.
bool continue_upload(GpuModel& model, std::size_t budget = SIZE_MAX);

/// Rewrites the palettes of the scene graphs that have a new pose. True when there was one.
bool follow_pose(GpuModel& model);

/// Fills a palette: the matrices first, as many as fit, and the identity for the rest.
void write_joint_matrices(gpu::Buffer& palette, std::span<const Mat4> matrices);

/// How a point's position and colour lie in its buffer.
const gpu::VertexLayout& point_layout();

GpuPrimitives upload_primitives(std::string_view label, gpu::Primitive kind, DerivedIndices derived);

}  // namespace kestrune
