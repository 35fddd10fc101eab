/*
 * Checks how a model is handed to Blender: the command line, the recognition of an executable, the
 * search for an error in the output and the logging of a run. The logging test puts a shell script
 * in Blender's place, starts it with start_blender_import and polls the log until the line that
 * closes the run appears. That log is shared by the process and emptied by reading, so leftovers
 * are dropped before the first run.
 */
#include "infra/platform/blender.hpp"

#include <gmock/gmock.h>

#include <sys/stat.h>

#include "support/files.hpp"
#include "support/log.hpp"
#include "support/web_server.hpp"

namespace kestrune {
namespace {

// The path lands inside a quoted Python string, so a quote, a backslash and a line break must each
// be escaped, or the rest of the name would run as code. The ending picks the importer whatever
// its case.
TEST(Blender, EachFormatGetsItsImporterAndNoNameEscapesTheQuotes) {
    const std::pair<std::string, std::string> cases[] = {
        {"/a/it's.glb", R"(import bpy; bpy.ops.import_scene.gltf(filepath='/a/it\'s.glb'))"},
        {"a\\'\n.STL", R"(import bpy; bpy.ops.wm.stl_import(filepath='a\\\'\x0a.STL'))"},
        {"scene.USDZ", "import bpy; bpy.ops.wm.usd_import(filepath='scene.USDZ')"},
        {"m.FBX", "\nimport_fbx(filepath='m.FBX')"},
    };
    for (const auto& [path, ending] : cases) {
        // Only the end of the script is compared, which leaves open what comes before the import
        // call.
        EXPECT_THAT(blender_import_command("b", path), ElementsAre("b", "--python-expr", testing::EndsWith(ending)));
    }
}

TEST(Blender, ABundleStandsForItsExecutable) {
    const test::TempDir dir;
    const auto executable = dir.write("Blender 4.2/Blender.APP/Contents/MacOS/Blender", "");
    // The bundle is a folder, accepted for the executable inside it, and the case of its ending
    // does not matter.
    EXPECT_TRUE(is_valid_blender_executable(macos_platform(), dir / "Blender 4.2/Blender.APP"));
    EXPECT_FALSE(is_valid_blender_executable(macos_platform(), dir.write("blender", "")));
    EXPECT_TRUE(is_valid_blender_executable(linux_platform(), dir / "blender"));
    // The file is empty and cannot be asked for its version, so the label has to come from the
    // folder name "Blender 4.2".
    EXPECT_EQ(blender_version_label(executable), "4.2");
}

TEST(Blender, ItsErrorIsTheReportOrTheLineThatEndsATraceback) {
    const std::pair<std::vector<std::string_view>, const char*> cases[] = {
        {{"Read prefs: x", "Traceback (most recent call last):", "  File \"<string>\", line 1", "    ret = op()",
          "RuntimeError: Error: Cannot open file", "Error: later"},
         "RuntimeError: Error: Cannot open file"},
        {{"Info: 1 object", "Error: File format is not supported"}, "Error: File format is not supported"},
        {{"ERROR (bke.lib): bad id", "Error: later"}, "ERROR (bke.lib): bad id"},
        {{"Blender 4.2.0", "Blender quit"}, ""},
    };
    for (const auto& [lines, error] : cases) {
        BlenderOutputScan scan;
        // The lines share one scan because a traceback spans several: its indented lines are
        // passed over, and the first one at the margin is the error. Once an error is found, later
        // ones do not replace it.
        for (const auto line : lines) scan_blender_line(scan, line);
        EXPECT_EQ(scan.first_error.value_or(""), error);
    }
}

/// A Blender that prints `output` and ends with `exit_code`.
std::string stand_in_blender(const test::TempDir& dir, std::string_view output, int exit_code) {
    // The output is used as printf's format inside single quotes, so callers write a line break as
    // \\n and must avoid quotes and percent signs.
    const auto path = dir.write("Blender", fmt::format("#!/bin/sh\nprintf '{}'\nexit {}\n", output, exit_code));
    chmod(path.c_str(), 0700);
    return path;
}

/// The log up to the line that begins with `last`.
std::string log_until(std::string_view last) {
    std::string log;
    // Each take_log call returns just what is new, so the pieces are joined before searching; a
    // line may be split between two polls.
    test::poll_until([&] { return (log += test::take_log()).find(last) != std::string::npos; });
    return log;
}

TEST(Blender, WhatItPrintsAndHowItEndsAreLogged) {
    const test::TempDir dir;
    test::take_log();
    constexpr std::chrono::milliseconds interval{1};

    // The error line is held back from the [INFO] lines and joined to the exit code at the end,
    // which is why "Quit" is logged before it.
    const auto failing = stand_in_blender(dir, "Read prefs\\nError: File format is not supported\\nQuit\\n", 1);
    test::must(start_blender_import(failing, "/m/a.pmx", interval));
    EXPECT_EQ(log_until("[ERROR]"),
              "[INFO] Blender: Read prefs\n[INFO] Blender: Quit\n"
              "[ERROR] Blender ended with exit code 1: Error: File format is not supported\n");

    // An exit code of 0 does not hide an error that was printed.
    const auto complaining = stand_in_blender(dir, "Error: File format is not supported\\n", 0);
    test::must(start_blender_import(complaining, "/m/a.pmx", interval));
    EXPECT_EQ(log_until("[ERROR]"), "[ERROR] Blender reported an error: Error: File format is not supported\n");

    // Nothing here matches an error and the last line has no line break, yet it is logged and
    // serves as the reason.
    const auto crashing = stand_in_blender(dir, "Blender 4.2\\nsegmentation fault", 139);
    test::must(start_blender_import(crashing, "/m/a.glb", interval));
    EXPECT_THAT(log_until("[ERROR]"),
                testing::EndsWith("[INFO] Blender: segmentation fault\n"
                                  "[ERROR] Blender ended with exit code 139: segmentation fault\n"));

    // A program that is not there fails at the call itself, not later through the log.
    EXPECT_FALSE(start_blender_import(dir / "nothing", "/m/a.glb", interval));
}

}  // namespace
}  // namespace kestrune
