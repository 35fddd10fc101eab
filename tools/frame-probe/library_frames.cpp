#include "frames.hpp"
#include "gui/gui_frame.hpp"

namespace kestrune::probe {
namespace {

constexpr int frame_count = 3000;
/// Back and forth within the first hundred cards, so that every size shows the same ones.
constexpr int frames_per_sweep = 100;
constexpr float points_per_frame = 40;

/// It has no file, and the models do not exist.
ModelLibrary made_up_library(std::size_t size) {
    ModelLibrary library;
    for (std::size_t i = size; i-- > 0;) {
        const auto name = fmt::format("model {:06}.glb", i);
        library.entries.push_back({"/models/" + name, name, {"object"}});
    }
    return library;
}

}  // namespace

Seconds library_frame_cost(std::size_t entries) {
    GuiState gui({}, host_platform());
    gui.library = made_up_library(entries);
    gui.thumbnails.cache.reset();
    // An opening drawer would sweep the entries away.
    gui.drawers.library_drawer_open = gui.library_view.was_open = true;

    auto& context = gui.toolkit.context;
    context.push_event(ui::PointerMoved{{150, 300}});
    const auto start = Clock::now();
    for (int frame = 0; frame < frame_count; ++frame) {
        context.push_event(ui::Scrolled{{0, frame / frames_per_sweep % 2 ? points_per_frame : -points_per_frame}});
        build_gui_frame(gui, {.delta_time = 1.0f / 60}, {1280, 800}, [](WidthRequest) {});
    }
    return Seconds(Clock::now() - start) / frame_count;
}

}  // namespace kestrune::probe
