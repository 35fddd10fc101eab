/*
 * Lays out the label and value rows of the panel, where a clickable row is a plain one with a
 * click area over its whole rectangle.
 */
#include "gui/panels/model_info/rows.hpp"

#include "gui/shared/widgets.hpp"

namespace kestrune::model_info {

ui::Rect info_row(std::string_view label, std::string_view value, std::optional<ui::Color> label_color) {
    return ui::row([&] {
        color_label(label, label_color);
        ui::row_from_right([&] { ui::label(value, {.color = ui::primary_text, .wrap = true}); });
    });
}

bool toggle_info_row(std::string_view label, std::string_view value, bool clickable, bool active) {
    // A row that is on but not clickable keeps the secondary colour, so the accent also tells that
    // it can be switched off.
    const ui::Rect row = info_row(label, value, accent_if(clickable && active).value_or(ui::secondary_text));
    return clickable && ui::interact(label, row).cursor(ui::Cursor::PointingHand).clicked;
}

void switch_mark(bool on) {
    if (on)
        ui::label("✓");
    else
        color_label("—", ui::visuals().weak_text);
}

}  // namespace kestrune::model_info
