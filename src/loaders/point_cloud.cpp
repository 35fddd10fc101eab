#include "loaders/point_cloud.hpp"

#include "scene/placement.hpp"
#include "utils/logger.hpp"

namespace kestrune {

Result<RuntimeModel> load_point_cloud(const InstanceList& list, ImportSummary summary, const LoadOptions& options) {
    const auto count = list.vertex_count();
    TRY(check_buffer_size("Point cloud vertex buffer", count * sizeof(PointVertex), options));

    Bulk<PointVertex> points(count);
    auto* next = points.data();
    for (const auto& instance : list.instances()) {
        const auto& primitive = *instance.primitive;
        parallel_for(primitive.positions.size(), [&](std::size_t i) {
            next[i] = {transform_point(instance.vertex_matrix, primitive.positions[i]),
                       primitive.colors.at_or(i, Vec4(default_vertex_color, 1.0f))};
        });
        next += primitive.positions.size();
    }

    log_info("Loaded point cloud: {} points", count);
    const auto bounds = usable_bounds(vertex_bounds(points));
    return RuntimeModel{
        .vertices = std::move(points), .bounds = bounds, .inspection = build_model_inspection(std::move(summary), {})};
}

}  // namespace kestrune
