/*
 * Puts together the description of a loaded model from its import summary and materials, then
 * makes one pass over the material slots for the texture counts, which are worked out last, from
 * the finished object.
 */
#include "scene/model_inspection.hpp"

#include <unordered_set>

namespace kestrune {

ModelInspection build_model_inspection(ImportSummary summary, std::vector<MaterialTextureInfo> materials,
                                       std::optional<std::vector<HierarchyNode>> hierarchy) {
    ModelInspection inspection{std::move(summary), std::move(materials)};
    if (hierarchy) inspection.hierarchy = *std::move(hierarchy);
    collect_texture_stats(inspection);
    return inspection;
}

void collect_texture_stats(ModelInspection& inspection) {
    std::unordered_set<std::string_view> paths;
    std::size_t missing = 0;
    for (const auto& material : inspection.materials) {
        for (std::size_t slot = 0; slot < texture_slot_count; ++slot) {
            if (material.previews[slot]) {
                // A path used by several slots counts once: two materials that share one image and
                // a third that misses its own give 1 and 1.
                paths.insert(material.previews[slot]->source_path);
            } else if (material.missing[slot]) {
                ++missing;
            }
        }
    }
    inspection.texture_count =
        inspection.materials.empty() ? count_texture_roles(inspection) : saturating_u32(paths.size());
    inspection.embedded_texture_count = saturating_u32(missing);
}

}  // namespace kestrune
