/*
 * Draws the playback controls from a copy of the playback state and reports what the user does as
 * actions. Where a control can show its effect at once, as with seeking, looping and the rest
 * pose, it also writes the new value into the copy. The play button leaves the copy alone and only
 * sends its action. The skeleton switch works on the caller's flag, without an action.
 */
#include "gui/panels/animation_controls.hpp"

#include <algorithm>

#include "framework/ui.hpp"
#include "gui/shared/dropdown.hpp"
#include "gui/shared/dropdown_lists.hpp"
#include "gui/shared/nav_icon.hpp"
#include "utils/translate.hpp"

namespace kestrune {
namespace {

constexpr float control_height = 28;

void divider() {
    // A line of a wrapped row does not start with one.
    if (ui::available_width() < 1) return;
    const auto rect = ui::allocate({1, 24});
    ui::paint_line(rect.at(ui::anchor::top), rect.at(ui::anchor::bottom), ui::visuals().noninteractive.outline);
}

void show_play_button(const PlaybackView& playback, UiActions& actions) {
    const bool playing = playback.state == PlaybackState::Playing;
    // A radius of half the control's height, 14, rounds the button's corners.
    const auto button = nav_icon_button(tr(playing ? "animation.pause" : "animation.play"),
                                        playing ? NavIcon::Pause : NavIcon::Play, {.corner_radii = control_height / 2});
    if (!button.clicked) return;
    switch (playback.state) {
        // Starting names the selected clip, while pausing and resuming carry none and so concern
        // the clip already under way.
        case PlaybackState::Stopped: actions.push_back(action::PlayClip{playback.selected_clip}); break;
        case PlaybackState::Playing: actions.push_back(action::PauseAnimation{}); break;
        case PlaybackState::Paused: actions.push_back(action::ResumeAnimation{}); break;
    }
}

/// As wide as the clip's length needs, so that the bar does not shake while the digits run.
void show_seconds(float seconds, float length) {
    const ui::TextStyle style{.size = 10, .color = ui::primary_text};
    // Room is measured with zeros in place of the running digits: a length of 12.3 gives "12", two
    // characters, and so the width of "00.0". A length of 9.7 rounds to "10" and also gets two,
    // which a time shown as "10.0" would need.
    const std::string zeros(fmt::format("{:.0f}", length).size(), '0');
    const auto rect = ui::allocate(ui::text_size(zeros + ".0", style));
    ui::paint_text(rect.center(), ui::anchor::center, fmt::format("{:.1f}", seconds), style);
}

void show_timeline(PlaybackView& playback, float length, UiActions& actions) {
    constexpr Vec2 size{130, 6};
    constexpr float rounding = 3;

    const auto track = ui::allocate(size);
    // The bar is only 6 high, so the area that reacts to the pointer is made as high as the other
    // controls, 28, around the same center.
    const auto grip = ui::interact("timeline", ui::Rect::centered(track.center(), {size.x, control_height}));
    if (const auto pointer = ui::input().pointer; pointer && (grip.held || grip.clicked)) {
        // With a length of 10, a pointer 65 units into the 130 wide bar seeks to 5. Dragging
        // beyond either end stays at 0 or at the full length.
        playback.time = length * std::clamp((pointer->x - track.min.x) / size.x, 0.0f, 1.0f);
        actions.push_back(action::SeekAnimation{playback.time});
    }
    // Read after the seek above, so the bar follows the pointer in the same frame. The division
    // relies on the caller passing a length above 0.
    const float played = std::clamp(playback.time / length, 0.0f, 1.0f);
    ui::paint_rect(track, rounding, ui::faded(ui::secondary_text, 0.35f));
    if (played > 0) ui::paint_rect(ui::Rect::from_size(track.min, {size.x * played, size.y}), rounding, ui::accent());
}

void show_transport(PlaybackView& playback, UiActions& actions) {
    constexpr float shortest_clip = 0.001f;
    // A clip without duration would otherwise make the timeline divide by 0.
    const float length = std::max(playback.duration, shortest_clip);
    show_play_button(playback, actions);
    show_seconds(std::max(playback.time, 0.0f), length);
    show_timeline(playback, length, actions);
    show_seconds(length, length);
}

void show_clip_choices(PlaybackView& playback, UiActions& actions) {
    dropdown_combo("playback_speed", {64, control_height}, playback_speed_label(playback.speed), DropdownVariant::Pill,
                   [&] { playback_speed_rows(playback, actions); });
    divider();
    const auto& names = playback.clip_names;
    // A selection beyond the list, as after a change of clips, shows an empty label instead of
    // reading past the end.
    const auto name = playback.selected_clip < names.size() ? names[playback.selected_clip] : std::string();
    // Clips are often named alike up to their last word, so the list is as wide as their names.
    dropdown_combo("animation_clip", {112, control_height}, name, DropdownVariant::Pill,
                   [&] { animation_clip_rows(playback, actions); }, {.shown_whole = names});
}

void show_loop_button(PlaybackView& playback, UiActions& actions) {
    if (!nav_icon_button(tr("animation.loop"), NavIcon::Repeat, {.selected = playback.looping}).clicked) return;
    playback.looping = !playback.looping;
    // Sends the new value rather than a wish to toggle, so the action means the same whatever the
    // state is when it is handled.
    actions.push_back(action::SetAnimationLooping{playback.looping});
}

/// Returns to the rest pose and, pressed again, plays the clip from its start.
void show_rest_pose_button(PlaybackView& playback, UiActions& actions) {
    const bool at_rest = playback.state == PlaybackState::Stopped;
    // Without clips there is nothing to start, so the button then keeps its reset tooltip and
    // sends a stop even at rest.
    const bool starts = at_rest && !playback.clip_names.empty();
    const auto tooltip = tr(starts ? "animation.play" : "animation.reset_pose");
    if (!nav_icon_button(tooltip, NavIcon::RestPose, {.selected = at_rest}).clicked) return;

    // The copy is brought to the same outcome as the action: playing or stopped, at time 0, with
    // the selected clip as the current one.
    playback.state = starts ? PlaybackState::Playing : PlaybackState::Stopped;
    playback.clip = playback.selected_clip;
    playback.time = 0;
    // One branch is converted by hand, because the two action types have no common type of their
    // own.
    actions.push_back(starts ? UiAction(action::PlayClip{playback.selected_clip}) : action::StopAnimation{});
}

}  // namespace

void show_animation_controls(PlaybackView& playback, bool& show_skeleton, UiActions& actions) {
    if (!playback.clip_names.empty()) {
        show_transport(playback, actions);
        divider();
        show_clip_choices(playback, actions);
        divider();
        show_loop_button(playback, actions);
        divider();
    }
    // The exclusive or flips the flag on a click and leaves it as it is otherwise.
    show_skeleton ^= nav_icon_button(tr("animation.skeleton"), NavIcon::Skeleton, {.selected = show_skeleton}).clicked;
    divider();
    show_rest_pose_button(playback, actions);
    divider();
}

}  // namespace kestrune
