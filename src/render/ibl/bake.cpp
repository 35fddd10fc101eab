#include "render/ibl/bake.hpp"

#include <algorithm>
#include <bit>
#include <span>

#include "base/parallel.hpp"
#include "render/ibl/cube_map.hpp"
#include "render/ibl/ggx.hpp"

namespace kestrune {
namespace {

constexpr float brightest_radiance = 60'000.0f;
constexpr std::uint32_t largest_panorama = 4096;
/// Below this the seams between the faces would show.
constexpr std::uint32_t smallest_source_cube = 8;

struct Panorama {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    Bulk<Vec3> texels;
};

/// One NaN would spread over the whole environment.
float tamed(float radiance) { return radiance > 0.0f ? std::min(radiance, brightest_radiance) : 0.0f; }

/// Averages blocks of pixels, so that a sun of a few pixels keeps its energy.
Panorama reduce(const HdrImage& image, std::uint32_t largest) {
    const auto block_side = [&](std::uint32_t length) { return std::size_t{(length + largest - 1) / largest}; };
    const auto block_width = block_side(image.width);
    const auto block_height = std::min<std::size_t>(std::max(block_width, block_side(image.height)), image.height);
    Panorama panorama{saturating_u32(image.width / block_width), saturating_u32(image.height / block_height)};
    panorama.texels.resize(std::size_t{panorama.width} * panorama.height);
    parallel_for(panorama.texels.size(), [&](std::size_t texel) {
        const auto corner = texel / panorama.width * block_height * image.width + texel % panorama.width * block_width;
        Vec3 sum(0.0f);
        for (std::size_t y = 0; y < block_height; ++y) {
            for (std::size_t x = 0; x < block_width; ++x) {
                const float* rgb = &image.pixels[3 * (corner + y * image.width + x)];
                sum += Vec3(tamed(rgb[0]), tamed(rgb[1]), tamed(rgb[2]));
            }
        }
        panorama.texels[texel] = sum / static_cast<float>(block_width * block_height);
    });
    return panorama;
}

Vec3 sample_panorama(const Panorama& panorama, Vec3 direction) {
    const Vec2 size(panorama.width, panorama.height);
    // A whole turn is added to keep the column positive.
    const float column = (1.5f - std::atan2(direction.y, direction.x) / (2.0f * pi)) * size.x - 0.5f;
    const float row = std::max(std::acos(std::clamp(direction.z, -1.0f, 1.0f)) / pi * size.y - 0.5f, 0.0f);
    const auto x = static_cast<std::uint32_t>(column);
    const auto y = static_cast<std::uint32_t>(row);
    const auto along = [&](std::uint32_t line) {
        const Vec3* texels = &panorama.texels[std::size_t{std::min(line, panorama.height - 1)} * panorama.width];
        return glm::mix(texels[x % panorama.width], texels[(x + 1) % panorama.width], column - static_cast<float>(x));
    };
    return glm::mix(along(y), along(y + 1), row - static_cast<float>(y));
}

/// The environment as a cube, and its mipmaps.
std::vector<CubeMap> source_cubes(const Panorama& panorama) {
    std::vector<CubeMap> cubes;
    cubes.push_back(make_cube_map(specular_cube_size, [&](Vec3 to) { return sample_panorama(panorama, to); }));
    while (cubes.back().size > smallest_source_cube) cubes.push_back(halve_cube_map(cubes.back()));
    return cubes;
}

/// The levels lie closer together where the reflection is sharp, since that is where it changes fastest.
float specular_level_roughness(std::uint32_t level) {
    return std::pow(static_cast<float>(level) / (specular_level_count - 1), 1.5f);
}

/// One direction of a reflection lobe about +Z.
struct LobeTap {
    Vec3 direction;
    float weight;
    /// The mipmap whose texels are as wide as the gap to the next tap, so that no light slips between the two.
    const CubeMap* source;
};

std::vector<LobeTap> lobe_taps(std::uint32_t level, std::span<const CubeMap> sources) {
    constexpr std::uint32_t most_taps = 512;
    constexpr float texel_solid_angle = 4.0f * pi / (CubeMap::face_count * specular_cube_size * specular_cube_size);

    // A level has a quarter of the texels of the last, and can afford four times the taps.
    const std::uint32_t count = std::min(4u << (2 * level), most_taps);
    const float alpha = specular_level_roughness(level) * specular_level_roughness(level);
    std::vector<LobeTap> taps;
    float total = 0.0f;
    for (std::uint32_t i = 0; i < count; ++i) {
        const Vec3 half = ggx_half_vector(i, count, alpha);
        const Vec3 direction = 2.0f * half.z * half - Vec3(0.0f, 0.0f, 1.0f);
        if (direction.z <= 0.0f) continue;
        const float solid_angle = 4.0f / (static_cast<float>(count) * ggx_distribution(half.z, alpha));
        const auto mip = saturating_cast<std::size_t>(0.5f * std::log2(solid_angle / texel_solid_angle) + 1.0f);
        taps.push_back({direction, direction.z, &sources[std::min(mip, sources.size() - 1)]});
        total += direction.z;
    }
    for (auto& tap : taps) tap.weight /= total;
    return taps;
}

CubeMap prefilter(std::uint32_t level, std::span<const CubeMap> sources) {
    const auto taps = lobe_taps(level, sources);
    return make_cube_map(specular_cube_size >> level, [&](Vec3 normal) {
        // No texel's centre lies exactly on the Z axis.
        const Vec3 tangent = glm::normalize(Vec3(-normal.y, normal.x, 0.0f));
        const Mat3 frame(tangent, glm::cross(normal, tangent), normal);
        Vec3 sum(0.0f);
        for (const auto& tap : taps) sum += sample_cube_map(*tap.source, frame * tap.direction) * tap.weight;
        return sum;
    });
}

/// The cosine-weighted mean over every texel of a small cube: exact, where harmonics would ring around a sun.
CubeMap convolve_irradiance(const CubeMap& source) {
    // Each is as long as its texel's solid angle is large.
    std::vector<Vec3> directions;
    for (std::size_t texel = 0; texel < source.texels.size(); ++texel) {
        const Vec3 direction = texel_direction(source.size, texel);
        directions.push_back(direction / (glm::dot(direction, direction) * glm::dot(direction, direction)));
    }
    return make_cube_map(irradiance_cube_size, [&](Vec3 normal) {
        Vec4 sum(0.0f);
        for (std::size_t texel = 0; texel < directions.size(); ++texel) {
            sum += Vec4(source.texels[texel], 1.0f) * std::max(glm::dot(normal, directions[texel]), 0.0f);
        }
        return Vec3(sum) / sum.w;
    });
}

std::uint32_t pack_rgb9e5(Vec3 color) {
    constexpr float least_peak = 0x1p-16f;
    constexpr std::uint32_t float_bias = 127;
    constexpr std::uint32_t float_mantissa_bits = 23;

    const float peak = std::max({color.r, color.g, color.b, least_peak});
    // The peak is m x 2^e with m from 1 to 2. It is stored as 256 m x 2^(stored - 24), so stored is e + 16.
    const std::uint32_t stored = (std::bit_cast<std::uint32_t>(peak) >> float_mantissa_bits) + 16 - float_bias;
    const auto scale = std::bit_cast<float>((float_bias + 24 - stored) << float_mantissa_bits);
    const glm::uvec3 mantissa(glm::min(color * scale + 0.5f, 511.0f));
    return mantissa.r | mantissa.g << 9 | mantissa.b << 18 | stored << 27;
}

PackedRadiance pack(const Bulk<Vec3>& texels) {
    PackedRadiance packed(texels.size());
    parallel_for(texels.size(), [&](std::size_t i) { packed[i] = pack_rgb9e5(texels[i]); });
    return packed;
}

}  // namespace

BakedEnvironment bake_environment(const HdrImage& image) {
    constexpr std::uint32_t texels_around_cube = 4 * specular_cube_size;

    Panorama panorama = reduce(image, largest_panorama);
    BakedEnvironment baked{pack(panorama.texels), panorama.width, panorama.height};
    if (panorama.width > texels_around_cube) panorama = reduce(image, texels_around_cube);

    const auto sources = source_cubes(panorama);
    baked.specular_levels.push_back(pack(sources.front().texels));
    for (std::uint32_t level = 1; level < specular_level_count; ++level) {
        baked.specular_levels.push_back(pack(prefilter(level, sources).texels));
    }
    baked.irradiance = pack(convolve_irradiance(sources.back()).texels);
    return baked;
}

}  // namespace kestrune
