#include "model-import/texture_file.hpp"

#include "imported.hpp"

namespace kestrune {
namespace {

using namespace test;

TEST(TextureReader, DecodesAFileOnceHoweverItIsNamed) {
    const TempDir dir;
    TextureReader reader;
    const auto image = reader.load_file(dir.write("maps/a.png", grey_png({1, 2})));
    ASSERT_TRUE(image);
    EXPECT_EQ(reader.load_file(dir / "./maps/..//maps/a.png"), image);
}

TEST(TextureReader, OnlyMoreDataMakesRoomForMorePixels) {
    const auto png = grey_png({1, 2});
    TextureReader reader;
    for (std::uint64_t pixels = 1 << 30; pixels > 0; pixels /= 2) reader.take_pixels(pixels);

    EXPECT_FALSE(reader.decode_part(as_bytes(png)));
    EXPECT_TRUE(reader.decode(as_bytes(png)));
}

}  // namespace
}  // namespace kestrune
