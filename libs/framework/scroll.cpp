/*
 * Lays out content larger than its view, shifted by an offset and clipped, and moves that offset
 * by wheel, handle and request. The state of an area is kept under the id of its name. A frame
 * first glides the offset towards its target, then lays out and measures the content, and last
 * takes input against the new size, so the content moves in the next layout. Lists of equal rows
 * lay out just the rows that the clip rectangle touches.
 */
#include "framework/scroll.hpp"

#include <algorithm>
#include <cmath>

#include "framework/context_state.hpp"
#include "framework/motion.hpp"
#include "framework/paint.hpp"

namespace kestrune::ui {
namespace {

constexpr int horizontal = 0, vertical = 1;
constexpr float bar_width = 8, dormant_bar_width = 3, min_handle_length = 12;
constexpr float track_opacity = 0.35f, touched_track_opacity = 0.55f;
constexpr float handle_opacity = 0.55f, touched_handle_opacity = 0.9f;
/// An area that holds more than it shows says so before the pointer comes: its handle shows, thin and faint.
constexpr float dormant_handle_visibility = 0.5f;
constexpr float min_scrolled_size = 64;
/// The share of the remaining way that the offset covers falls off at this rate per second.
constexpr float glide_rate = 28;
/// Outlines and focus rings reach a little beyond their widgets.
constexpr float clip_margin = 3;

// The exponential makes the pace independent of the frame rate: at 1/60 s a step covers 1 -
// exp(-28 / 60), about 37% of the way. Under half a point it jumps to the target, so that the
// glide ends and stops requesting frames.
void glide(ScrollState& scroll) {
    const float way = scroll.target - scroll.offset;
    scroll.offset += std::abs(way) < 0.5f ? way : way * (1 - std::exp(-glide_rate * input().delta_time));
    if (scroll.offset != scroll.target) request_frame();
}

/// Lays the content out, moved by the offset, and returns its size.
Vec2 show_content(std::string_view name, const Rect& view, int axis, float offset, Body body) {
    Rect content = view, clip = view.grown(clip_margin);
    // A long list can be higher still than `unbounded`.
    if (axis == horizontal) clip.max.y = current().scope.clip.max.y;
    // The shift lands on whole pixels: 10.3 at 2 pixels per point becomes 21 / 2 = 10.5.
    content.min[axis] -= std::round(offset * pixels_per_point()) / pixels_per_point();
    content.max[axis] = content.min[axis] + unbounded;
    clip.min[axis] = view.min[axis];
    clip.max[axis] = view.max[axis];
    Vec2 size{0};
    clipped(clip, [&] { scope(name, [&] { size = place(content, top_down, body); }); });
    return size;
}

Rect bar_track(const Rect& outer, int axis, float width) {
    Rect track = outer;
    track.min[1 - axis] = outer.max[1 - axis] - width;
    return track;
}

// Needs content longer than the view, since `range` is a divisor. A view of 200 over content of
// 800 gives a handle of 50 and a travel of 150; at offset 300 of 600 the handle starts 75 along
// the track.
void show_bar(ScrollState& scroll, const Response& whole, int axis) {
    const float view = whole.rect.size()[axis], range = scroll.content[axis] - view;
    const float length = std::min(std::max(view * view / scroll.content[axis], min_handle_length), view);
    const float travel = std::max(view - length, 1.0f);
    const auto handle_start = [&] { return whole.rect.min[axis] + scroll.offset / range * travel; };

    const auto bar = interact("scroll_bar", bar_track(whole.rect, axis, bar_width));
    if (bar.held && input().pointer) {
        // Where the handle was taken hold of; a press beside it takes it by the middle.
        float& grip = current().sizes[bar.id].x;
        const float pointer = (*input().pointer)[axis];
        if (input().pressed) grip = pointer - handle_start();
        if (grip < 0 || grip > length) grip = length / 2;
        // Offset and target move together, so the handle follows the pointer without gliding.
        scroll.offset = scroll.target =
            std::clamp((pointer - grip - whole.rect.min[axis]) / travel, 0.0f, 1.0f) * range;
    }

    const float awake = animate_bool(make_id(bar.id, "awake"), whole.contains_pointer || bar.held);
    const float touched = animate_bool(make_id(bar.id, "touched"), bar.hovered || bar.held);
    const Rect track = bar_track(whole.rect, axis, std::lerp(dormant_bar_width, bar_width, touched));
    Rect handle = track;
    handle.min[axis] = handle_start();
    handle.max[axis] = handle.min[axis] + length;
    const auto& look = visuals();
    paint_rect(track, bar_width,
               faded(look.extreme_background, awake * std::lerp(track_opacity, touched_track_opacity, touched)));
    const float handle_visibility = std::lerp(dormant_handle_visibility, 1.0f, awake);
    paint_rect(
        handle, bar_width,
        faded(look.inactive.text, handle_visibility * std::lerp(handle_opacity, touched_handle_opacity, touched)));
}

void handle_scrolling(std::string_view name, ScrollState& scroll, const Rect& outer, int axis) {
    const auto whole = interact(name, outer, Sense::Hover);
    const float range = std::max(scroll.content[axis] - outer.size()[axis], 0.0f);
    // Clamped first, as the content may have shrunk; otherwise that change alone would pass for a
    // scroll and swallow the wheel.
    const float before = std::clamp(scroll.target, 0.0f, range);
    float& wheel = current().input.scroll[axis];
    scroll.target = std::clamp(before - (whole.contains_pointer ? wheel : 0), 0.0f, range);
    // Inner areas get here first, and leave the wheel to the outer ones once they have reached their end.
    if (scroll.target != before) wheel = 0;
    scroll.offset = std::clamp(scroll.offset, 0.0f, range);
    if (range > 0.5f) show_bar(scroll, whole, axis);
    // Judged by the target, so it already holds while the offset is still gliding to the end, and
    // also when everything fits.
    scroll.shows_end = scroll.target >= range;
}

void reveal(ScrollState& scroll, const Rect& view, const Rect& wanted) {
    const float above = wanted.min.y - view.min.y, below = wanted.max.y - view.max.y;
    // Goes down no further than brings the top of `wanted` to the top of the view, so one that is
    // too tall shows its beginning. In a view from 100 to 300, a rectangle from 320 to 350 moves
    // the target by 50; so does one from 150 to 400, where the top sets the limit.
    if (above < 0 || below > 0) scroll.target = scroll.offset + std::min(above, std::max(below, 0.0f));
}

}  // namespace

Rect scroll_area(std::string_view name, Body body) { return scroll_area(name, {}, body); }

Rect scroll_area(std::string_view name, const ScrollOptions& options, Body body) {
    auto& state = current();
    auto& scroll = state.scrolls[make_id(name)];
    glide(scroll);
    const float height = options.max_height.value_or(std::max(available_height(), min_scrolled_size));
    const bool has_bar = !options.max_height || scroll.content.y > height;
    Rect outer = Rect::from_size(available_rect().min, {available_width(), height});

    // A request belongs to the innermost vertical area: one made earlier for the outer area is set
    // aside while the body runs, then restored.
    const auto outer_request = std::exchange(state.frame.scroll_request, std::nullopt);
    const Rect view = outer.shrunk({.right = has_bar ? scroll_bar_room : 0});
    scroll.content = show_content(name, view, vertical, scroll.offset, body);
    if (const auto request = std::exchange(state.frame.scroll_request, outer_request)) reveal(scroll, view, *request);

    // `shows_end` is still the last frame's answer, from before the new content. The target
    // overshoots here, and `handle_scrolling` clamps it.
    if (options.stick_to_end && scroll.shows_end) scroll.target = scroll.content.y;

    if (options.max_height) outer.max.y = outer.min.y + std::min(height, scroll.content.y);
    allocate(outer.size());
    handle_scrolling(name, scroll, outer, vertical);
    return outer;
}

Rect horizontal_scroll_area(std::string_view name, Body body) {
    auto& scroll = current().scrolls[make_id(name)];
    glide(scroll);
    const Rect view = Rect::from_size(available_rect().min, {available_width(), unbounded});
    scroll.content = show_content(name, view, horizontal, scroll.offset, body);
    const Rect outer = Rect::from_size(view.min, {view.width(), scroll.content.y});
    allocate(outer.size());
    // Inside a vertical area the bar stays at the lower edge of what can be seen.
    const float bottom = std::min(outer.max.y, current().scope.clip.max.y);
    handle_scrolling(name, scroll, {outer.min, {outer.max.x, bottom}}, horizontal);
    return outer;
}

void visible_rows(std::size_t count, float row_height, FunctionRef<void(std::size_t)> body) {
    if (count == 0) return;
    const Scope& outer = current().scope;
    const float gap = outer.region->spacing.y, pitch = row_height + gap;
    const Rect first = Rect::from_size(available_rect().min, {available_width(), row_height});
    const auto row_at = [&](float y) {
        // Clamped before the cast, because a negative float has no valid unsigned value.
        return static_cast<std::size_t>(std::clamp((y - first.min.y) / pitch, 0.0f, static_cast<float>(count)));
    };
    float width = 0;
    // With rows of 20 and a gap of 4, a clip from 100 to 300 below the first row's top gives 100 /
    // 24 = 4 and 324 / 24 = 13, so rows 4 to 12 are laid out.
    for (std::size_t i = row_at(outer.clip.min.y), end = row_at(outer.clip.max.y + pitch); i < end; ++i) {
        const Rect rect = first.moved({0, static_cast<float>(i) * pitch});
        scope(std::to_string(i), [&] { width = std::max(width, place(rect, top_down, [&] { body(i); }).x); });
    }
    allocate({width, static_cast<float>(count) * pitch - gap});
}

void scroll_to(const Rect& rect) { current().frame.scroll_request = rect; }

}  // namespace kestrune::ui
