/*
 * Shows a model's texture layout over a checkerboard, with zoom and pan. The view holds the state
 * for one model revision and starts afresh when the revision changes. Each call takes the input
 * first, then turns zoom and pan into a placement in pixels, and renders the wireframe again only
 * if that placement differs from the last one. Pan and canvas are in points, so `paint_layout`
 * scales them on the way to the picture and back again for painting.
 */
#include "gui/panels/uv_editor_panel.hpp"

#include <algorithm>

#include "framework/ui.hpp"
#include "utils/translate.hpp"

namespace kestrune {
namespace {

constexpr float smallest_canvas = 64;
constexpr ui::Color dark_square{35, 35, 38}, light_square{52, 52, 56};
constexpr ui::Color edge_color{220, 220, 228}, outline_color{160, 160, 170}, hint_color{150, 150, 158};

void paint_checkerboard(const ui::Rect& canvas) {
    constexpr float cells_across = 24;

    // The squares follow the width: 480 points give a side of 20. Rounding the counts up lets the
    // last row and column run past the edge, where the caller's clip cuts them off.
    const float side = std::max(canvas.width() / cells_across, 1.0f);
    const glm::ivec2 cells(glm::ceil(canvas.size() / side));
    ui::paint_rect(canvas, 0, dark_square);
    for (int row = 0; row < cells.y; ++row) {
        // Even rows start at column 1 and odd rows at column 0, which staggers the light squares
        // over the dark ground.
        for (int column = 1 - row % 2; column < cells.x; column += 2) {
            ui::paint_rect(ui::Rect::from_size(canvas.min + side * Vec2(column, row), Vec2(side)), 0, light_square);
        }
    }
}

/// The point of the layout that is under the pointer stays there.
void zoom_at_pointer(UvEditorView& view, Vec2 pointer_from_centre, float scroll) {
    constexpr float least_zoom = 0.9f, most_zoom = 4, points_per_step = 50;
    // Each 50 points of scroll multiply the zoom by 1.1, and 50 points back divide it again, so
    // the way back ends at the same zoom unless a limit was hit.
    const float zoom = std::clamp(view.zoom * std::pow(1.1f, scroll / points_per_step), least_zoom, most_zoom);
    // Needs the old zoom, so it comes before the assignment below. With the pointer at 100 and the
    // pan at 20, going from zoom 1 to 2 gives 100 - 80 * 2 = -60. At a limit the clamped ratio is
    // 1 and the pan stays put.
    view.pan = pointer_from_centre - (pointer_from_centre - view.pan) * (zoom / view.zoom);
    view.zoom = zoom;
}

void navigate(UvEditorView& view, const ui::Response& canvas) {
    const auto& input = ui::input();
    if (canvas.hovered && input.pointer && input.scroll.y != 0) {
        zoom_at_pointer(view, *input.pointer - canvas.rect.center(), input.scroll.y);
    }
    view.pan += canvas.drag_delta;
}

void paint_layout(UvEditorView& view, const ui::Rect& canvas) {
    constexpr float fit = 0.92f;
    const float scale = ui::pixels_per_point();
    // At zoom 1 the unit square takes up 92% of the canvas's shorter side.
    const float side = fit * std::min(canvas.width(), canvas.height()) * view.zoom;
    const UvPlacement placement{glm::round(canvas.size() * scale), (canvas.size() / 2.0f + view.pan) * scale,
                                side * scale, scale};
    // A fresh view holds a placement with an empty picture, which differs from that of a real
    // canvas, so the first picture gets drawn.
    if (std::exchange(view.wireframe_placement, placement) != placement) {
        view.wireframe.replace(draw_uv_wireframe(*view.layout, placement));
    }

    // Snapped to whole pixels, and painted at the picture's own size, so that its pixels meet the
    // screen's one to one and the thin lines stay sharp. At a scale of 1.5, a corner at 10.5 is
    // pixel 15.75 and moves to 16.
    const Vec2 corner = glm::round(canvas.min * scale) / scale;
    ui::paint_image(view.wireframe, ui::Rect::from_size(corner, placement.picture_size / scale), edge_color);
    ui::stroke_rect(ui::Rect::centered(canvas.center() + view.pan, Vec2(side)), 0, {1, outline_color});
}

/// On a plate, since the layout may run under it.
void paint_zoom_hint(const ui::Rect& canvas) {
    using ui::anchor::bottom_left;
    const auto hint = tr("uv_editor.zoom_hint");
    const ui::TextStyle style{.size = 10, .color = hint_color};
    const auto rect = ui::Rect::pinned(canvas.at(bottom_left) + Vec2(6, -4), bottom_left, ui::text_size(hint, style));
    ui::paint_rect(rect.grown(ui::Margin::symmetric(3, 1)), 3, dark_square);
    ui::paint_text(rect.min, ui::anchor::top_left, hint, style);
}

}  // namespace

void show_uv_editor_panel(UvEditorView& view, const ModelView& model) {
    // Replacing the whole view drops the old layout, picture, zoom and pan together.
    if (view.model_revision != model.model_revision) view = {.model_revision = model.model_revision};
    if (!view.layout && model.uv_layout) view.layout = model.uv_layout();

    const auto canvas = ui::widget("uv_canvas", glm::max(ui::available_rect().size(), smallest_canvas));
    ui::clipped(canvas.rect, [&] {
        paint_checkerboard(canvas.rect);
        if (view.layout) {
            navigate(view, canvas);
            paint_layout(view, canvas.rect);
            paint_zoom_hint(canvas.rect);
        } else {
            ui::paint_text(canvas.rect.center(), ui::anchor::center, tr("uv_editor.no_model"),
                           {.size = 13, .color = hint_color});
        }
    });
}

}  // namespace kestrune
