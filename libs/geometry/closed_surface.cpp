#include "geometry/closed_surface.hpp"

#include <algorithm>
#include <bit>
#include <unordered_map>
#include <vector>

#include "base/parallel.hpp"
#include "geometry/hash.hpp"
#include "geometry/joined_sets.hpp"
#include "geometry/weld.hpp"

namespace kestrune {
namespace {

/// Adding zero makes -0 into +0, the only equal numbers with different bytes.
Vec3 place_of(Vec3 point) { return point + Vec3(0.0f); }

/// Corners at the same place give the same key, whichever vertex they use.
std::uint64_t point_key(Vec3 point) { return WordHash().add(place_of(point)).value(); }

/// Of an edge passed from one corner to the other, against the same edge passed the other way. Summed over a surface,
/// these cancel where every edge is passed as often one way as the other, and almost never otherwise.
std::uint64_t edge_balance(std::uint64_t from, std::uint64_t to) {
    return mix_bits(from ^ std::rotl(to, 29)) - mix_bits(to ^ std::rotl(from, 29));
}

struct Sums {
    std::uint64_t balance = 0;
    double volume = 0.0;
    double largest_volume = 0.0;

    void operator+=(const Sums& other) {
        balance += other.balance;
        volume += other.volume;
        largest_volume += other.largest_volume;
    }
};

/// The vertices that a surface uses, which mostly lie together in the list.
struct VertexSpan {
    std::uint32_t lowest = UINT32_MAX;
    std::uint32_t highest = 0;

    std::size_t size() const { return std::size_t{highest} - lowest + 1; }
};

VertexSpan vertex_span(std::span<const std::uint32_t> indices) {
    constexpr std::size_t chunk = 65'536;

    std::vector<VertexSpan> parts((indices.size() + chunk - 1) / chunk);
    parallel_tasks(parts.size(), [&](std::size_t part) {
        const auto corners = indices.subspan(part * chunk, std::min(chunk, indices.size() - part * chunk));
        const auto [lowest, highest] = std::ranges::minmax(corners);
        parts[part] = {lowest, highest};
    });
    VertexSpan all;
    for (const auto& part : parts) all = {std::min(all.lowest, part.lowest), std::max(all.highest, part.highest)};
    return all;
}

/// The surface's pieces, each named by a vertex of it.
class Pieces {
public:
    Pieces(Positions positions, std::span<const std::uint32_t> indices)
        : positions_(positions), indices_(indices), span_(vertex_span(indices)), sets_(span_.size()) {
        parallel_for(indices.size() / 3, [&](std::size_t t) {
            sets_.join(vertex(t * 3), vertex(t * 3 + 1));
            sets_.join(vertex(t * 3), vertex(t * 3 + 2));
        });
    }

    /// Joins the pieces that meet where their vertices are apart but their corners lie at the same place, as at a seam.
    void join_at_seams() {
        const auto at = [&](std::size_t i) { return place_of(positions_[span_.lowest + i]); };
        const auto places = weld_items(
            span_.size(), [&](std::size_t i) { return WordHash().add(at(i)).value(); },
            [&](std::size_t a, std::size_t b) { return same_bytes(at(a), at(b)); });
        parallel_for(span_.size(), [&](std::size_t i) {
            sets_.join(static_cast<std::uint32_t>(i), places.kept[places.kept_index[i]]);
        });
    }

    /// The sums of each piece, whose volumes are taken about its naming vertex. The result does not depend on how the
    /// work falls to the threads.
    std::unordered_map<std::uint32_t, Sums> sums() {
        constexpr std::size_t chunk = 32'768;

        // The triangles of a piece mostly follow each other, so each chunk sums them in runs of one piece.
        struct Run {
            std::uint32_t piece = 0;
            Sums sums;
        };
        const auto triangles = indices_.size() / 3;
        std::vector<std::vector<Run>> runs((triangles + chunk - 1) / chunk);
        parallel_tasks(runs.size(), [&](std::size_t part) {
            auto& own = runs[part];
            for (auto t = part * chunk; t < std::min(triangles, (part + 1) * chunk); ++t) {
                const auto piece = sets_.root(vertex(t * 3));
                if (own.empty() || own.back().piece != piece) own.push_back({piece});
                own.back().sums += triangle_sums(t, positions_[span_.lowest + piece]);
            }
        });
        std::unordered_map<std::uint32_t, Sums> sums;
        for (const auto& part : runs) {
            for (const auto& run : part) sums[run.piece] += run.sums;
        }
        return sums;
    }

private:
    std::uint32_t vertex(std::size_t corner) const { return indices_[corner] - span_.lowest; }

    Sums triangle_sums(std::size_t t, Vec3 origin) const {
        const Vec3 a = positions_[indices_[t * 3]];
        const Vec3 b = positions_[indices_[t * 3 + 1]];
        const Vec3 c = positions_[indices_[t * 3 + 2]];
        const auto ka = point_key(a);
        const auto kb = point_key(b);
        const auto kc = point_key(c);
        const glm::dvec3 da(a - origin);
        const glm::dvec3 db(b - origin);
        const glm::dvec3 dc(c - origin);
        const double volume = glm::dot(da, glm::cross(db, dc));
        return {edge_balance(ka, kb) + edge_balance(kb, kc) + edge_balance(kc, ka), volume, std::abs(volume)};
    }

    Positions positions_;
    std::span<const std::uint32_t> indices_;
    VertexSpan span_;
    JoinedSets sets_;
};

bool is_closed(const Sums& sums) { return sums.balance == 0; }

}  // namespace

bool encloses_volume(Positions positions, std::span<const std::uint32_t> indices, bool mirrored) {
    // Of the volume's largest possible size, what a closed sheet's rounding errors can come to.
    constexpr double least_share = 1e-9;

    if (indices.size() / 3 < 4) return false;
    Pieces pieces(positions, indices.first(indices.size() / 3 * 3));
    auto sums = pieces.sums();
    // Pieces that the vertices join are mostly whole shells already. Where they are not, they meet at seams.
    if (!std::ranges::all_of(sums, [](const auto& piece) { return is_closed(piece.second); })) {
        Sums all;
        for (const auto& [piece, own] : sums) all += own;
        if (!is_closed(all)) return false;
        pieces.join_at_seams();
        sums = pieces.sums();
    }
    // Every shell must face out: one turned inside out within another would show its inside.
    return std::ranges::all_of(sums, [&](const auto& piece) {
        const auto& [_, shell] = piece;
        const double outward = mirrored ? -shell.volume : shell.volume;
        return is_closed(shell) && outward > least_share * shell.largest_volume;
    });
}

}  // namespace kestrune
