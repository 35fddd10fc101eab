#include "render/derived_indices.hpp"

#include <algorithm>

#include "base/parallel.hpp"

namespace kestrune {
namespace {

using Corners = std::array<std::uint32_t, 3>;

std::uint32_t vertex_at(const RuntimeModel& model, std::size_t corner) {
    return model.indices.empty() ? static_cast<std::uint32_t>(corner) : model.indices[corner];
}

/// A stretch of one draw unit's corners, and the indices derived from it.
struct Chunk {
    std::size_t unit;
    IndexRange corners;
    Bulk<std::uint32_t> derived;
    std::size_t offset = 0;
};

std::vector<Chunk> cut_into_chunks(const RuntimeModel& model) {
    constexpr std::size_t corners_per_chunk = 3 * 32'768;

    std::vector<Chunk> chunks;
    for (std::size_t unit = 0; unit < model.sub_meshes.size(); ++unit) {
        const auto& sub_mesh = model.sub_meshes[unit];
        for (std::size_t done = 0; done < sub_mesh.count; done += corners_per_chunk) {
            chunks.push_back({unit, {sub_mesh.first + done, std::min(corners_per_chunk, sub_mesh.count - done)}});
        }
    }
    return chunks;
}

/// Calls `derive(triangle, corners, out)` for every triangle, on the worker pool, and joins what it appended in order.
template <class Derive>
DerivedIndices derive_indices(const RuntimeModel& model, Derive derive) {
    auto chunks = cut_into_chunks(model);
    parallel_tasks(chunks.size(), [&](std::size_t i) {
        const auto [first, count] = chunks[i].corners;
        Bulk<std::uint32_t> derived;
        for (auto at = first; at + 3 <= first + count; at += 3) {
            derive(at / 3, Corners{vertex_at(model, at), vertex_at(model, at + 1), vertex_at(model, at + 2)}, derived);
        }
        chunks[i].derived = std::move(derived);
    });

    DerivedIndices result{.ranges = std::vector<IndexRange>(model.sub_meshes.size())};
    std::size_t total = 0;
    for (auto& chunk : chunks) {
        auto& range = result.ranges[chunk.unit];
        if (range.count == 0) range.first = total;
        range.count += chunk.derived.size();
        chunk.offset = std::exchange(total, total + chunk.derived.size());
    }
    result.indices.resize(total);
    parallel_tasks(chunks.size(), [&](std::size_t i) {
        std::ranges::copy(chunks[i].derived, result.indices.data() + chunks[i].offset);
    });
    return result;
}

}  // namespace

DerivedIndices wireframe_edges(const RuntimeModel& model) {
    constexpr std::uint8_t all_edges = 0b111;

    return derive_indices(model, [&](std::size_t triangle, const Corners& corners, Bulk<std::uint32_t>& out) {
        const auto flags = triangle < model.edge_flags.size() ? model.edge_flags[triangle] : all_edges;
        for (std::size_t opposite = 0; opposite < 3; ++opposite) {
            if (!(flags >> opposite & 1)) continue;
            out.push_back(corners[(opposite + 1) % 3]);
            out.push_back(corners[(opposite + 2) % 3]);
        }
    });
}

DerivedIndices lattice_triangles(const RuntimeModel& model, const Lattice& lattice) {
    constexpr float cells_per_axis = 1024.0f;

    const Mat4 to_cells =
        scale_matrix(Vec3(1.0f / lattice.step)) * translation_matrix(-lattice.corner) * model.model_matrix;
    const auto along = [&](float at) {
        return at > 0.0f ? static_cast<std::uint32_t>(std::min(at, cells_per_axis - 1)) : 0;
    };
    Bulk<std::uint32_t> cells(model.vertex_count());
    std::visit(
        [&](const auto& vertices) {
            parallel_for(vertices.size(), [&](std::size_t i) {
                const Vec3 at = transform_point(to_cells, vertices[i].position);
                cells[i] = along(at.x) | along(at.y) << 10 | along(at.z) << 20;
            });
        },
        model.vertices);

    return derive_indices(model, [&](std::size_t, const Corners& corners, Bulk<std::uint32_t>& out) {
        const auto [a, b, c] = corners;
        if (cells[a] != cells[b] && cells[b] != cells[c] && cells[c] != cells[a]) out.insert(out.end(), {a, b, c});
    });
}

Vec3 draw_unit_centre(const RuntimeModel& model, const SubMesh& unit) {
    Aabb box;
    std::visit(
        [&](const auto& vertices) {
            for (std::size_t i = 0; i < unit.count; ++i) box.add(vertices[vertex_at(model, unit.first + i)].position);
        },
        model.vertices);
    return is_finite(box.centre()) ? box.centre() : Vec3(0.0f);
}

}  // namespace kestrune
