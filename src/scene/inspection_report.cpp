/*
 * Gathers the facts of an inspected model, its file's names, a summary of each material and, where
 * a mesh can be had, its diagnosis into one report stamped with the given time.
 */
#include "scene/inspection_report.hpp"

#include "base/path.hpp"
#include "base/text.hpp"

namespace kestrune {
namespace {

MaterialSummary summary_of(const MaterialTextureInfo& material) {
    const auto has = [&](TextureSlot slot) { return material.previews[slot] != nullptr; };
    return {.name = material.name,
            .has_base_color = has(TextureSlot::BaseColor),
            .has_normal = has(TextureSlot::Normal),
            .has_metallic = has(TextureSlot::Metallic),
            .has_roughness = has(TextureSlot::Roughness)};
}

std::string text_or(std::optional<std::string_view> part, std::string_view fallback) {
    return std::string(part && is_valid_utf8(*part) ? *part : fallback);
}

}  // namespace

InspectionReport build_inspection_report(const ModelInspection& inspection, std::string_view model_path,
                                         const OnDemand<std::optional<DiagnosticMesh>>& diagnostic_mesh, WallTime now) {
    // The path keeps what it can of a name that is not UTF-8, while the file name and extension
    // are replaced whole by their fallbacks.
    InspectionReport report{.file = {.path = utf8_lossy(model_path),
                                     .file_name = text_or(file_name(model_path), "unknown"),
                                     .extension = text_or(file_extension(model_path), "")},
                            .facts = inspection,
                            .generated_at = format_local_time(now, "%Y-%m-%d %H:%M:%S")};
    for (const auto& material : inspection.materials) report.materials.push_back(summary_of(material));
    // The function itself may be empty, so it is tested before the call. The mesh lives only for
    // this statement, as the report keeps just the diagnosis.
    if (auto mesh = diagnostic_mesh ? diagnostic_mesh() : std::nullopt) report.mesh_diagnostic = diagnose_mesh(*mesh);
    return report;
}

}  // namespace kestrune
