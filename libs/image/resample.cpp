/*
 * Resizes 8-bit images in two ways. The smooth one works out triangle filter weights once for each
 * axis, then makes every output row by blending source rows into one row of floats and blending
 * that across its columns. The quick one keeps one pixel out of every few and averages nothing.
 * Both return tightly packed RGBA.
 */
#include "image/resample.hpp"

#include "base/parallel.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace kestrune {
namespace {

/// The stretch of source samples that one output sample averages.
struct Taps {
    // Weight k belongs to source sample first + k.
    std::size_t first = 0;
    std::vector<float> weights;
};

std::vector<Taps> triangle_taps(std::uint32_t source_length, std::uint32_t target_length) {
    const double ratio = static_cast<double>(source_length) / target_length;
    // When shrinking, the filter widens with the ratio so that no source sample is skipped; when
    // enlarging, it stays at 1 and blends neighbours.
    const double radius = std::max(ratio, 1.0);
    std::vector<Taps> all(target_length);
    for (std::size_t i = 0; i < all.size(); ++i) {
        auto& [first, weights] = all[i];
        // Measured between pixel centres: from 8 samples to 2, output 0 has its centre at 2 and a
        // radius of 4, which reaches samples 0 to 5 once clipped at the edge.
        const double centre = ratio * (static_cast<double>(i) + 0.5);
        first = static_cast<std::size_t>(std::max(std::floor(centre - radius), 0.0));
        const auto end = std::min<std::size_t>(static_cast<std::size_t>(std::ceil(centre + radius)), source_length);
        float sum = 0.0f;
        for (auto j = first; j < end; ++j) {
            const double distance = std::abs(static_cast<double>(j) + 0.5 - centre);
            sum += weights.emplace_back(static_cast<float>(std::max(0.0, 1.0 - distance / radius)));
        }
        // Makes the weights add up to 1 even where the edge cut some off, so borders do not
        // darken; in the case above the sum is 3.5.
        for (auto& weight : weights) weight /= sum;
    }
    return all;
}

std::vector<float> blend_rows(const Image& image, const Taps& taps) {
    std::vector<float> blended(std::size_t{image.width} * 4);
    // The size of `blended` is also the length of a source row, so the pointer runs from one row
    // straight into the next.
    const auto* source = &image.pixels[taps.first * blended.size()];
    for (const float weight : taps.weights)
        for (auto& value : blended) value += weight * *source++;
    return blended;
}

void blend_columns(const std::vector<float>& row, const Taps& taps, std::uint8_t* pixel) {
    std::array<float, 4> blended{};
    const auto* source = &row[taps.first * 4];
    for (const float weight : taps.weights)
        for (auto& value : blended) value += weight * *source++;
    // Adding 0.5 before the cut rounds to nearest. Weights are never negative, so just the upper
    // end needs a limit.
    for (const float value : blended) *pixel++ = static_cast<std::uint8_t>(std::min(value + 0.5f, 255.0f));
}

Image image_of_size(std::uint32_t width, std::uint32_t height) {
    Image image;
    image.width = width;
    image.height = height;
    image.pixels.resize(std::size_t{width} * height * 4);
    return image;
}

bool has_no_pixels(const Image& image) { return image.width == 0 || image.height == 0 || image.pixels.empty(); }

}  // namespace

Image resample_image(const Image& image, std::uint32_t width, std::uint32_t height) {
    const auto rows = triangle_taps(image.height, height);
    const auto columns = triangle_taps(image.width, width);
    auto result = image_of_size(width, height);
    // Tasks share the weights and the source read-only, and each writes its own output row, so
    // they need no locking.
    parallel_tasks(height, [&](std::size_t y) {
        const auto row = blend_rows(image, rows[y]);
        for (std::size_t x = 0; x < width; ++x) blend_columns(row, columns[x], &result.pixels[(y * width + x) * 4]);
    });
    return result;
}

Image make_square_preview(const Image& image, std::uint32_t size) {
    const auto longer_side = std::max(image.width, image.height);
    // Must precede `scaled`, which divides by the longer side.
    if (has_no_pixels(image) || longer_side == size) return image;
    const auto scaled = [&](std::uint32_t side) {
        // Keeps the proportions, and a thin side never vanishes: 1000 x 5 at size 64 gives 64 x 1,
        // as 0.32 rounds to 0.
        return std::max(static_cast<std::uint32_t>(std::lround(static_cast<double>(side) * size / longer_side)), 1u);
    };
    return resample_image(image, scaled(image.width), scaled(image.height));
}

Image downsample_rgba_image(std::span<const std::uint8_t> pixels, std::uint32_t width, std::uint32_t height,
                            std::uint32_t target) {
    // One byte a pixel means grey; otherwise four are expected.
    const bool is_grey = pixels.size() == std::size_t{width} * height;
    // Division rounded up, so the longer side fits the target: 1000 for 256 gives step 4 and 250
    // pixels. Both the target and the longer side must be above 0.
    const auto step = (std::max(width, height) - 1) / target + 1;
    auto result = image_of_size(std::max(width / step, 1u), std::max(height / step, 1u));

    auto* output = result.pixels.data();
    for (std::size_t y = 0; y < result.height; ++y) {
        for (std::size_t x = 0; x < result.width; ++x, output += 4) {
            // Equals row y * step, column x * step.
            const auto pixel = (y * width + x) * step;
            if (is_grey) {
                std::fill_n(output, 3, pixels[pixel]);
                output[3] = UINT8_MAX;
            } else {
                std::copy_n(&pixels[pixel * 4], 4, output);
            }
        }
    }
    return result;
}

}  // namespace kestrune
