#pragma once

#include "render/gpu/readback.hpp"
#include "state/application.hpp"
#include "support/gui_driver.hpp"
#include "support/gui_harness.hpp"

namespace kestrune::test {

/// The whole application, worked with the pointer.
class DrivenApplication : public Application, public GuiDriver {
protected:
    /// No panel of the sidebar needs to scroll.
    static constexpr std::uint32_t height = 760;

    DrivenApplication() {
        window.reset();
        window = must(Window::create({.width = 600, .height = height, .offscreen = true}));
    }

    /// Starts with `model_path`, and waits until nothing moves but the model.
    State& open(std::string model_path) {
        auto& app = start(GuiHarness::offline_config(), std::move(model_path));
        app.renderer.wait_for_environments();
        run_frames(8);
        settle();
        return app;
    }

    /// The part of the last frame that lies right of the rail and below the axes, clear of the sidebar's popups.
    std::vector<std::uint8_t> viewport_pixels() const {
        constexpr std::uint32_t left = 60, right = 330, top = 120;
        const auto image = gpu::read_pixels(gpu::Framebuffer::window({right, height}));
        std::vector<std::uint8_t> pixels;
        for (auto y = top; y < image.height; ++y) {
            const auto* row = image.pixels.data() + y * image.width * 4;
            pixels.insert(pixels.end(), row + left * 4, row + right * 4);
        }
        return pixels;
    }

    bool changes_viewport(FunctionRef<void()> gesture) {
        const auto before = viewport_pixels();
        gesture();
        return viewport_pixels() != before;
    }

    bool click_changes_viewport(std::string_view target) {
        return changes_viewport([&] { click(target); });
    }

private:
    ui::Context& context() override { return state->gui.toolkit.context; }

    ui::FrameOutput run_frame(float seconds) override {
        state->update(Seconds(seconds));
        return state->render(Seconds(seconds));
    }
};

}  // namespace kestrune::test
