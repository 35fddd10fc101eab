/*
 * Places items one after another in the region that the current scope points to. Allocating an
 * item moves the region's advance along its direction and widens the used extent, from which a
 * container learns the size of its content. Containers lay out their body in an inner region first
 * and take room in the parent afterwards. Since alignment needs a size before the body has run,
 * fitted containers and rows remember theirs from frame to frame under their identifier, so the
 * order of containers in a scope matters.
 */
#include "framework/layout.hpp"

#include <algorithm>

#include "framework/context_state.hpp"
#include "framework/paint.hpp"

namespace kestrune::ui {
namespace {

Region& region() { return *current().scope.region; }

// The result indexes a Vec2: 0 is x and 1 is y.
int main_axis(const Layout& layout) { return layout.direction == Direction::Down ? 1 : 0; }

bool runs_backwards(const Layout& layout) { return layout.direction == Direction::Left; }

/// Where an item of `size` would go next. One that is too large across the region overflows at the far side.
Rect next_slot(Vec2 size) {
    const auto& layout = region().layout;
    const int along = main_axis(layout), across = 1 - along;
    const Rect free = available_rect();
    const float share = layout.align == Align::Start ? 0.0f : layout.align == Align::Center ? 0.5f : 1.0f;
    Vec2 corner = free.min;
    if (runs_backwards(layout)) corner[along] = free.max[along] - size[along];
    // In a free height of 40, a centred item of 20 moves down by (40 - 20) * 0.5 = 10. The lower
    // limit of 0 keeps an oversized item at the near edge.
    corner[across] += std::max(free.size()[across] - size[across], 0.0f) * share;
    return Rect::from_size(corner, size);
}

void wrap_before(Region& row, Vec2 size) {
    // The advance already holds the spacing after the last item. With a width of 100, items of 40
    // and a spacing of 8, the third would end at 96 + 40 = 136 and wraps. An item that is first in
    // its line stays there even if it is too wide.
    if (row.advance > 0 && row.advance + size.x > row.bounds.width()) {
        row.line_offset += row.line_height + row.spacing.y;
        // The bounds of a wrapping region are one line high, so their height is the least height
        // of each new line.
        row.line_height = row.bounds.height();
        row.advance = 0;
    }
    row.line_height = std::max(row.line_height, size.y);
}

/// A container that is as large as its content, which `content` lays out in the given bounds and measures. Where the
/// parent's alignment makes the position depend on that size, the size of the last frame is used.
Rect fitted(std::string_view name, FunctionRef<Vec2(const Rect&)> content) {
    const Id id = next_id(name);
    const Vec2 corner = next_slot(current().sizes[id]).min;
    const Vec2 size = content(Rect::from_size(corner, available_rect().size()));
    current().sizes[id] = size;
    // The parent moves on only now, when the size is known. The returned rectangle keeps the
    // corner that the body was laid out at, which can differ from the allocated slot in a frame
    // where the size changes.
    allocate(size);
    return Rect::from_size(corner, size);
}

Rect line(Layout layout, float least_height, Body body) {
    // A row inside a row shares its height.
    const bool nested = is_horizontal();
    const Id id = next_id("row");
    const float height = nested ? available_height() : std::max(least_height, current().sizes[id].y);
    // The items are centred in last frame's height, but the room taken below follows this frame's.
    // As the used height counts the items and not the height on offer, a row shrinks again once a
    // tall item is gone.
    const Vec2 used = place(next_slot({available_width(), height}), layout, body);
    current().sizes[id] = used;
    // A row from the right starts at the far edge and so claims the whole width, however little it
    // contains.
    const float width = runs_backwards(layout) ? available_width() : used.x;
    return allocate({width, nested ? used.y : std::max(least_height, used.y)});
}

}  // namespace

Rect available_rect() {
    const auto& here = region();
    const int along = main_axis(here.layout);
    Rect free = here.bounds.moved({0, here.line_offset});
    if (runs_backwards(here.layout)) {
        free.max[along] -= here.advance;
        // When the items have used up more than the bounds, the rectangle collapses to zero width
        // at the current position rather than turning inside out.
        free.min = glm::min(free.min, free.max);
    } else {
        free.min[along] += here.advance;
        free.max = glm::max(free.min, free.max);
    }
    return free;
}

float available_width() { return available_rect().width(); }

float available_height() { return available_rect().height(); }

bool is_horizontal() { return main_axis(region().layout) == 0; }

Rect allocate(Vec2 size) {
    auto& here = region();
    size = glm::max(size, Vec2(0));
    // Wrapping changes the advance and the line offset, so it must come before the slot is
    // computed.
    if (here.layout.wrap) wrap_before(here, size);
    const Rect slot = next_slot(size);
    const int along = main_axis(here.layout);
    Vec2 reach = size + Vec2(0, here.line_offset);
    reach[along] += here.advance;
    // The used extent leaves out the spacing after the last item. Two items of 20 going down with
    // a spacing of 8 use 48, while the advance stands at 56.
    here.used = glm::max(here.used, reach);
    here.advance += size[along] + here.spacing[along];
    return slot;
}

void space(float length) {
    auto& here = region();
    const int along = main_axis(here.layout);
    here.advance += length;
    // The gap counts as content, but the item spacing before it does not: after one item of 20
    // with a spacing of 8, a space of 10 gives an advance of 38 and a used length of 30.
    here.used[along] = std::max(here.used[along], here.advance - here.spacing[along]);
}

void set_spacing(Vec2 spacing) { region().spacing = spacing; }

void set_spacing_x(float spacing) { region().spacing.x = spacing; }

void set_spacing_y(float spacing) { region().spacing.y = spacing; }

Vec2 place(const Rect& rect, Layout layout, Body body) {
    const ScopeGuard guard;
    auto& scope = current().scope;
    Region inner{.bounds = rect,
                 .layout = layout,
                 .spacing = scope.region ? scope.region->spacing : item_spacing,
                 .line_height = rect.height()};
    // The scope points to a local variable here, so the guard has to restore the old region before
    // anyone uses it again.
    scope.region = &inner;
    body();
    return inner.used;
}

Rect row(Body body) { return row(interact_height, body); }

Rect row(float height, Body body) { return line(left_to_right, height, body); }

Rect row_from_right(Body body) { return line(right_to_left, interact_height, body); }

Rect split_row(Body left, Body right) {
    return row_from_right([&] {
        right();
        // This row is nested in the one from the right, so it gets the width that is left and
        // starts at its left edge.
        row(left);
    });
}

Rect wrapping_row(float line_height, Body body) {
    return fitted("wrapping_row", [&](const Rect& bounds) {
        const Rect first_line = Rect::from_size(bounds.min, {bounds.width(), line_height});
        return place(first_line, {Direction::Right, Align::Center, true}, body);
    });
}

Rect column(Body body) {
    return fitted("column", [&](const Rect& bounds) { return place(bounds, top_down, body); });
}

Rect column(float width, Body body) {
    return fitted("column", [&](const Rect& bounds) {
        // Reports the given width even if the content is narrower or wider; only the height is
        // measured.
        return Vec2(width, place(Rect::from_size(bounds.min, {width, bounds.height()}), top_down, body).y);
    });
}

Rect columns(int count, FunctionRef<void(int)> body) {
    return fitted("columns", [&](const Rect& bounds) {
        const float gap = region().spacing.x;
        // With a width of 316, a gap of 8 and 3 columns, the pitch is 324 / 3 = 108 and a cell is
        // 100 wide: 3 * 100 + 2 * 8 = 316.
        const float pitch = (bounds.width() + gap) / static_cast<float>(count);
        Rect cell = Rect::from_size(bounds.min, {pitch - gap, bounds.height()});
        float height = 0;
        for (int i = 0; i < count; ++i, cell = cell.moved({pitch, 0}))
            height = std::max(height, place(cell, top_down, [&] { body(i); }).y);
        return Vec2(bounds.width(), height);
    });
}

Rect box(Vec2 size, Body body) { return box(size, top_down, body); }

Rect box(Vec2 size, Layout layout, Body body) {
    const Rect rect = allocate(size);
    place(rect, layout, body);
    return rect;
}

FrameStyle window_frame() {
    const auto& look = visuals();
    return {window_margin, window_corner_radius, look.window_fill, look.window_stroke, look.window_shadow};
}

FrameStyle popup_frame() {
    auto style = window_frame();
    style.shadow = visuals().popup_shadow;
    return style;
}

void paint_frame(const Rect& rect, const FrameStyle& style) {
    paint_shadow(rect, style.corners, style.shadow);
    paint_rect(rect, style.corners, style.fill, style.stroke);
}

Rect frame(const FrameStyle& style, Body body) {
    return fitted("frame", [&](const Rect& bounds) {
        Vec2 size{0};
        // The background needs the size that the body yields, so it runs second yet ends up
        // underneath. The margin is taken off the bounds and added back to the size.
        paint_behind([&] { size = place(bounds.shrunk(style.margin), top_down, body) + style.margin.size(); },
                     [&] { paint_frame(Rect::from_size(bounds.min, size), style); });
        return size;
    });
}

}  // namespace kestrune::ui
