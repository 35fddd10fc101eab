/*
 * Resets the interface's view of a model when a new one is installed, sizing each list of switches
 * from the inspection so that panels can index them by material or draw unit.
 */
#include "gui/model_view.hpp"

#include <algorithm>

namespace kestrune {

void install_model_inspection(ModelView& model, std::shared_ptr<const ModelInspection> inspection) {
    // At least one slot exists even for a model without materials; a count of 2 with 3 listed
    // materials gives 3.
    const auto material_count = std::max({inspection->material_count, inspection->materials.size(), std::size_t{1}});
    PerSlot<bool> all_slots;
    std::ranges::fill(all_slots, true);

    auto& switches = model.switches;
    switches.texture_slot_flags.assign(material_count, all_slots);
    switches.vertex_color_flags = inspection->material_vertex_colors;
    // Cuts or pads the imported flags to the same length as the texture slots.
    switches.vertex_color_flags.resize(material_count);
    switches.mesh_visibility.assign(max_hierarchy_index(inspection->hierarchy), true);
    model.selection.reset();
    // Moved last, because the lines above still read through the pointer.
    model.model_inspection = std::move(inspection);
    ++model.model_revision;
}

std::size_t max_hierarchy_index(const std::vector<HierarchyNode>& roots) {
    // The importers have cut these trees off at `max_hierarchy_depth`.
    std::size_t end = 0;
    for (const auto& node : roots) {
        // Indices start at 0, so a highest mesh of 4 needs 5 entries.
        for (const auto mesh : node.meshes) end = std::max(end, mesh + 1);
        end = std::max(end, max_hierarchy_index(node.children));
    }
    return end;
}

bool has_animation(const ModelView& model, const PlaybackView& playback) {
    return !playback.clip_names.empty() || (model.model_inspection && model.model_inspection->animation_count > 0);
}

}  // namespace kestrune
