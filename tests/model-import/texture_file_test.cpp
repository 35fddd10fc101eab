/*
 * Checks how a texture named by a model is found on disk, and how a reader shares decoded images
 * and limits its pixels. The tests work on temporary folders and tiny generated pictures.
 */
#include "model-import/texture_file.hpp"

#include "imported.hpp"

namespace kestrune {
namespace {

using namespace test;

TEST(SideFile, IsLookedForWhereExportersLeaveIt) {
    const TempDir dir;
    dir.write("model/maps/a.png", "");
    dir.write("model/b.png", "");
    dir.write("model/textures/c.png", "");
    dir.write("model/Textures/d.png", "");
    dir.write("model/e.png/f", "");
    dir.write("elsewhere/b.png", "");
    const auto folder = dir / "model";
    // An absolute path that exists wins over a file of the same name beside the model. Otherwise
    // the bare name is tried in the model's folder and its texture folders. The folder e.png is no
    // match, since a file is wanted.
    const std::pair<std::string, std::optional<std::string>> cases[] = {
        {"maps\\a.png", folder + "/maps/a.png"},
        {dir / "elsewhere/b.png", dir / "elsewhere/b.png"},
        {"C:\\Users\\art\\b.png", folder + "/b.png"},
        {"/home/art/c.png", folder + "/textures/c.png"},
        {"../art/d.png", folder + "/Textures/d.png"},
        {"e.png", std::nullopt},
        {"maps/", std::nullopt},
        {"\\\\server\\share\\g.png", std::nullopt},
    };
    for (const auto& [name, found] : cases) EXPECT_EQ(find_side_file(folder, name), found) << name;
}

TEST(TextureReader, DecodesAFileOnceHoweverItIsNamed) {
    const TempDir dir;
    TextureReader reader;
    const auto image = reader.load_file(dir.write("maps/a.png", grey_png({1, 2})));
    ASSERT_TRUE(image);
    // The same image comes back, so the path is normalised before it is looked up.
    EXPECT_EQ(reader.load_file(dir / "./maps/..//maps/a.png"), image);
}

TEST(TextureReader, OnlyMoreDataMakesRoomForMorePixels) {
    const auto png = grey_png({1, 2});
    TextureReader reader;
    // The requests halve from 2^30 down to 1, so even the last free pixels are asked for.
    // Afterwards a part of data already counted is refused, while new data is still decoded.
    for (std::uint64_t pixels = 1 << 30; pixels > 0; pixels /= 2) reader.take_pixels(pixels);

    EXPECT_FALSE(reader.decode_part(as_bytes(png)));
    EXPECT_TRUE(reader.decode(as_bytes(png)));
}

}  // namespace
}  // namespace kestrune
