/*
 * Plays frames of a simulated window against the code that widens it for the right drawers, and
 * checks the width, the phase and the number of requests. Each frame observes the width, moves the
 * slide and follows the drawers, and grants a request at once so that the next step sees its
 * effect.
 */
#include "gui/window_widening.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace kestrune {
namespace {

/// A window that grants requests up to a limit, and a drawer that slides only while it is docked.
struct Widening : testing::Test {
    WindowWidening widening;
    WindowMetrics window{1600, 1200, 2};
    std::uint32_t max_width = 10'000;
    bool leaves_maximized = true;
    float progress = 0;
    int requests = 0;

    void grant(WidthRequest request) {
        requests += request.kind != WidthRequest::Kind::Nothing;
        if (request.kind == WidthRequest::Kind::Resize) window.width = std::min(request.width, max_width);
        if (request.kind == WidthRequest::Kind::LeaveMaximized && leaves_maximized) window = {1000, 800, 2};
    }

    void run(bool open, int frames = 60) {
        // The count starts anew, so it covers the latest run only. The slide needs ten frames of
        // the default 60.
        for (requests = 0; frames > 0; --frames) {
            grant(observe_window_width(widening, window));
            const bool docked = widening.width_phase == WidthPhase::Widened;
            progress = docked ? std::clamp(progress + (open ? 0.1f : -0.1f), 0.0f, 1.0f) : 0;
            grant(follow_right_drawers(widening, window, open, progress));
        }
    }
};

TEST_F(Widening, GrowsByTheDrawerAndKeepsTheUsersOwnResizing) {
    run(true);
    EXPECT_EQ(window.width, 2120u);
    window.width = 1900;
    run(true);
    EXPECT_EQ(requests, 0);
    run(false);
    // 1900 - 520 = 1380: the drawer's share is taken off the user's width, and the original 1600
    // is not restored.
    EXPECT_EQ(window.width, 1380u);
    EXPECT_EQ(widening.width_phase, WidthPhase::Idle);
}

TEST_F(Widening, GivesUpOnAWindowThatGrowsOnlyPartlyOrNotAtAll) {
    // The first limit grants nothing and the second only 200 of the 520 pixels; either way the
    // window ends at 1600.
    for (const std::uint32_t limit : {1600u, 1800u}) {
        max_width = limit;
        run(true);
        EXPECT_EQ(widening.width_phase, WidthPhase::GaveUp);
        EXPECT_EQ(window.width, 1600u);
        // Having given up, it asks for nothing more until the drawers close.
        run(true);
        EXPECT_EQ(requests, 0);
        run(false);
        EXPECT_EQ(widening.width_phase, WidthPhase::Idle);
    }
}

TEST_F(Widening, LeavesTheMaximizedStateFirstOrGivesUp) {
    window.maximized = true;
    leaves_maximized = false;
    run(true);
    EXPECT_EQ(widening.width_phase, WidthPhase::GaveUp);
    EXPECT_EQ(requests, 1);
    run(false);
    leaves_maximized = true;
    run(true);
    // Leaving the maximized state makes the window 1000 wide, and the drawer adds 520.
    EXPECT_EQ(window.width, 1520u);
}

TEST_F(Widening, DoesNotShrinkWhenTheSplashGivesWayToTheSlidingSidebar) {
    // The drawer counts as fully open at once here, and the run that follows starts its slide from
    // zero, which must not look like closing.
    grant(follow_right_drawers(widening, window, true, 1));
    EXPECT_EQ(window.width, 2120u);
    run(true);
    EXPECT_EQ(requests, 0);
}

TEST_F(Widening, IgnoresAMinimizedWindowAndANonsensicalScale) {
    window.minimized = true;
    run(true);
    EXPECT_EQ(requests, 0);
    EXPECT_EQ(widening.width_phase, WidthPhase::Idle);
    EXPECT_EQ(drawer_width_px(0), 260u);
    EXPECT_EQ(drawer_width_px(NAN), 260u);
}

}  // namespace
}  // namespace kestrune
