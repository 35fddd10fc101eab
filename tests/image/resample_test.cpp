/*
 * Checks smooth resizing, the size of previews and downsampling that picks single pixels, on tiny
 * grey images. grey_image writes each value to all four channels and reds reads one back per
 * pixel, so results compare as plain lists.
 */
#include "image/resample.hpp"

#include <gmock/gmock.h>

namespace kestrune {
namespace {

using testing::ElementsAre;

Image grey_image(std::uint32_t width, std::uint32_t height, std::vector<std::uint8_t> values) {
    // Missing values become 0, so an empty list gives a full-sized image where only the size
    // matters.
    values.resize(std::size_t{width} * height);
    Image image{width, height};
    for (const auto value : values) image.pixels.insert(image.pixels.end(), 4, value);
    return image;
}

std::vector<int> reds(const Image& image) {
    std::vector<int> values;
    for (std::size_t i = 0; i < image.pixels.size(); i += 4) values.push_back(image.pixels[i]);
    return values;
}

TEST(Resample, WeighsNeighboursWithATriangleOnBothAxes) {
    // Halving widens the triangle to two pixels each way: weights 0.75, 0.75, 0.25 on 0, 70, 140
    // give 87.5 / 1.75 = 50.
    EXPECT_THAT(reds(resample_image(grey_image(4, 1, {0, 70, 140, 210}), 2, 1)), ElementsAre(50, 160));
    EXPECT_THAT(reds(resample_image(grey_image(1, 2, {0, 100}), 1, 4)), ElementsAre(0, 25, 75, 100));
}

TEST(Resample, PreviewFitsTheLongerSide) {
    // 600 x 1 would shrink to a height of 0.43, which is held at 1, and 3 x 4 is enlarged.
    for (const auto& [width, height, fitted_width, fitted_height] :
         {std::array{1024u, 512u, 256u, 128u}, {600u, 1u, 256u, 1u}, {3u, 4u, 192u, 256u}}) {
        const auto preview = make_square_preview(grey_image(width, height, {}), 256);
        EXPECT_EQ(preview.width, fitted_width);
        EXPECT_EQ(preview.height, fitted_height);
    }
}

TEST(Resample, DownsamplingPicksPixelsOfRgbaOrGrey) {
    const auto image = grey_image(6, 1, {1, 2, 3, 4, 5, 6});
    EXPECT_THAT(reds(downsample_rgba_image(image.pixels, 6, 1, 3)), ElementsAre(1, 3, 5));
    // An image already within the limit keeps its pixels and is not enlarged.
    EXPECT_EQ(downsample_rgba_image(image.pixels, 6, 1, 64).pixels, image.pixels);

    // Eight bytes for 2 x 4 pixels can only be one byte each, so they are read as grey and come
    // out opaque.
    const std::uint8_t grey[] = {1, 2, 3, 4, 5, 6, 7, 8};
    EXPECT_THAT(downsample_rgba_image(grey, 2, 4, 2).pixels, ElementsAre(1, 1, 1, 255, 5, 5, 5, 255));
}

}  // namespace
}  // namespace kestrune
