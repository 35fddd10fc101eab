#include "infra/platform/blender.hpp"

#include <gmock/gmock.h>

#include "support/files.hpp"

namespace kestrune {
namespace {

TEST(Blender, EachFormatGetsItsImporterAndNoNameEscapesTheQuotes) {
    const std::pair<std::string, std::string> cases[] = {
        {"/a/it's.glb", R"(import bpy; bpy.ops.import_scene.gltf(filepath='/a/it\'s.glb'))"},
        {"a\\'\n.STL", R"(import bpy; bpy.ops.wm.stl_import(filepath='a\\\'\x0a.STL'))"},
        {"scene.USDZ", "import bpy; bpy.ops.wm.usd_import(filepath='scene.USDZ')"},
        {"m.FBX", "\nimport_fbx(filepath='m.FBX')"},
    };
    for (const auto& [path, ending] : cases) {
        EXPECT_THAT(blender_import_command("b", path), ElementsAre("b", "--python-expr", testing::EndsWith(ending)));
    }
}

TEST(Blender, ABundleStandsForItsExecutable) {
    const test::TempDir dir;
    const auto executable = dir.write("Blender 4.2/Blender.APP/Contents/MacOS/Blender", "");
    EXPECT_TRUE(is_valid_blender_executable(macos_platform(), dir / "Blender 4.2/Blender.APP"));
    EXPECT_FALSE(is_valid_blender_executable(macos_platform(), dir.write("blender", "")));
    EXPECT_TRUE(is_valid_blender_executable(linux_platform(), dir / "blender"));
    EXPECT_EQ(blender_version_label(executable), "4.2");
}

}  // namespace
}  // namespace kestrune
