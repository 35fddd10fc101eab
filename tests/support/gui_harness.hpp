#pragma once

#include <functional>

#include "gui/gui_frame.hpp"
#include "infra/platform/window.hpp"
#include "support/gui_driver.hpp"

namespace kestrune::test {

/// The real interface in a pretended window of 800 x 600 points, in English. Only a screenshot needs a GPU.
class GuiHarness : public GuiDriver {
    // Before `gui`, whose GPU objects must go first.
    std::unique_ptr<Window> gpu_window_;

public:
    explicit GuiHarness(const AppConfig& config = offline_config(), Platform platform = host_platform());
    ~GuiHarness() override;

    /// The defaults, without the updater.
    static AppConfig offline_config();

    GuiState gui;
    WindowMetrics window{800, 600};
    /// The window grows as it is asked to, up to this.
    std::uint32_t max_window_width = UINT32_MAX;
    GuiFrameInput camera{.yaw = -0.9f, .pitch = 0.4f};

    /// Keeps the window's size in points.
    void set_scale(float scale_factor);
    void set_theme(std::string name);

    /// From now on frames show nothing but `body`, in a left-hand drawer, and leave its actions unhandled.
    void show_only(std::function<void()> body);

    /// What has been pushed or forwarded since the last call.
    UiActions take_actions();
    template <class Action>
    std::vector<Action> take_actions() {
        std::vector<Action> found;
        for (const auto& any : take_actions()) {
            if (const auto* action = std::get_if<Action>(&any)) found.push_back(*action);
        }
        return found;
    }

    /// The last frame, over a plain grey that suits the theme or over `backdrop`.
    Image screenshot(std::optional<Vec4> backdrop = {});
    void save_png(const std::string& path);

private:
    ui::Context& context() override { return gui.toolkit.context; }
    ui::FrameOutput run_frame(float seconds) override;

    std::function<void()> only_body_;
};

}  // namespace kestrune::test
