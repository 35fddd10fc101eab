#pragma once

#include <variant>

#include "base/on_demand.hpp"
#include "base/result.hpp"
#include "model-import/diagnostic_mesh.hpp"
#include "model-import/import_summary.hpp"
#include "model-import/imported_scene.hpp"
#include "model-import/polygon_mesh.hpp"

namespace kestrune {

enum class ImportFormat : std::uint8_t { Obj, Gltf, Glb, Fbx, Pmx, Stl, Ply, Format3mf, Usd, None = 255 };

/// In any letter case.
ImportFormat format_from_extension(std::string_view path);

struct GltfSource;
struct PmxModel;

/// The parsed file, kept for the formats whose runtime loader reads it again.
using SourceDocument = std::variant<std::shared_ptr<const GltfSource>, std::shared_ptr<const PmxModel>>;

/// Everything that one import yields.
struct ImportedModel {
    std::string source_path;
    ImportFormat format = ImportFormat::None;
    ImportedScene scene;
    ImportSummary summary;
    std::optional<SourceDocument> source_document;

    OnDemand<DiagnosticMesh> diagnostic_mesh;
    /// The text of the raw data export (GLB, OBJ, FBX). FBX reads its file again for it and for `polygon_meshes`, and
    /// gives nothing once the file has changed.
    OnDemand<Result<std::string>> raw_json;
    /// OBJ, PLY and FBX.
    OnDemand<std::vector<PolygonMesh>> polygon_meshes;

    /// FBX: the file's own axes and unit, until `apply_source_axis` moves them into the scene.
    std::optional<Mat4> parsed_coordinate_transform;
    Vec3 up_axis{0.0f, 1.0f, 0.0f};
};

/// The retained `GltfSource` or `PmxModel`, or null when the model has none of that kind.
template <class Document>
const Document* source_document_of(const ImportedModel& model) {
    if (!model.source_document) return nullptr;
    const auto* held = std::get_if<std::shared_ptr<const Document>>(&*model.source_document);
    return held ? held->get() : nullptr;
}

/// What every reader starts its result from. It totals the summary's `faces` from the three kinds.
ImportedModel make_imported_model(std::string path, ImportedScene scene, ImportSummary summary);

/// Sets the scene's `source_axis` by the format, and clears `parsed_coordinate_transform`.
void apply_source_axis(ImportedModel& model);

}  // namespace kestrune
