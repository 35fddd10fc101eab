/*
 * Ties a path to its format and frames the life of an import: `make_imported_model` starts the
 * result with format and face total, and `apply_source_axis` ends it by settling the scene's axes.
 */
#include "model-import/imported_model.hpp"

#include "base/path.hpp"

namespace kestrune {
namespace {

Mat4 source_axis_of(const ImportedModel& model) {
    switch (model.format) {
        case ImportFormat::Obj:
        case ImportFormat::Gltf:
        case ImportFormat::Glb: return y_up_to_z_up;
        // Y-up too, but left-handed.
        case ImportFormat::Pmx: return mat4_mul(y_up_to_z_up, scale_matrix({-1.0f, 1.0f, 1.0f}));
        // The other formats use the matrix their reader left, or stay as they are without one.
        default: return model.parsed_coordinate_transform.value_or(identity_matrix);
    }
}

}  // namespace

ImportFormat format_from_extension(std::string_view path) {
    using enum ImportFormat;
    static constexpr std::pair<std::string_view, ImportFormat> formats[] = {
        {"obj", Obj}, {"gltf", Gltf},     {"glb", Glb}, {"fbx", Fbx},  {"pmx", Pmx},  {"stl", Stl},
        {"ply", Ply}, {"3mf", Format3mf}, {"usd", Usd}, {"usda", Usd}, {"usdc", Usd}, {"usdz", Usd}};

    const auto extension = lower_extension(path);
    for (const auto& [name, format] : formats) {
        if (name == extension) return format;
    }
    return None;
}

ImportedModel make_imported_model(std::string path, ImportedScene scene, ImportSummary summary) {
    // Added in 64 bits, because 4,000,000,000 triangles and 1,000,000,000 quads would wrap to
    // 705,032,704 in 32.
    summary.faces = saturating_u32(std::uint64_t{summary.tri_faces} + summary.quad_faces + summary.ngon_faces);
    // Has to be read before `path` is moved from.
    const auto format = format_from_extension(path);
    return {.source_path = std::move(path), .format = format, .scene = std::move(scene), .summary = std::move(summary)};
}

void apply_source_axis(ImportedModel& model) {
    // Call this once: after the reset, a second call would give an FBX scene the identity.
    model.scene.source_axis = source_axis_of(model);
    model.parsed_coordinate_transform.reset();
}

}  // namespace kestrune
