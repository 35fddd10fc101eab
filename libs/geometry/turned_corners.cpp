/*
 * Marks for each vertex which turns its triangles take in the texture, then numbers a twin for
 * each vertex marked with both, and last points the clockwise triangles at the twins. `indices` is
 * rewritten in place; copying the vertices is left to the caller.
 */
#include "geometry/turned_corners.hpp"

#include <atomic>

#include "base/parallel.hpp"

namespace kestrune {
namespace {

enum Turn : std::uint8_t { counter_clockwise = 1, clockwise = 2, both_turns = counter_clockwise | clockwise };

std::uint8_t turn_of(Vec2 a, Vec2 b, Vec2 c) {
    const Vec2 ab = b - a;
    const Vec2 ac = c - a;
    const float twice_area = ab.x * ac.y - ab.y * ac.x;
    // A coordinate that is not a number fails both comparisons and counts as no turn.
    return twice_area > 0.0f ? counter_clockwise : twice_area < 0.0f ? clockwise : 0;
}

}  // namespace

Bulk<std::uint32_t> part_turned_corners(FieldView<Vec2> uvs, std::span<std::uint32_t> indices) {
    const std::size_t triangles = indices.size() / 3;
    const auto turn_at = [&](std::size_t t) {
        return turn_of(uvs[indices[t * 3]], uvs[indices[t * 3 + 1]], uvs[indices[t * 3 + 2]]);
    };
    Bulk<std::uint8_t> turns_of_vertex(uvs.size(), 0);
    parallel_for(triangles, [&](std::size_t t) {
        const auto turn = turn_at(t);
        if (turn == 0) return;
        for (std::size_t corner = t * 3; corner < t * 3 + 3; ++corner) {
            // Triangles on different threads may share a vertex, so a plain `|=` could lose a bit.
            std::atomic_ref<std::uint8_t>(turns_of_vertex[indices[corner]]).fetch_or(turn, std::memory_order_relaxed);
        }
    });

    Bulk<std::uint32_t> copied;
    Bulk<std::uint32_t> twin(uvs.size());
    for (std::size_t vertex = 0; vertex < uvs.size(); ++vertex) {
        if (turns_of_vertex[vertex] != both_turns) continue;
        // Twins follow the existing vertices: with 4 vertices, the first twin is 4. Entries of
        // other vertices stay unset.
        twin[vertex] = static_cast<std::uint32_t>(uvs.size() + copied.size());
        copied.push_back(static_cast<std::uint32_t>(vertex));
    }
    if (copied.empty()) return copied;

    parallel_for(triangles, [&](std::size_t t) {
        // The turn is read before the triangle's indices change, since `uvs` has no entry for a
        // twin.
        if (turn_at(t) != clockwise) return;
        for (std::size_t corner = t * 3; corner < t * 3 + 3; ++corner) {
            const auto vertex = indices[corner];
            if (turns_of_vertex[vertex] == both_turns) indices[corner] = twin[vertex];
        }
    });
    return copied;
}

}  // namespace kestrune
