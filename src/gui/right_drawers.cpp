/*
 * Maps each sidebar tab to the panel it stands for and frames that panel in one of two ways. The
 * three drawers show a fixed panel below a title with a close button, while the sidebar shows the
 * panel of the tab stored in the shell's state. Both ways go through `show_panel`, so a panel has
 * the same content in either place.
 */
#include "gui/right_drawers.hpp"

#include "gui/gui_state.hpp"
#include "gui/panels/lighting_panel.hpp"
#include "gui/panels/view_panel.hpp"
#include "gui/shared/drawer_header.hpp"
#include "gui/shared/widgets.hpp"

namespace kestrune {
namespace {

constexpr float tab_side = 36;

struct Tab {
    SidebarTab tab;
    std::string_view id;
    NavIcon icon;
    std::string_view tooltip_key;
};

// The buttons are drawn in this order.
constexpr Tab tabs[] = {{SidebarTab::ModelInfo, "sidebar_tab_info", NavIcon::Info, "menu.model_info"},
                        {SidebarTab::View, "sidebar_tab_view", NavIcon::Eye, "menu.view"},
                        {SidebarTab::Lighting, "sidebar_tab_lighting", NavIcon::Sun, "menu.lighting"}};

void sidebar_tab_bar(SidebarTab& selected) {
    for (const auto& [tab, id, icon, tooltip_key] : tabs) {
        // `selected` can change halfway through the loop: buttons after the clicked one already
        // see the new tab, those up to it show the change at the next draw.
        if (icon_button(id, icon, tr(tooltip_key), selected == tab, tab_side)) selected = tab;
    }
}

void show_panel(GuiState& gui, SidebarTab panel) {
    // The info panel needs the inspection of a loaded model, so a message takes its place until
    // there is one.
    if (panel == SidebarTab::ModelInfo && !gui.model.model_inspection)
        return empty_state_label(tr("tools.no_model_loaded"));
    switch (panel) {
        case SidebarTab::View: ui::scroll_area("view_panel", [&] { show_view_panel(gui); }); break;
        case SidebarTab::Lighting: ui::scroll_area("lighting_panel", [&] { show_lighting_panel(gui); }); break;
        case SidebarTab::ModelInfo: ui::scroll_area("model_info_panel", [&] { show_model_info_panel(gui); }); break;
    }
}

void show_titled_panel(GuiState& gui, SidebarTab panel, std::string_view title_key) {
    // A click only changes the drawers' state; the rest of this drawer is still drawn in this
    // call.
    if (drawer_header({}, tr(title_key)).close_clicked) close_right_drawers(gui.drawers);
    ui::separator();
    show_panel(gui, panel);
}

}  // namespace

void show_view_drawer(GuiState& gui) { show_titled_panel(gui, SidebarTab::View, "view_panel.title"); }

void show_lighting_drawer(GuiState& gui) { show_titled_panel(gui, SidebarTab::Lighting, "lighting_panel.title"); }

void show_model_info_drawer(GuiState& gui) { show_titled_panel(gui, SidebarTab::ModelInfo, "menu.model_info"); }

void show_sidebar_panel(GuiState& gui) {
    // Drawn before the panel, so a clicked tab opens in the same call.
    ui::row(tab_side, [&] { sidebar_tab_bar(gui.shell.sidebar_tab); });
    ui::space(8);
    show_panel(gui, gui.shell.sidebar_tab);
}

}  // namespace kestrune
