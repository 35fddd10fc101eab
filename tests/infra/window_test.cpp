#include "infra/platform/window.hpp"

#include <gmock/gmock.h>

namespace kestrune {
namespace {

TEST(Window, FitsOntoTheUsableAreaOfItsMonitorAtAnyScale) {
    const WindowFrame title_bar{.top = 20, .left = 1, .bottom = 1, .right = 1};
    // The smallest window is 576 x 400 points.
    const ScreenRect smallest_at_1{0, 0, 576, 400}, smallest_at_2{0, 0, 1152, 800};
    const struct {
        const char* what;
        ScreenRect usable;
        ScreenRect smallest;
        WindowFrame frame;
        ScreenRect window;
        int growth;
        ScreenRect fitted;
    } cases[] = {
        {"800 x 600 points at scale 2, centred on 1600 x 1000",
         {0, 0, 1600, 1000},
         smallest_at_2,
         title_bar,
         {0, -100, 1600, 1200},
         0,
         {1, 20, 1598, 979}},
        {"the same before its frame is known",
         {0, 0, 1600, 1000},
         smallest_at_2,
         {},
         {0, -100, 1600, 1200},
         0,
         {0, 0, 1600, 1000}},
        {"at scale 1 below a panel",
         {0, 28, 1920, 1052},
         smallest_at_1,
         title_bar,
         {560, 240, 800, 600},
         0,
         {560, 240, 800, 600}},
        {"growing beside the right edge",
         {0, 0, 1920, 1080},
         smallest_at_1,
         title_bar,
         {1400, 100, 400, 600},
         260,
         {1259, 100, 400, 600}},
        {"past the lower right of a second monitor",
         {1920, 0, 1280, 1024},
         smallest_at_1,
         title_bar,
         {3000, 900, 800, 600},
         0,
         {2399, 423, 800, 600}},
        {"on a screen smaller than the smallest window",
         {0, 0, 1024, 700},
         smallest_at_2,
         title_bar,
         {-64, -50, 1152, 800},
         0,
         {1, 20, 1152, 800}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(fit_window(c.window, c.frame, c.usable, c.smallest, c.growth), c.fitted) << c.what;
    }
}

}  // namespace
}  // namespace kestrune
