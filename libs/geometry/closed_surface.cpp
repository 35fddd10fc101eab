#include "geometry/closed_surface.hpp"

#include <bit>
#include <vector>

#include "base/parallel.hpp"
#include "geometry/hash.hpp"

namespace kestrune {
namespace {

/// Corners at the same place give the same key, whichever vertex they use.
std::uint64_t point_key(Vec3 point) {
    // Adding zero makes -0 into +0.
    return WordHash().add(point + Vec3(0.0f)).value();
}

/// Of an edge passed from one corner to the other, against the same edge passed the other way. Summed over a surface,
/// these cancel where every edge is passed as often one way as the other, and almost never otherwise.
std::uint64_t edge_balance(std::uint64_t from, std::uint64_t to) {
    return mix_bits(from ^ std::rotl(to, 29)) - mix_bits(to ^ std::rotl(from, 29));
}

}  // namespace

bool encloses_volume(Positions positions, std::span<const std::uint32_t> indices, bool mirrored) {
    // Of the volume's largest possible size, what a closed sheet's rounding errors can come to.
    constexpr double least_share = 1e-9;
    constexpr std::size_t chunk = 32'768;

    const std::size_t triangles = indices.size() / 3;
    if (triangles < 4) return false;
    const Vec3 origin = positions[indices[0]];
    struct Sums {
        std::uint64_t balance = 0;
        double volume = 0.0;
        double largest_volume = 0.0;
    };
    std::vector<Sums> sums((triangles + chunk - 1) / chunk);
    parallel_tasks(sums.size(), [&](std::size_t part) {
        Sums& own = sums[part];
        for (auto t = part * chunk; t < std::min(triangles, (part + 1) * chunk); ++t) {
            const Vec3 a = positions[indices[t * 3]];
            const Vec3 b = positions[indices[t * 3 + 1]];
            const Vec3 c = positions[indices[t * 3 + 2]];
            const auto ka = point_key(a);
            const auto kb = point_key(b);
            const auto kc = point_key(c);
            own.balance += edge_balance(ka, kb) + edge_balance(kb, kc) + edge_balance(kc, ka);
            const glm::dvec3 da(a - origin);
            const glm::dvec3 db(b - origin);
            const glm::dvec3 dc(c - origin);
            const double volume = glm::dot(da, glm::cross(db, dc));
            own.volume += volume;
            own.largest_volume += std::abs(volume);
        }
    });

    Sums total;
    for (const auto& own : sums) {
        total.balance += own.balance;
        total.volume += own.volume;
        total.largest_volume += own.largest_volume;
    }
    const double outward = mirrored ? -total.volume : total.volume;
    return total.balance == 0 && outward > least_share * total.largest_volume;
}

}  // namespace kestrune
