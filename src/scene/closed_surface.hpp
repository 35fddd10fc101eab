#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

#include "base/parallel.hpp"
#include "scene/vertex.hpp"

// Seen from outside, a surface that closes on itself and faces out of what it encloses shows only the sides of its
// triangles that turn towards the eye, so the others need not be drawn, whatever its material says.

namespace kestrune {
namespace closed_surface_detail {

/// Cheap, but enough to spread the keys of nearby points: the sums below need no more.
inline std::uint64_t mix(std::uint64_t x) {
    x = (x ^ (x >> 31)) * 0x9e3779b97f4a7c15u;
    return x ^ (x >> 29);
}

/// Corners at the same place give the same key, whichever vertex they use.
inline std::uint64_t point_key(Vec3 point) {
    // Adding zero makes -0 into +0.
    point += Vec3(0.0f);
    std::uint32_t words[3];
    std::memcpy(words, &point, sizeof(words));
    return mix((std::uint64_t{words[0]} << 32 | words[1]) ^ std::uint64_t{words[2]} * 0xbf58476d1ce4e5b9u);
}

/// Of an edge passed from one corner to the other, against the same edge passed the other way. Summed over a surface,
/// these cancel where every edge is passed as often one way as the other, and almost never otherwise.
inline std::uint64_t edge_balance(std::uint64_t from, std::uint64_t to) {
    return mix(from ^ std::rotl(to, 29)) - mix(to ^ std::rotl(from, 29));
}

}  // namespace closed_surface_detail

/// Whether the triangles close on themselves, each edge passed once in each direction, and enclose a volume that lies
/// behind their counter-clockwise side (in front of it when `mirrored`). Sheets of two sides enclose none. The result
/// does not depend on how the work falls to the threads.
template <class Vertex>
bool encloses_volume(std::span<const Vertex> vertices, std::span<const std::uint32_t> indices, bool mirrored = false) {
    using namespace closed_surface_detail;
    // Of the volume's largest possible size, what a closed sheet's rounding errors can come to.
    constexpr double least_share = 1e-9;
    constexpr std::size_t chunk = 32'768;

    const std::size_t triangles = indices.size() / 3;
    if (triangles < 4) return false;
    const Vec3 origin = vertices[indices[0]].position;
    struct Sums {
        std::uint64_t balance = 0;
        double volume = 0.0;
        double largest_volume = 0.0;
    };
    std::vector<Sums> sums((triangles + chunk - 1) / chunk);
    parallel_tasks(sums.size(), [&](std::size_t part) {
        Sums& own = sums[part];
        for (auto t = part * chunk; t < std::min(triangles, (part + 1) * chunk); ++t) {
            const Vec3 a = vertices[indices[t * 3]].position;
            const Vec3 b = vertices[indices[t * 3 + 1]].position;
            const Vec3 c = vertices[indices[t * 3 + 2]].position;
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
