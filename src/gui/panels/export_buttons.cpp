/*
 * Draws two full-width buttons and answers a click by queuing the matching action in `actions`,
 * without doing the work itself.
 */
#include "gui/panels/export_buttons.hpp"

#include "gui/shared/widgets.hpp"

namespace kestrune {

void show_export_buttons(UiActions& actions) {
    if (quiet_wide_button(tr("tools.model_inspection")).clicked) actions.push_back(action::SaveInspectionReport{});
    if (quiet_wide_button(tr("menu.export_raw_data")).clicked) actions.push_back(action::ExportRawData{});
}

}  // namespace kestrune
