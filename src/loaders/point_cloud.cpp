/*
 * Gathers the points of all placed instances into one vertex list, and makes a model of that list
 * alone when asked to. `place_points` goes over the instances twice, first to count and then to
 * fill, so both loops must leave out the same primitives.
 */
#include "loaders/point_cloud.hpp"

#include "scene/placement.hpp"
#include "utils/logger.hpp"

namespace kestrune {

Result<Bulk<PointVertex>> place_points(const InstanceList& list, const LoadOptions& options) {
    std::uint64_t count = 0;
    for (const auto& instance : list.instances()) {
        if (instance.primitive->is_points) count += instance.primitive->positions.size();
    }
    // The limit is checked before anything is allocated, on a 64-bit count.
    TRY(check_buffer_size("Point cloud vertex buffer", count * sizeof(PointVertex), options));

    Bulk<PointVertex> points(count);
    auto* next = points.data();
    for (const auto& instance : list.instances()) {
        const auto& primitive = *instance.primitive;
        if (!primitive.is_points) continue;
        // `next` is the start of this primitive's block and moves on only after the block is
        // filled: primitives of 4 and 6 points write 0 to 3 and 4 to 9.
        parallel_for(primitive.positions.size(), [&](std::size_t i) {
            next[i] = {transform_point(instance.vertex_matrix, primitive.positions[i]),
                       primitive.colors.at_or(i, Vec4(default_vertex_color, 1.0f))};
        });
        next += primitive.positions.size();
    }
    return points;
}

Result<RuntimeModel> load_point_cloud(const InstanceList& list, ImportSummary summary, const LoadOptions& options) {
    auto points = TRY(place_points(list, options));
    log_info("Loaded point cloud: {} points", points.size());
    // The bounds are read here because the next statement moves the points away.
    const auto bounds = usable_bounds(vertex_bounds(points));
    return RuntimeModel{
        .vertices = std::move(points), .bounds = bounds, .inspection = build_model_inspection(std::move(summary), {})};
}

}  // namespace kestrune
