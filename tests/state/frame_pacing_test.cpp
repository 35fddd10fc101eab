/*
 * Checks the frame pacer against made-up instants instead of a running clock, so that each due
 * time can be worked out by hand. Both tests start a pacer at 50 frames a second, hand it frames
 * in order of time and compare when the next one is due. No due time means that the window may
 * rest.
 */
#include <gtest/gtest.h>

#include "state/frame_pacing.hpp"

namespace kestrune {
namespace {

using std::chrono::milliseconds;

const Instant start{std::chrono::hours(1)};

TEST(FramePacing, AWindowAtRestWaitsForInputOrADelayAndOtherwiseKeepsTheRate) {
    auto pacing = start_frame_pacing(50, start);
    EXPECT_EQ(next_frame_due(pacing, {}), start) << "the first frame is due at once";
    begin_paced_frame(pacing, start, false);
    begin_paced_frame(pacing, start + milliseconds(20), false);

    // The period is 1000 / 50 = 20 ms, counted from this last frame. A timer of 400 ms stands as
    // it is, one of 1 ms is held back to 20 ms, and movement brings a 400 ms timer forward to 20
    // ms.
    const auto last = start + milliseconds(20);
    const struct {
        FrameDemand demand;
        std::optional<Instant> due;
    } cases[] = {
        {{.moving = true}, last + milliseconds(20)},
        {{}, std::nullopt},
        {{.timer = milliseconds(400)}, last + milliseconds(400)},
        {{.timer = milliseconds(1)}, last + milliseconds(20)},
        {{.moving = true, .timer = milliseconds(400)}, last + milliseconds(20)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(next_frame_due(pacing, c.demand), c.due) << c.demand.moving;
    }
}

TEST(FramePacing, InputIsFollowedByTwoFramesAndTheFirstStepsAsFarAsIfTheWindowHadNeverRested) {
    auto pacing = start_frame_pacing(50, start);
    begin_paced_frame(pacing, start, false);
    begin_paced_frame(pacing, start + milliseconds(20), false);
    const auto woken = start + milliseconds(20) + std::chrono::seconds(5);

    note_input(pacing);
    const auto first = begin_paced_frame(pacing, woken, true);
    // Of the 5 s since the last frame only one period is stepped; the other 4.98 s are reported as
    // rested.
    EXPECT_EQ(first.step, milliseconds(20));
    EXPECT_FLOAT_EQ((first.step + first.rested).count(), 5.0f) << "the clock loses nothing";
    EXPECT_EQ(next_frame_due(pacing, {}), woken + milliseconds(20));

    const auto second = begin_paced_frame(pacing, woken + milliseconds(20), true);
    EXPECT_EQ(second.step, milliseconds(20));
    EXPECT_EQ(second.rested, Seconds(0));
    // Both frames owed to the input have now begun, so nothing more is due.
    EXPECT_EQ(next_frame_due(pacing, {}), std::nullopt);

    const auto moving = begin_paced_frame(pacing, woken + milliseconds(70), false);
    EXPECT_EQ(moving.step, milliseconds(50)) << "a slow frame while moving counts in full";
}

}  // namespace
}  // namespace kestrune
