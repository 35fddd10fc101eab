/*
 * Replays the stored fuzz cases. A folder's name under fuzz/cases selects the target, each file in
 * it is turned into an input in a temporary directory, and the resulting model is exercised.
 * Reports of child processes go to a second directory that is read after each exercise that
 * succeeds. The image cases are then checked on their own: extension and detected format must
 * agree, and no format may lack a case.
 */
#include <algorithm>
#include <set>

#include "base/file.hpp"
#include "base/path.hpp"
#include "fuzz/child_reports.hpp"
#include "fuzz/exercise.hpp"
#include "fuzz/targets.hpp"
#include "image/decode.hpp"
#include "support/files.hpp"

namespace kestrune::fuzz {
namespace {

using namespace test;

TEST(FuzzCases, AreRefusedOrSound) {
    const TempDir dir, reports;
    // Comes before the first case, so that reports land in the directory that is checked below.
    send_child_reports_to(reports.path());
    const auto cases = project_path("fuzz/cases");
    for (const auto& target_name : must(list_directory(cases))) {
        const auto* target = find_target(target_name);
        // Stops the test for a folder that names no target, as the pointer is dereferenced below.
        ASSERT_TRUE(target) << target_name;
        const auto folder = join_path(cases, target_name);
        for (const auto& name : must(list_directory(folder))) {
            const auto model = must(write_input(*target, file_text(join_path(folder, name)), dir.path()));
            const auto outcome = exercise_model(model).and_then([&] { return check_child_reports(reports.path()); });
            EXPECT_TRUE(outcome) << target_name << "/" << name << ": " << outcome.error().message;
        }
    }
}

// The image fuzzer starts from a picture of every format that the decoder reads.
TEST(FuzzCases, HoldAnImageOfEveryFormatAsItsNameSays) {
    using enum ImageFormat;
    using Extension = std::pair<std::string_view, ImageFormat>;
    const Extension extensions[] = {{"png", Png}, {"jpg", Jpeg},  {"gif", Gif}, {"webp", WebP},    {"bmp", Bmp},
                                    {"ico", Ico}, {"tiff", Tiff}, {"dds", Dds}, {"hdr", Radiance}, {"exr", OpenExr},
                                    {"pgm", Pnm}, {"ppm", Pnm},   {"pam", Pnm}, {"tga", Tga}};
    const auto folder = project_path("fuzz/cases/image");

    // A set, since pgm, ppm and pam all count as Pnm: the fourteen extensions name twelve formats.
    std::set<ImageFormat> found;
    for (const auto& name : must(list_directory(folder))) {
        const auto* extension = std::ranges::find(extensions, lower_extension(name), &Extension::first);
        ASSERT_NE(extension, std::end(extensions)) << name;
        const auto bytes = file_text(join_path(folder, name));
        EXPECT_EQ(detect_image_format(as_bytes(bytes)), extension->second) << name;
        // Files with other names need only be recognised, not decoded.
        if (name.starts_with("gradient")) {
            EXPECT_TRUE(decode_image_bytes(as_bytes(bytes))) << name;
        }
        found.insert(extension->second);
    }
    // TGA is the last of the formats.
    EXPECT_EQ(found.size(), std::size_t(Tga) + 1);
}

}  // namespace
}  // namespace kestrune::fuzz
