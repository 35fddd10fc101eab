/*
 * Lays out, senses and paints the standard widgets in a single call each. A widget first takes its
 * place through widget() or allocate(), then paints into the rectangle it got, so its colours can
 * follow the response of the same frame. Later paint covers earlier paint, which makes the order
 * of the calls matter. Nothing is remembered here between frames: the slider's value and the
 * arrow's openness belong to the caller.
 */
#include "framework/widgets.hpp"

#include <algorithm>
#include <array>

#include "framework/context.hpp"
#include "framework/layout.hpp"
#include "framework/paint.hpp"
#include "framework/text.hpp"

namespace kestrune::ui {
namespace {

constexpr float button_corner_radius = 4;
constexpr float slider_track_width = 3, slider_knob_radius = 6;
constexpr float min_progress_bar_width = 96;

Vec2 rotated(Vec2 v, float angle) {
    const float cosine = std::cos(angle), sine = std::sin(angle);
    return {v.x * cosine - v.y * sine, v.x * sine + v.y * cosine};
}

}  // namespace

// Held is tested before hovered, since a pressed widget usually has the pointer over it too.
const WidgetVisuals& visuals_for(const Response& response) {
    return response.held ? visuals().active : response.hovered ? visuals().hovered : visuals().inactive;
}

// The expansion widens only what is painted; the rectangle that was laid out stays the same.
void paint_widget_background(const Response& response, Corners corners) {
    const auto& look = visuals_for(response);
    paint_rect(response.rect.grown(look.expansion), corners, look.fill, look.outline);
}

Response button(std::string_view text, const ButtonOptions& options) {
    TextStyle style{.size = options.text_size};
    // The text gets the width less the padding on both sides: a given width of 100 leaves 92.
    // Measuring with this limit keeps `needed` from outgrowing a given width.
    style.max_width = (options.size.x > 0 ? options.size.x : available_width()) - 2 * button_padding.x;
    const Vec2 needed = text_size(text, style) + 2.0f * button_padding;
    const Vec2 size = glm::max(needed, glm::max(options.size, Vec2(0, interact_height)));

    Response response;
    enabled_if(options.enabled, [&] {
        response = widget(text, size);
        if (options.framed || response.hovered || response.held)
            paint_widget_background(response, button_corner_radius);
        if (options.selected) stroke_rect(response.rect, button_corner_radius, {1, accent()});
        style.color = options.selected ? accent_text() : visuals_for(response).text;
        paint_text(response.rect.center(), anchor::center, text, style);
    });
    return response;
}

void separator() {
    constexpr float room = 6;
    const Stroke stroke = visuals().noninteractive.outline;
    if (is_horizontal()) {
        const Rect rect = allocate({room, available_height()});
        paint_line(rect.at(anchor::top), rect.at(anchor::bottom), stroke);
    } else {
        const Rect rect = allocate({available_width(), room});
        paint_line(rect.at(anchor::left), rect.at(anchor::right), stroke);
    }
}

void spinner() {
    constexpr float side = interact_height, width = 2, sweep = 1.5f * pi;
    const Rect rect = allocate(Vec2(side));
    request_frame();
    // The remainder is taken in double before narrowing, so the angle stays smooth however large
    // the time grows. One turn takes a second: a time of 7.25 starts the arc at a quarter turn.
    const auto start = static_cast<float>(std::fmod(input().time, 1.0)) * 2 * pi;
    std::array<Vec2, 24> arc;
    for (std::size_t i = 0; i < arc.size(); ++i)
        arc[i] = rect.center() + rotated({side / 2 - width, 0}, start + sweep * static_cast<float>(i) / arc.size());
    paint_polyline(arc, {width, visuals().strong_text});
}

void progress_bar(float fraction, std::string_view text) {
    const Rect track = allocate({std::max(available_width(), min_progress_bar_width), interact_height});
    const float radius = track.height() / 2;
    const Vec2 text_position = track.at(anchor::left) + Vec2(item_spacing.x, 0);
    paint_rect(track, radius, visuals().extreme_background);
    paint_text(text_position, anchor::left, text, {.color = visuals().inactive.text});
    // The text is painted twice at one position, and the clip lets the second, black copy show
    // only over the filled part, so a letter across the edge changes colour there. At 0.25 a track
    // 200 wide is filled for 50.
    clipped({track.min, track.at({std::clamp(fraction, 0.0f, 1.0f), 1})}, [&] {
        paint_rect(track, radius, accent());
        paint_text(text_position, anchor::left, text, {.color = black});
    });
}

Response slider(std::string_view name, float& value, float low, float high, float default_value) {
    auto response = widget(name, {available_width(), interact_height}).cursor(Cursor::ResizeHorizontal);
    // The track is inset by the knob's radius, so that at either end the resting knob stays within
    // the widget.
    const Rect span =
        response.rect.shrunk(Margin::symmetric(slider_knob_radius, (interact_height - slider_track_width) / 2));
    const float before = value;
    // Tested before the drag, or the press that completes the double click would put the value
    // under the pointer instead.
    if (response.double_clicked) {
        value = default_value;
    } else if (response.held && input().pointer) {
        // The value follows the pointer's place on the track: 50 along a span of 200, from 0 to
        // 10, gives 2.5. A pointer past an end gives that end's value.
        value = std::lerp(low, high,
                          std::clamp((input().pointer->x - span.min.x) / std::max(span.width(), 1.0f), 0.0f, 1.0f));
    }
    response.changed = value != before;

    // Clamped for drawing only: a value outside the range shows at an end and is not altered.
    // `low` and `high` must differ, as their distance divides.
    const float fraction = std::clamp((value - low) / (high - low), 0.0f, 1.0f);
    paint_rect(span, slider_track_width, faded(secondary_text, 0.35f));
    paint_rect({span.min, span.at({fraction, 1})}, slider_track_width, accent());
    paint_circle(span.at({fraction, 0.5f}), slider_knob_radius + (response.hovered || response.held ? 1 : 0),
                 primary_text);
    return response;
}

Response collapsing_arrow(std::string_view name, Vec2 size, float openness) {
    const auto response = widget(name, size);
    // Offsets are from the centre, with y downwards. At an openness of 1 the tip at (3.5, 0) turns
    // to (0, 3.5), and values between give the angles in between.
    const auto corner = [&](float x, float y) { return response.rect.center() + rotated({x, y}, openness * pi / 2); };
    paint_triangle(corner(3.5f, 0), corner(-2.5f, 4), corner(-2.5f, -4), visuals_for(response).text);
    return response;
}

Response image(const Texture& texture, Vec2 size, Corners corners) {
    const auto response = widget("image", size, Sense::Hover);
    paint_image(texture, response.rect, white, corners);
    return response;
}

}  // namespace kestrune::ui
