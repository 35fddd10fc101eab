/*
 * Joins partial boxes on worker threads and turns a box into the fit for the unit box, after
 * testing that its extent is usable.
 */
#include "scene/placement.hpp"

#include <mutex>

#include "utils/logger.hpp"

namespace kestrune {

Aabb join_range_bounds(std::size_t count, FunctionRef<Aabb(std::size_t, std::size_t)> range_bounds) {
    Aabb bounds;
    std::mutex mutex;
    parallel_ranges(count, [&](std::size_t begin, std::size_t end) {
        // Worked out before the lock is taken, so that workers wait only to join their boxes.
        const Aabb part = range_bounds(begin, end);
        const std::scoped_lock lock(mutex);
        bounds.add(part);
    });
    return bounds;
}

std::optional<Aabb> usable_bounds(const Aabb& bounds) {
    if (bounds.is_empty() || !is_finite(bounds.size())) return std::nullopt;
    return bounds;
}

UnitBoxFit fit_unit_box(const Aabb& bounds) {
    constexpr float min_extent = 1e-6f;

    if (!usable_bounds(bounds)) {
        log_warn(
            "normalize_vertices_by_aabb: non-finite max_extent detected; skipping vertex normalization. This may "
            "indicate malformed model data (NaN or infinite coordinates).");
        return {};
    }
    const float extent = bounds.largest_extent();
    // A largest extent of 4 gives scale 0.25. At 1e-6 or below the scale stays 1, as the
    // reciprocal would be huge.
    return {bounds.centre(), extent > min_extent ? 1.0f / extent : 1.0f};
}

}  // namespace kestrune
