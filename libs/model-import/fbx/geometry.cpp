#include "model-import/fbx/geometry.hpp"

#include <algorithm>
#include <atomic>
#include <map>
#include <numeric>

#include "base/parallel.hpp"
#include "geometry/normal_cell.hpp"
#include "geometry/polygon_cut.hpp"
#include "geometry/weld.hpp"
#include "model-import/fbx/layer_elements.hpp"
#include "model-import/normals.hpp"

namespace kestrune::fbx {
namespace {

const Vec4 missing_color{0.8f, 0.8f, 0.8f, 1.0f};

/// The control point of every polygon vertex. The last one of a polygon is stored as its complement.
struct PolygonVertices {
    std::span<const std::int32_t> stored;

    bool closes_polygon(std::size_t i) const { return stored[i] < 0; }
    std::uint32_t control_point(std::size_t i) const {
        return static_cast<std::uint32_t>(stored[i] < 0 ? ~stored[i] : stored[i]);
    }

    /// Calls `visit(first, end)` with the polygon vertex numbers of each polygon.
    template <class Visit>
    void for_each_polygon(Visit&& visit) const {
        for (std::uint32_t first = 0, end = 1; end <= stored.size(); ++end) {
            if (closes_polygon(end - 1)) visit(std::exchange(first, end), end);
        }
    }
};

/// Three polygon vertices of one polygon, and which of the triangle's edges are the polygon's.
struct PolygonTriangle {
    std::uint32_t polygon;
    std::array<std::uint32_t, 3> corners;
    std::uint8_t edge_flags;
};

/// The triangles of one material slot, list by list, so that their corners can become the indices of the vertices.
struct SlotTriangles {
    /// Three polygon vertices to each triangle.
    Bulk<std::uint32_t> corners;
    /// Only where a layer is laid out by polygon; each triangle's polygon counts as 0 otherwise.
    Bulk<std::uint32_t> polygons;
    Bulk<std::uint8_t> edge_flags;

    std::size_t size() const { return edge_flags.size(); }
    void resize(std::size_t count, bool with_polygons) {
        corners.resize(3 * count);
        polygons.resize(with_polygons ? count : 0);
        edge_flags.resize(count);
    }
    void set(std::size_t t, const PolygonTriangle& triangle) {
        std::ranges::copy(triangle.corners, corners.begin() + 3 * t);
        if (!polygons.empty()) polygons[t] = triangle.polygon;
        edge_flags[t] = triangle.edge_flags;
    }
    PolygonTriangle operator[](std::size_t t) const {
        return {polygons.empty() ? 0 : polygons[t],
                {corners[3 * t], corners[3 * t + 1], corners[3 * t + 2]},
                edge_flags[t]};
    }
};

struct Triangulation {
    std::map<std::size_t, SlotTriangles> triangles_by_slot;
    std::size_t quad_count = 0;
    std::size_t ngon_count = 0;
    /// One more than the highest control point of any triangle.
    std::size_t control_points_needed = 0;
};

/// All that the corners of a geometry draw their attributes from.
struct CornerSources {
    Bulk<Vec3> control_points;
    PolygonVertices polygons;
    Mat3 normal_transform;
    std::optional<LayerElement> normals;
    std::optional<LayerElement> colors;
    std::vector<LayerElement> uv_sets;

    Vec3 position(std::uint32_t polygon_vertex) const { return control_points[polygons.control_point(polygon_vertex)]; }
};

/// Frees the arrays of a geometry's children of one name once they have been read, unless others read them later.
struct ArrayRelease {
    FbxNode* geometry = nullptr;

    void operator()(std::string_view child_name) const {
        if (!geometry) return;
        for (auto& child : geometry->children) {
            if (child.name == child_name) release_arrays(child);
        }
    }
};

std::string geometry_name(const FbxNode& geometry) {
    const auto name = without_class(property_as_str(geometry, 1).value_or(""));
    return name.empty() ? fmt::format("FBX Geometry {}", property_as_int(geometry, 0).value_or(0)) : std::string(name);
}

Bulk<Vec3> place_control_points(const RealArray& coordinates, const Mat4& matrix) {
    Bulk<Vec3> points(coordinates.size() / 3);
    parallel_for(points.size(),
                 [&](std::size_t i) { points[i] = transform_point(matrix, vec3_at(coordinates, 3 * i)); });
    return points;
}

/// Whole polygons, from polygon vertex `first` to `end`, the first of them numbered `first_polygon`.
struct PolygonRun {
    std::uint32_t first = 0;
    std::uint32_t end = 0;
    std::uint32_t first_polygon = 0;

    /// Calls `visit(polygon, first, end)` for each polygon of the run.
    template <class Visit>
    void for_each_polygon(PolygonVertices polygons, Visit&& visit) const {
        auto polygon = first_polygon;
        for (auto start = first, next = first; next < end; ++next) {
            if (polygons.closes_polygon(next)) visit(polygon++, std::exchange(start, next + 1), next + 1);
        }
    }
};

/// Ranges of about equal length that cover `[0, size)`, for the pool, each ending at an end that `can_end(end)` allows.
/// It must allow `size`.
template <class CanEnd>
std::vector<std::pair<std::size_t, std::size_t>> even_runs(std::size_t size, CanEnd&& can_end) {
    const auto wanted = std::clamp<std::size_t>(size / parallel_threshold, 1, 4 * worker_count());
    std::vector<std::pair<std::size_t, std::size_t>> runs;
    for (std::size_t first = 0; first < size;) {
        auto end = std::max(size * (runs.size() + 1) / wanted, first + 1);
        while (!can_end(end)) ++end;
        runs.emplace_back(first, end);
        first = end;
    }
    return runs;
}

/// Runs of about equal length, so that the polygons can be cut on the pool.
std::vector<PolygonRun> polygon_runs(PolygonVertices polygons) {
    // The list ends with a closed polygon.
    std::vector<PolygonRun> runs;
    for (const auto& [first, end] :
         even_runs(polygons.stored.size(), [&](std::size_t end) { return polygons.closes_polygon(end - 1); })) {
        runs.push_back({static_cast<std::uint32_t>(first), static_cast<std::uint32_t>(end)});
    }
    std::vector<std::uint32_t> polygon_counts(runs.size());
    parallel_tasks(runs.size(), [&](std::size_t r) {
        polygon_counts[r] = static_cast<std::uint32_t>(std::count_if(polygons.stored.begin() + runs[r].first,
                                                                     polygons.stored.begin() + runs[r].end,
                                                                     [](std::int32_t entry) { return entry < 0; }));
    });
    for (std::size_t r = 1; r < runs.size(); ++r) {
        runs[r].first_polygon = runs[r - 1].first_polygon + polygon_counts[r - 1];
    }
    return runs;
}

/// What a run of polygons gives each slot, and what it learnt of them.
struct RunTriangles {
    /// First how many triangles the run gives each slot, then where the first of them goes in the slot's list.
    std::map<std::size_t, std::size_t> by_slot;
    std::size_t quad_count = 0;
    std::size_t ngon_count = 0;
    std::size_t control_points_needed = 0;
};

RunTriangles count_run(PolygonVertices polygons, const PolygonRun& run, const MaterialLayer& materials) {
    RunTriangles counted;
    // The polygons of a slot come in long rows, so the slot's entry is looked up again only where it changes.
    std::optional<std::size_t> slot;
    std::size_t* triangle_count = nullptr;
    run.for_each_polygon(polygons, [&](std::uint32_t polygon, std::uint32_t first, std::uint32_t end) {
        const auto corner_count = end - first;
        if (corner_count < 3) return;
        if (const auto own = materials.slot_of(polygon); own != slot) triangle_count = &counted.by_slot[*(slot = own)];
        *triangle_count += corner_count - 2;
        counted.quad_count += corner_count == 4;
        counted.ngon_count += corner_count > 4;
        for (auto i = first; i < end; ++i) {
            counted.control_points_needed =
                std::max<std::size_t>(counted.control_points_needed, polygons.control_point(i) + 1);
        }
    });
    return counted;
}

/// Writes the triangles of a run's polygons where `starts.by_slot` says, in the order of the polygons.
void cut_run(PolygonVertices polygons, std::span<const Vec3> control_points, const PolygonRun& run,
             const MaterialLayer& materials, RunTriangles& starts,
             std::map<std::size_t, SlotTriangles>& triangles_by_slot) {
    std::optional<std::size_t> slot;
    std::size_t* next_of_slot = nullptr;
    SlotTriangles* list = nullptr;
    std::vector<Vec3> corners;
    std::vector<std::uint32_t> cut;
    run.for_each_polygon(polygons, [&](std::uint32_t polygon, std::uint32_t first, std::uint32_t end) {
        const auto corner_count = end - first;
        if (corner_count < 3) return;
        if (const auto own = materials.slot_of(polygon); own != slot) {
            next_of_slot = &starts.by_slot.at(*(slot = own));
            list = &triangles_by_slot.at(own);
        }
        auto& triangles = *list;
        auto& next = *next_of_slot;
        if (corner_count == 3)
            return triangles.set(next++, {polygon, {first, first + 1, first + 2}, all_polygon_edges});
        corners.clear();
        for (auto i = first; i < end; ++i) {
            corners.push_back(control_points.size() > polygons.control_point(i)
                                  ? control_points[polygons.control_point(i)]
                                  : Vec3(0.0f));
        }
        cut.resize(std::size_t{3} * (corner_count - 2));
        cut_polygon(corners, cut);
        for (std::size_t t = 0; t < cut.size(); t += 3) {
            const std::array<std::uint32_t, 3> triangle{cut[t], cut[t + 1], cut[t + 2]};
            triangles.set(next++, {polygon,
                                   {first + triangle[0], first + triangle[1], first + triangle[2]},
                                   polygon_edges_of(triangle, corner_count)});
        }
    });
}

/// The triangles of each slot are counted first, run by run, so that each list is sized once and each run writes its
/// own part of it.
Triangulation triangulate(PolygonVertices polygons, std::span<const Vec3> control_points,
                          const MaterialLayer& materials, bool with_polygons) {
    const auto runs = polygon_runs(polygons);
    std::vector<RunTriangles> counts(runs.size());
    parallel_tasks(runs.size(), [&](std::size_t r) { counts[r] = count_run(polygons, runs[r], materials); });

    Triangulation result;
    std::map<std::size_t, std::size_t> totals;
    for (auto& counted : counts) {
        result.quad_count += counted.quad_count;
        result.ngon_count += counted.ngon_count;
        result.control_points_needed = std::max(result.control_points_needed, counted.control_points_needed);
        for (auto& [slot, count] : counted.by_slot) {
            auto& total = totals[slot];
            // From here on the entry says where the run's first triangle of the slot goes.
            count = std::exchange(total, total + count);
        }
    }
    for (const auto& [slot, total] : totals) result.triangles_by_slot[slot].resize(total, with_polygons);
    parallel_tasks(runs.size(), [&](std::size_t r) {
        cut_run(polygons, control_points, runs[r], materials, counts[r], result.triangles_by_slot);
    });
    return result;
}

/// One value of `attribute(corner, triangle)` for each corner of each triangle.
template <class Attribute>
auto expand(const SlotTriangles& triangles, PolygonVertices polygons, Attribute&& attribute) {
    Bulk<std::invoke_result_t<Attribute, Corner, PolygonTriangle>> values(3 * triangles.size());
    parallel_for(triangles.size(), [&](std::size_t t) {
        const auto triangle = triangles[t];
        auto* out = &values[3 * t];
        for (const auto vertex : triangle.corners) {
            *out++ = attribute(Corner{polygons.control_point(vertex), vertex, triangle.polygon}, triangle);
        }
    });
    return values;
}

Vec3 face_normal(const CornerSources& sources, PolygonTriangle triangle) {
    const auto [a, b, c] = triangle.corners;
    const auto normal = area_normal(sources.position(a), sources.position(b), sources.position(c));
    return normal_if_longer(normal, std::numeric_limits<float>::epsilon());
}

Vec3 corner_normal(const CornerSources& sources, Corner corner, PolygonTriangle triangle) {
    const auto at = sources.normals ? sources.normals->locate(corner) : std::nullopt;
    if (!at) return face_normal(sources, triangle);
    return normalize_or_zero(sources.normal_transform * vec3_at(sources.normals->values, *at));
}

Vec4 corner_color(const LayerElement& layer, Corner corner) {
    const auto at = layer.locate(corner);
    return at ? Vec4(vec3_at(layer.values, *at), layer.width == 4 ? layer.values[*at + 3] : 1.0f) : missing_color;
}

/// V runs upwards in FBX and downwards in an image.
Vec2 corner_uv(const LayerElement& layer, Corner corner) {
    const auto at = layer.locate(corner);
    return at ? Vec2(layer.values[*at], 1.0f - layer.values[*at + 1]) : Vec2(0.0f);
}

/// The layers are read first, the largest first, so that each can be freed before the next list is made.
ImportedPrimitive build_primitive(const CornerSources& sources, std::size_t slot, const SlotTriangles& triangles,
                                  ArrayRelease release) {
    const auto each_corner = [&](auto&& attribute) { return expand(triangles, sources.polygons, attribute); };

    ImportedPrimitive primitive{.material = slot, .uses_vertex_colors = sources.colors.has_value()};
    primitive.normals = each_corner([&](Corner c, PolygonTriangle t) { return corner_normal(sources, c, t); });
    release("LayerElementNormal");
    if (sources.colors) {
        primitive.colors = each_corner([&](Corner c, PolygonTriangle) { return corner_color(*sources.colors, c); });
        release("LayerElementColor");
    }
    for (const auto& layer : sources.uv_sets) {
        primitive.uv_sets.push_back(each_corner([&](Corner c, PolygonTriangle) { return corner_uv(layer, c); }));
    }
    release("LayerElementUV");
    primitive.positions =
        each_corner([&](Corner c, PolygonTriangle) { return sources.control_points[c.control_point]; });

    primitive.polygon_edge_flags = Bulk<std::uint8_t>(triangles.edge_flags);
    return primitive;
}

std::uint64_t expanded_size(const CornerSources& sources, std::uint64_t triangle_count) {
    const auto corner_size = 2 * sizeof(Vec3) + 2 * sizeof(std::uint32_t) + (sources.colors ? sizeof(Vec4) : 0) +
                             sources.uv_sets.size() * sizeof(Vec2);
    return 3 * triangle_count * corner_size;
}

/// The texture coordinate sets that a static mesh's vertices carry, and that its welding compares.
constexpr std::size_t welded_uv_sets = 2;

bool maps_by_polygon(const CornerSources& sources) {
    const auto by_polygon = [](const std::optional<LayerElement>& layer) {
        return layer && layer->mapping == LayerMappingMode::ByPolygon;
    };
    return by_polygon(sources.normals) || by_polygon(sources.colors) ||
           std::ranges::any_of(sources.uv_sets, [&](const LayerElement& layer) { return by_polygon(layer); });
}

/// The colour and the texture coordinates of a polygon vertex as the welding compares them, zeros where it has none.
struct WeldedAttributes {
    Vec4 color{0.0f};
    std::array<Vec2, welded_uv_sets> uvs{};
};

/// What the polygon vertices of a geometry draw, where the normals layer gives each of them a normal: then a corner
/// draws nothing of its triangle, and corners of one polygon vertex draw the same.
struct VertexSources {
    const CornerSources& sources;
    /// For each polygon vertex its polygon, where a layer is laid out by polygon.
    Bulk<std::uint32_t> polygon_of;
    /// For each control point, the position of its kind among those of the same coordinates.
    Bulk<std::uint32_t> place_of_point;
    std::size_t place_count = 0;

    Corner corner(std::uint32_t vertex) const {
        return {sources.polygons.control_point(vertex), vertex, polygon_of.empty() ? 0 : polygon_of[vertex]};
    }
    Vec3 normal(std::uint32_t vertex) const {
        const auto& layer = *sources.normals;
        return normalize_or_zero(sources.normal_transform * vec3_at(layer.values, *layer.locate(corner(vertex))));
    }
    /// All that the welding compares but the position and the normal: vertices agree where these are the same bytes.
    WeldedAttributes attributes(std::uint32_t vertex) const {
        const auto at = corner(vertex);
        WeldedAttributes attributes;
        if (sources.colors) attributes.color = corner_color(*sources.colors, at);
        for (std::size_t set = 0; set < std::min(sources.uv_sets.size(), welded_uv_sets); ++set) {
            attributes.uvs[set] = corner_uv(sources.uv_sets[set], at);
        }
        return attributes;
    }
};

Bulk<std::uint32_t> polygons_of_vertices(PolygonVertices polygons) {
    Bulk<std::uint32_t> polygon_of(polygons.stored.size());
    std::uint32_t next_polygon = 0;
    polygons.for_each_polygon([&](std::uint32_t first, std::uint32_t end) {
        std::fill(polygon_of.begin() + first, polygon_of.begin() + end, next_polygon++);
    });
    return polygon_of;
}

/// Polygon vertex numbers stay below this, so that the values above it can mark them.
constexpr std::uint32_t vertex_numbered = std::uint32_t{1} << 31;

std::optional<VertexSources> vertex_sources(const CornerSources& sources) {
    const auto count = sources.polygons.stored.size();
    if (!sources.normals || count >= vertex_numbered) return std::nullopt;
    VertexSources vertices{sources};
    if (maps_by_polygon(sources)) vertices.polygon_of = polygons_of_vertices(sources.polygons);
    std::atomic<bool> all_located = true;
    parallel_for(count, [&](std::size_t i) {
        if (!sources.normals->locate(vertices.corner(static_cast<std::uint32_t>(i)))) all_located = false;
    });
    if (!all_located) return std::nullopt;

    const auto& points = sources.control_points;
    auto places = weld_items(
        points.size(), [&](std::size_t i) { return WordHash().add(points[i]).value(); },
        [&](std::size_t a, std::size_t b) { return same_bytes(points[a], points[b]); });
    vertices.place_of_point = std::move(places.kept_index);
    vertices.place_count = places.kept.size();
    return vertices;
}

/// The polygon vertices that a slot's triangles name, each once, put together by the coordinates of their control
/// point: those of place p at `[starts[p], starts[p + 1])`, in any order. Their entries in the state hold their ranks.
struct VerticesByPlace {
    Bulk<std::uint32_t> starts;
    Bulk<std::uint32_t> vertices;
};

/// Marks the rank of a polygon vertex among those of a slot by the corner that names it first, once it is put by place.
/// Ranks stay below it, and a polygon vertex that no corner of the slot names yet is `vertex_unseen`.
constexpr std::uint32_t vertex_ranked = vertex_numbered;
constexpr std::uint32_t vertex_unseen = UINT32_MAX;

/// The polygon vertices of the corners of each run of whole polygons of a slot's triangles: no two runs name the same.
std::vector<std::span<const std::uint32_t>> corners_by_run(const SlotTriangles& triangles, PolygonVertices polygons) {
    const auto& corners = triangles.corners;
    // A polygon's triangles come together and name only its polygon vertices. So where a triangle names the last of
    // its polygon and the next names only later ones, a polygon ends between them, as it does after each fan.
    const auto ends_polygon = [&](std::size_t end) {
        if (end == triangles.size()) return true;
        const auto last = *std::max_element(corners.begin() + 3 * (end - 1), corners.begin() + 3 * end);
        const auto next = *std::min_element(corners.begin() + 3 * end, corners.begin() + 3 * (end + 1));
        return polygons.closes_polygon(last) && next > last;
    };
    std::vector<std::span<const std::uint32_t>> runs;
    for (const auto& [first, end] : even_runs(triangles.size(), ends_polygon)) {
        runs.push_back(std::span(triangles.corners).subspan(3 * first, 3 * (end - first)));
    }
    return runs;
}

VerticesByPlace vertices_by_place(const VertexSources& from, const SlotTriangles& triangles,
                                  std::span<std::uint32_t> state) {
    const auto place = [&](std::uint32_t vertex) { return from.place_of_point[from.corner(vertex).control_point]; };
    const auto runs = corners_by_run(triangles, from.sources.polygons);
    VerticesByPlace by_place{.starts = Bulk<std::uint32_t>(from.place_count + 1, 0)};
    // Each run ranks the polygon vertices that it names in the order in which its corners first name them.
    std::vector<std::uint32_t> ranked_before(runs.size() + 1, 0);
    parallel_tasks(runs.size(), [&](std::size_t run) {
        std::uint32_t ranked = 0;
        for (const auto vertex : runs[run]) {
            if (state[vertex] != vertex_unseen) continue;
            state[vertex] = ranked++;
            std::atomic_ref(by_place.starts[place(vertex)]).fetch_add(1, std::memory_order_relaxed);
        }
        ranked_before[run + 1] = ranked;
    });
    std::partial_sum(ranked_before.begin(), ranked_before.end(), ranked_before.begin());
    // Each place's entry is where its vertices end, and counts down to where they start as they are put.
    std::partial_sum(by_place.starts.begin(), by_place.starts.end(), by_place.starts.begin());

    by_place.vertices.resize(by_place.starts.back());
    auto& next = by_place.starts;
    parallel_tasks(runs.size(), [&](std::size_t run) {
        std::uint32_t placed = 0;
        for (const auto vertex : runs[run]) {
            // The corner that names a polygon vertex first finds its rank equal to the number put so far.
            if (state[vertex] != placed) continue;
            state[vertex] = vertex_ranked | (ranked_before[run] + placed++);
            by_place.vertices[std::atomic_ref(next[place(vertex)]).fetch_sub(1, std::memory_order_relaxed) - 1] =
                vertex;
        }
    });
    return by_place;
}

/// A place is compared with this many groups of its polygon vertices, and each with this many kinds of normal, at
/// most, so that a file cannot make the search quadratic. A geometry with more is welded as its corners.
constexpr std::size_t most_compared = 32;

/// The vertices of one place, welded as static meshes weld their corners: by position, colour and the first two sets
/// of texture coordinates into groups, and each group by the cells of its normals around that of its first (see
/// `normal_cell`). Each polygon vertex gets the first of its kind. False where there are too many to compare.
bool weld_place(const VertexSources& from, std::span<const std::uint32_t> vertices, std::span<std::uint32_t> kind_of) {
    struct Group {
        std::uint32_t first;
        Vec3 normal;
        WeldedAttributes attributes;
    };
    struct Kind {
        std::uint32_t group;
        NormalCell cell;
        std::uint32_t first;
        Vec3 normal;
    };
    std::array<Group, most_compared> groups{};
    std::array<Kind, most_compared> kinds{};
    std::size_t group_count = 0, kind_count = 0;
    for (const auto vertex : vertices) {
        const auto normal = from.normal(vertex);
        const auto attributes = from.attributes(vertex);
        const auto* group = std::find_if(groups.begin(), groups.begin() + group_count,
                                         [&](const Group& other) { return same_bytes(attributes, other.attributes); });
        if (group == groups.begin() + group_count) {
            if (group_count == groups.size()) return false;
            groups[group_count++] = {vertex, normal, attributes};
        }
        const auto cell = normal_cell(normal, group->normal);
        if (cell.is_first()) {
            kind_of[vertex] = group->first;
            continue;
        }
        const auto* kind = std::find_if(kinds.begin(), kinds.begin() + kind_count, [&](const Kind& other) {
            return other.group == group->first && other.cell == cell &&
                   (!cell.by_bytes || same_bytes(normal, other.normal));
        });
        if (kind == kinds.begin() + kind_count) {
            if (kind_count == kinds.size()) return false;
            kinds[kind_count++] = {group->first, cell, vertex, normal};
        }
        kind_of[vertex] = kind->first;
    }
    return true;
}

/// Gives each polygon vertex of a slot's triangles the first polygon vertex of its kind. False where a place has too
/// many kinds to compare.
bool weld_slot(const VertexSources& from, const SlotTriangles& triangles, std::span<std::uint32_t> kind_of) {
    auto by_place = vertices_by_place(from, triangles, kind_of);
    std::atomic<bool> compared = true;
    parallel_for(from.place_count, [&](std::size_t place) {
        auto& [starts, vertices] = by_place;
        const std::span placed(vertices.begin() + starts[place], vertices.begin() + starts[place + 1]);
        // The runs put the vertices of a place in any order; their ranks give it back.
        std::ranges::sort(placed, {}, [&](std::uint32_t vertex) { return kind_of[vertex]; });
        if (!weld_place(from, placed, kind_of)) compared = false;
    });
    return compared;
}

/// Turns the corners of a slot's triangles into the positions of their vertices, numbered in the order in which the
/// corners first name them, and gives the polygon vertex that each vertex draws. The entry of `kind_of` for a kind's
/// first polygon vertex holds the kind's number from then on, marked.
Bulk<std::uint32_t> number_vertices(std::span<std::uint32_t> corners, std::span<std::uint32_t> kind_of) {
    Bulk<std::uint32_t> drawn;
    for (auto& corner : corners) {
        const auto own = kind_of[corner];
        const auto kind = own & vertex_numbered ? corner : own;
        if (!(kind_of[kind] & vertex_numbered)) {
            kind_of[kind] = vertex_numbered | static_cast<std::uint32_t>(drawn.size());
            drawn.push_back(kind);
        }
        corner = kind_of[kind] & ~vertex_numbered;
    }
    return drawn;
}

/// One value of `attribute(corner)` for each vertex.
template <class Attribute>
auto each_vertex(const VertexSources& from, std::span<const std::uint32_t> drawn, Attribute&& attribute) {
    Bulk<std::invoke_result_t<Attribute, Corner>> values(drawn.size());
    parallel_for(values.size(), [&](std::size_t v) { values[v] = attribute(from.corner(drawn[v])); });
    return values;
}

/// As `build_primitive`, with the corners that draw the same sharing a vertex, so that the triangles' corners become
/// its indices. `drawn` is the polygon vertex of each vertex.
ImportedPrimitive build_welded_primitive(const VertexSources& from, std::size_t slot, SlotTriangles triangles,
                                         std::span<const std::uint32_t> drawn, ArrayRelease release) {
    const auto& sources = from.sources;
    ImportedPrimitive primitive{.material = slot, .uses_vertex_colors = sources.colors.has_value()};
    primitive.normals = each_vertex(from, drawn, [&](Corner c) { return corner_normal(sources, c, {}); });
    release("LayerElementNormal");
    if (sources.colors) {
        primitive.colors = each_vertex(from, drawn, [&](Corner c) { return corner_color(*sources.colors, c); });
        release("LayerElementColor");
    }
    for (const auto& layer : sources.uv_sets) {
        primitive.uv_sets.push_back(each_vertex(from, drawn, [&](Corner c) { return corner_uv(layer, c); }));
    }
    release("LayerElementUV");
    primitive.positions = each_vertex(from, drawn, [&](Corner c) { return sources.control_points[c.control_point]; });
    primitive.indices = std::move(triangles.corners);
    primitive.polygon_edge_flags = std::move(triangles.edge_flags);
    return primitive;
}

/// The vertex of each kind of polygon vertex of each slot, in the slots' order. Nothing where a place has too many
/// kinds to compare. The triangles' corners become the positions of their vertices.
std::optional<std::vector<Bulk<std::uint32_t>>> weld_polygon_vertices(const VertexSources& from, Triangulation& cut) {
    Bulk<std::uint32_t> kind_of(from.sources.polygons.stored.size(), vertex_unseen);
    // A polygon vertex belongs to one polygon, and so to the triangles of one slot.
    for (const auto& [slot, triangles] : cut.triangles_by_slot) {
        if (!weld_slot(from, triangles, kind_of)) return std::nullopt;
    }
    std::vector<Bulk<std::uint32_t>> drawn;
    for (auto& [slot, triangles] : cut.triangles_by_slot) drawn.push_back(number_vertices(triangles.corners, kind_of));
    return drawn;
}

bool layer_table_names_uvs(const FbxNode& geometry) {
    const auto names_uvs = [](const FbxNode& entry) {
        return entry.name == "LayerElement" && child_text(entry, "Type") == "LayerElementUV";
    };
    return std::ranges::any_of(geometry.children, [&](const FbxNode& child) {
        return child.name == "Layer" && std::ranges::any_of(child.children, names_uvs);
    });
}

}  // namespace

Result<std::optional<FbxGeometry>> read_fbx_geometry(FbxNode& geometry, const Mat4& geometric_matrix,
                                                     ExpansionBudget& budget, GeometryUse use) {
    if (!find_child(geometry, "Vertices") || !find_child(geometry, "PolygonVertexIndex")) return std::nullopt;
    const auto coordinates = child_real_array(geometry, "Vertices");
    if (!coordinates) return fail("FBX Geometry Vertices has unsupported data type");
    const auto indices = child_i32_array(geometry, "PolygonVertexIndex");
    if (!indices) return fail("FBX PolygonVertexIndex has unsupported data type");
    if (coordinates->size() < 3 || indices->empty()) return std::nullopt;
    if (indices->back() >= 0) return fail("FBX PolygonVertexIndex is missing its terminating negative index");
    TRY(budget.spend(indices->size() * sizeof(PolygonTriangle)));

    CornerSources sources{place_control_points(*coordinates, geometric_matrix),
                          {*indices},
                          normal_matrix(geometric_matrix),
                          read_normal_layer(geometry),
                          read_color_layer(geometry),
                          read_uv_layers(geometry)};
    const ArrayRelease release{use.arrays_read_later ? nullptr : &geometry};
    release("Vertices");
    release("Edges");
    auto cut = triangulate(sources.polygons, sources.control_points, MaterialLayer(geometry), maps_by_polygon(sources));
    if (cut.control_points_needed > sources.control_points.size()) {
        return fail("FBX polygon references missing control point");
    }
    if (cut.triangles_by_slot.empty()) return std::nullopt;

    FbxGeometry result{.mesh = {geometry_name(geometry)},
                       .control_point_count = cut.control_points_needed,
                       .quad_count = cut.quad_count,
                       .ngon_count = cut.ngon_count};
    // A skinned geometry keeps a vertex to each corner: the skin reads a control point for each.
    const auto from = use.is_skinned || use.corners_apart ? std::nullopt : vertex_sources(sources);
    auto drawn = from ? weld_polygon_vertices(*from, cut) : std::nullopt;
    std::size_t slot_number = 0;
    for (auto& [slot, triangles] : cut.triangles_by_slot) {
        TRY(budget.spend(expanded_size(sources, triangles.size())));
        const auto slot_release = slot == cut.triangles_by_slot.rbegin()->first ? release : ArrayRelease();
        if (drawn) {
            const auto& vertices = (*drawn)[slot_number++];
            result.mesh.primitives.push_back(
                build_welded_primitive(*from, slot, std::move(triangles), vertices, slot_release));
            continue;
        }
        // Every corner is a vertex of its own, in order, so the primitive needs no indices.
        result.mesh.primitives.push_back(build_primitive(sources, slot, triangles, slot_release));
        if (use.is_skinned) {
            result.control_point_maps.push_back(expand(
                triangles, sources.polygons, [](Corner corner, PolygonTriangle) { return corner.control_point; }));
        }
    }

    if (release.geometry) release_arrays(geometry);
    return result;
}

PolygonMesh read_fbx_polygon_mesh(const FbxNode& geometry, const Mat4& geometric_matrix) {
    PolygonMesh mesh{.name = geometry_name(geometry), .uv_set_count = read_uv_layers(geometry).size()};
    mesh.uv_layer_unreadable = mesh.uv_set_count == 0 && layer_table_names_uvs(geometry);

    const auto points = place_control_points(*child_real_array(geometry, "Vertices"), geometric_matrix);
    mesh.positions.assign(points.begin(), points.end());

    const PolygonVertices polygons{*child_i32_array(geometry, "PolygonVertexIndex")};
    polygons.for_each_polygon([&](std::uint32_t first, std::uint32_t end) {
        if (end - first < 3) return;
        auto& corners = mesh.polygons.emplace_back(end - first);
        for (auto i = first; i < end; ++i) corners[i - first] = polygons.control_point(i);
    });

    if (const auto* layer = find_child(geometry, "LayerElementNormal")) {
        if (const auto mapping = child_text(*layer, "MappingInformationType")) mesh.normals_mapping = *mapping;
        const auto normals = child_real_array(*layer, "Normals").value_or(RealArray());
        for (std::size_t i = 0; i + 3 <= normals.size(); i += 3) {
            mesh.normal_lengths.push_back(glm::length(vec3_at(normals, i)));
        }
    }
    return mesh;
}

}  // namespace kestrune::fbx
