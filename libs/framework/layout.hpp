#pragma once

// Items are placed one after the other in the current region. A container makes a region for its body and then takes
// room in its parent like any other item; each returns the room it took.

#include "framework/interaction.hpp"
#include "framework/theme.hpp"

namespace kestrune::ui {

enum class Direction { Down, Right, Left };
enum class Align { Start, Center, End };

struct Layout {
    Direction direction = Direction::Down;
    /// Across the direction.
    Align align = Align::Start;
    /// Only for `Direction::Right`: items that do not fit start a new line.
    bool wrap = false;
};

inline constexpr Layout top_down{};
inline constexpr Layout top_down_centered{Direction::Down, Align::Center};
inline constexpr Layout left_to_right{Direction::Right, Align::Center};
inline constexpr Layout right_to_left{Direction::Left, Align::Center};

/// What is left of the current region. Its size is `unbounded` along a scrolling direction.
Rect available_rect();
float available_width();
float available_height();
/// Whether the current region is a row.
bool is_horizontal();

/// Takes room for one item, followed by the region's spacing.
Rect allocate(Vec2 size);
/// Leaves a further gap along the region's direction.
void space(float length);
/// Sets the gap between items for the rest of this region and the regions inside it.
void set_spacing(Vec2 spacing);
void set_spacing_x(float spacing);
void set_spacing_y(float spacing);

/// Left to right with the items centred vertically. The row grows to its tallest item.
Rect row(Body body);
Rect row(float height, Body body);
/// Right to left from the right edge. Inside a row it fills the rest of that row.
Rect row_from_right(Body body);
/// A row with `right` laid out from the right edge first and `left` in what remains, so a long label gives way.
Rect split_row(Body left, Body right);
/// Left to right in lines of at least `line_height`.
Rect wrapping_row(float line_height, Body body);

/// Top to bottom, as large as its content.
Rect column(Body body);
/// Top to bottom, exactly `width` wide.
Rect column(float width, Body body);
/// Columns of equal width across the region; `body` is called with the index of each.
Rect columns(int count, FunctionRef<void(int)> body);

/// Exactly `size` large, whatever its content needs.
Rect box(Vec2 size, Body body);
Rect box(Vec2 size, Layout layout, Body body);
/// Lays `body` out in `rect` without taking room, and returns the size of the content.
Vec2 place(const Rect& rect, Layout layout, Body body);

struct FrameStyle {
    Margin margin;
    Corners corners;
    Color fill = transparent;
    Stroke stroke;
    Shadow shadow;
};

FrameStyle window_frame();
FrameStyle popup_frame();

void paint_frame(const Rect& rect, const FrameStyle& style);

/// A column with a margin and a background, as large as its content.
Rect frame(const FrameStyle& style, Body body);

}  // namespace kestrune::ui
