#pragma once

#include "gui/model_view.hpp"
#include "gui/panels/model_info/hierarchy_rows.hpp"

namespace kestrune::model_info {

struct HierarchyView {
    HierarchyFilter filter;
    /// Made when missing. Whoever changes the model or the filter drops them.
    std::optional<HierarchyRows> rows;
};

struct HierarchyChanges {
    bool visibility_changed = false;
    bool selection_changed = false;
};

/// The node tree of `model`, which edits its mesh visibility and its selection. Only the rows in view are laid out.
HierarchyChanges show_hierarchy_section(HierarchyView& view, ModelView& model);

}  // namespace kestrune::model_info
