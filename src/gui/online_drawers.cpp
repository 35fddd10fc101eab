/*
 * Frames two panels as drawers: a header whose close button clears the drawer's flag, a separator,
 * and the panel itself, fed from the shared state.
 */
#include "gui/online_drawers.hpp"

#include "gui/gui_state.hpp"
#include "gui/shared/drawer_header.hpp"
#include "gui/shared/widgets.hpp"
#include "utils/translate.hpp"

namespace kestrune {

void show_generate_drawer(GuiState& gui) {
    // Clearing the flag does not cut this frame short; the contents below are still drawn once
    // more.
    if (drawer_header_with_icon(NavIcon::Sparkles, tr("menu.generate"))) gui.drawers.generate_drawer_open = false;
    ui::separator();
    // As wide as the other drawers' contents, which end where their scroll bars begin.
    ui::box(ui::available_rect().size() - Vec2(ui::scroll_bar_room, 0),
            [&] { show_generate_panel(gui.generate_form, gui.generation, gui.api, gui.services, gui.actions); });
}

void show_feedback_drawer(GuiState& gui) {
    if (drawer_header_with_icon(NavIcon::MessageSquare, tr("feedback.title"))) gui.drawers.feedback_drawer_open = false;
    ui::separator();
    // Scrolls as a whole, whereas the generate panel is given a box of fixed size.
    ui::scroll_area("feedback", [&] {
        show_feedback_form(gui.feedback, {gui.log.entries, gui.model.current_model_path, gui.services, gui.platform});
    });
}

}  // namespace kestrune
