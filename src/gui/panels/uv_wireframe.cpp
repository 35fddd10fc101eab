/*
 * Rasterises the edges of a layout's triangles into a picture that is white throughout and carries
 * the lines in its alpha channel. The picture is cut into horizontal bands, one for each task.
 * Every task walks the same triangles but writes only the rows of its own band, so the tasks share
 * the picture without locks. An edge that crosses a border is drawn piecewise by the bands it
 * touches, from the same line equation, and so joins up.
 */
#include "gui/panels/uv_wireframe.hpp"

#include <algorithm>

#include "base/parallel.hpp"

namespace kestrune {
namespace {

/// The pixels [first, end) of both axes.
struct PixelRange {
    glm::ivec2 first, end;
};

std::size_t index_stride(std::size_t index_count) {
    constexpr std::size_t full_detail_limit = 300'003, thinned_index_count = 150'000;
    // A multiple of 3, so that each step lands on the first index of a triangle. 450,000 indices
    // give a stride of 9, which keeps every third triangle, 50,000 in all. The division rounds
    // down, so just below such a step up to about 75,000 remain.
    return index_count < full_detail_limit ? 3 : 3 * (index_count / thinned_index_count);
}

/// The pixels whose centres lie between two coordinates, within the range on one axis.
std::pair<int, int> pixels_between(float a, float b, const PixelRange& range, int axis) {
    // A pixel's centre lies at its index plus 0.5: from 2.2 to 5.7 the result is [2, 6), with
    // centres 2.5 to 5.5. If nothing lies within the range, the end is not above the start and the
    // callers' loops do not run.
    return {std::max(saturating_cast<int>(std::ceil(std::min(a, b) - 0.5f)), range.first[axis]),
            std::min(saturating_cast<int>(std::floor(std::max(a, b) + 0.5f)), range.end[axis])};
}

/// Steps along the longer axis and shades the pixels across it by their distance from the line.
void draw_segment(Image& picture, const PixelRange& range, Vec2 from, Vec2 to, float width) {
    const Vec2 span = to - from;
    const int along = std::abs(span.x) >= std::abs(span.y) ? 0 : 1, across = 1 - along;
    const float slope = span[across] / span[along];
    // An edge without length gives 0 / 0 and has nothing to draw.
    if (!std::isfinite(slope)) return;
    // Measured along the pixel axis, not at right angles to the line, so a slanted line reaches
    // further: at width 1 it is 1 for slope 0 and about 1.21 for slope 1.
    const float reach = 0.5f + 0.5f * width * std::hypot(1.0f, slope);

    const auto [first_step, end_step] = pixels_between(from[along], to[along], range, along);
    for (glm::ivec2 pixel(first_step); pixel[along] < end_step; ++pixel[along]) {
        const float line = from[across] + slope * (pixel[along] + 0.5f - from[along]);
        const auto [first, end] = pixels_between(line - reach, line + reach, range, across);
        for (pixel[across] = first; pixel[across] < end; ++pixel[across]) {
            const float coverage = reach - std::abs(pixel[across] + 0.5f - line);
            auto& alpha = picture.pixels[4 * (std::size_t{picture.width} * pixel.y + pixel.x) + 3];
            // Keeping the larger value stops a faint rim from erasing a line drawn earlier, and
            // edges shared by two triangles from growing heavier.
            alpha = std::max(alpha, saturating_cast<std::uint8_t>(255 * coverage));
        }
    }
}

void draw_triangles(Image& picture, const PixelRange& band, const UvLayout& layout, const UvPlacement& placement) {
    const auto& [uvs, indices] = layout;
    // The margin keeps edges that run just outside the band but whose width reaches into it.
    const float top = band.first.y - placement.line_width, bottom = band.end.y + placement.line_width;
    for (std::size_t i = 0; i + 2 < indices.size(); i += index_stride(indices.size())) {
        // A triangle that refers to a missing vertex is skipped, as reading it would run past the
        // end.
        if (std::max({indices[i], indices[i + 1], indices[i + 2]}) >= uvs.size()) continue;
        for (std::size_t edge = 0; edge < 3; ++edge) {
            const Vec2 from = placement.place(uvs[indices[i + edge]]);
            const Vec2 to = placement.place(uvs[indices[i + (edge + 1) % 3]]);
            if (std::max(from.y, to.y) < top || std::min(from.y, to.y) > bottom) continue;
            draw_segment(picture, band, from, to, placement.line_width);
        }
    }
}

}  // namespace

Image draw_uv_wireframe(const UvLayout& layout, const UvPlacement& placement) {
    const glm::ivec2 size(placement.picture_size);
    Image picture{static_cast<std::uint32_t>(size.x), static_cast<std::uint32_t>(size.y)};
    picture.pixels.assign(4 * picture.pixel_count(), 255);
    for (std::size_t i = 0; i < picture.pixel_count(); ++i) picture.pixels[4 * i + 3] = 0;

    const auto bands = worker_count();
    // Multiplying before dividing spreads the remainder: 10 rows in 4 bands start at 0, 2, 5 and
    // 7. Each band ends where the next begins, so no row is missed or written by two tasks.
    const auto band_top = [&](std::size_t band) { return static_cast<int>(picture.height * band / bands); };
    parallel_tasks(bands, [&](std::size_t band) {
        draw_triangles(picture, {{0, band_top(band)}, {size.x, band_top(band + 1)}}, layout, placement);
    });
    return picture;
}

}  // namespace kestrune
