#include "base/file.hpp"
#include "base/path.hpp"
#include "fuzz/exercise.hpp"
#include "fuzz/targets.hpp"
#include "support/files.hpp"

namespace kestrune::fuzz {
namespace {

using namespace test;

TEST(FuzzCases, AreRefusedOrSound) {
    const TempDir dir;
    const auto cases = project_path("fuzz/cases");
    for (const auto& target_name : must(list_directory(cases))) {
        const auto* target = find_target(target_name);
        ASSERT_TRUE(target) << target_name;
        const auto folder = join_path(cases, target_name);
        for (const auto& name : must(list_directory(folder))) {
            const auto model = must(write_input(*target, file_text(join_path(folder, name)), dir.path()));
            const auto outcome = exercise_model(model);
            EXPECT_TRUE(outcome) << target_name << "/" << name << ": " << outcome.error().message;
        }
    }
}

}  // namespace
}  // namespace kestrune::fuzz
