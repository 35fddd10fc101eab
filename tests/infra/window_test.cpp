#include "infra/platform/window.hpp"

#include <gmock/gmock.h>

namespace kestrune {
namespace {

TEST(Window, FitsOntoTheUsableAreaOfItsMonitorAtAnyScale) {
    const WindowFrame title_bar{.top = 20, .left = 1, .bottom = 1, .right = 1};
    // The smallest window is 576 x 400 points.
    const auto smallest_at = [](int scale) { return ScreenRect{0, 0, 576 * scale, 400 * scale}; };
    const struct {
        ScreenRect usable;
        int scale;
        WindowFrame frame;
        ScreenRect window;
        int growth;
        ScreenRect fitted;
    } cases[] = {
        // 800 x 600 points at scale 2, centred on a screen of 1600 x 1000, before and after its frame is known.
        {{0, 0, 1600, 1000}, 2, title_bar, {0, -100, 1600, 1200}, 0, {1, 20, 1598, 979}},
        {{0, 0, 1600, 1000}, 2, {}, {0, -100, 1600, 1200}, 0, {0, 0, 1600, 1000}},
        // At scale 1 below a panel.
        {{0, 28, 1920, 1052}, 1, title_bar, {560, 240, 800, 600}, 0, {560, 240, 800, 600}},
        // Growing beside the right edge.
        {{0, 0, 1920, 1080}, 1, title_bar, {1400, 100, 400, 600}, 260, {1259, 100, 400, 600}},
        // Past the lower right of a second monitor.
        {{1920, 0, 1280, 1024}, 1, title_bar, {3000, 900, 800, 600}, 0, {2399, 423, 800, 600}},
        // On a screen smaller than the smallest window.
        {{0, 0, 1024, 700}, 2, title_bar, {-64, -50, 1152, 800}, 0, {1, 20, 1152, 800}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(fit_window(c.window, c.frame, c.usable, smallest_at(c.scale), c.growth), c.fitted)
            << c.window.x << ", " << c.window.y << " on " << c.usable.width << " x " << c.usable.height;
    }
}

}  // namespace
}  // namespace kestrune
