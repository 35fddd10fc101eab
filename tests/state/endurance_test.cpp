#include <gtest/gtest.h>

#ifdef __APPLE__
#include <malloc/malloc.h>
#else
#include <malloc.h>
#endif

#include <algorithm>

#include "application.hpp"
#include "base/environment.hpp"
#include "render/gpu/object.hpp"

namespace kestrune {
namespace {

/// What the program, the graphics driver included, holds from the allocator. Sanitizers bring an allocator of their
/// own, which this does not count.
std::int64_t allocated_bytes() {
#ifdef __APPLE__
    return static_cast<std::int64_t>(mstats().bytes_used);
#else
    const auto heap = mallinfo2();
    return static_cast<std::int64_t>(heap.uordblks + heap.hblkhd);
#endif
}

/// At most `count` of the samples, broken ones too, from all through the collection.
std::vector<std::string> spread_of_samples(std::size_t count) {
    const auto all = test::files_below(test::sample_path(""), {"3mf", "fbx", "glb", "gltf", "obj", "ply", "pmx", "stl",
                                                               "usd", "usda", "usdc", "usdz"});
    std::vector<std::string> chosen(std::min(count, all.size()));
    for (std::size_t i = 0; i < chosen.size(); ++i) chosen[i] = all[i * all.size() / chosen.size()];
    return chosen;
}

class Endurance : public test::Application {
protected:
    void open(const std::string& path) {
        perform(action::LoadModel{path});
        const auto& thumbnail = thumbnail_state(state->gui.thumbnails, library_path_of(path));
        for (int frame = 0; frame < 5000 && thumbnail.status == ThumbnailStatus::Rendering; ++frame) run_frames(1);
    }

    /// Ends with the same model and an empty log each time, so that what is held afterwards can be compared.
    void open_each(const std::vector<std::string>& paths) {
        for (const auto& path : paths) open(path);
        open(test::project_path("assets/default.obj"));
        perform(action::ClearLog{});
    }
};

/// KESTRUNE_OPENINGS=500 makes a long run of it.
TEST_F(Endurance, OpeningModelsAgainAndAgainLeavesMemoryAndGraphicsObjectsLevel) {
    SKIP_WITHOUT_SAMPLES();
    // The first rounds compile shaders and fill the glyph, thumbnail and library caches.
    constexpr std::size_t warm_up_rounds = 2, rounds = 4;
    constexpr std::int64_t allowed_growth = 1 << 20;

    const auto openings = std::stoul(environment_variable("KESTRUNE_OPENINGS").value_or("48"));
    const auto samples = spread_of_samples(openings / rounds);
    start();
    for (std::size_t round = 0; round < warm_up_rounds; ++round) open_each(samples);
    const auto objects = gpu::live_object_count();
    const auto bytes = allocated_bytes();

    for (auto opened = warm_up_rounds * samples.size(); opened < openings; opened += samples.size()) open_each(samples);
    EXPECT_EQ(gpu::live_object_count(), objects);
    EXPECT_LT(allocated_bytes() - bytes, allowed_growth);
    fmt::print("{} graphics objects; {} bytes, then {}\n", objects, bytes, allocated_bytes());
}

}  // namespace
}  // namespace kestrune
