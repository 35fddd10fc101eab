#include "loaders/load_model.hpp"

#include <new>

#include "base/file.hpp"
#include "base/text.hpp"
#include "loaders/fbx/load_fbx.hpp"
#include "loaders/finish_model.hpp"
#include "loaders/gltf/load_gltf.hpp"
#include "loaders/pmx/load_pmx.hpp"
#include "loaders/static_scene.hpp"
#include "loaders/usd/load_usd.hpp"
#include "model-import/import_model.hpp"
#include "utils/logger.hpp"

namespace kestrune {
namespace {

Result<RuntimeModel> load_by_format(ImportedModel imported, const LoadOptions& options) {
    switch (imported.format) {
        case ImportFormat::Gltf:
        case ImportFormat::Glb: return load_gltf_model(std::move(imported), options);
        case ImportFormat::Pmx: return load_pmx_model(std::move(imported), options);
        case ImportFormat::Fbx:
            show_meshes_if_all_hidden(imported.scene);
            if (needs_fbx_scene_graph(imported.scene)) {
                return load_fbx_model(imported.scene, std::move(imported.summary), options);
            }
            [[fallthrough]];
        case ImportFormat::Obj:
        case ImportFormat::Stl:
        case ImportFormat::Ply:
        case ImportFormat::Format3mf:
            return install_imported_scene(std::move(imported.scene), std::move(imported.summary), imported.format,
                                          options);
        case ImportFormat::Usd:
        case ImportFormat::None: break;
    }
    return fail("No loader reads this format");
}

Result<ImportedModel> import_again(const std::string& path, const FileStatus& loaded) {
    TRY(check_unchanged(TRY(File::open(path)), path, loaded));
    auto again = import_model(path);
    if (!again) return fail("{}", again.error().message);
    return *std::move(again);
}

/// The report and the raw data export read the file again when they are asked for, so that a model on screen keeps no
/// copy of its import. A file that has changed since it was loaded gives nothing, rather than the facts of another.
void read_again_when_asked(RuntimeModel& model, const std::string& path, const ImportedModel& imported) {
    const auto loaded = file_status(path);
    if (!loaded) return;
    if (imported.diagnostic_mesh) {
        model.diagnostic_mesh = [path, loaded = *loaded]() -> std::optional<DiagnosticMesh> {
            const auto again = import_again(path, loaded);
            if (!again || !again->diagnostic_mesh) return std::nullopt;
            return again->diagnostic_mesh();
        };
    }
    // An FBX file's raw data is read from the file itself, again and under the same rule, and holds nothing of the
    // import: importing the whole file once more first would read it twice.
    if (imported.raw_json && imported.format == ImportFormat::Fbx) {
        model.raw_json = imported.raw_json;
    } else if (imported.raw_json) {
        model.raw_json = [path, loaded = *loaded]() -> Result<std::string> {
            const auto again = TRY(import_again(path, loaded));
            if (!again.raw_json) return fail("{} has no raw data any more", utf8_lossy(path));
            return again.raw_json();
        };
    }
}

Result<RuntimeModel> import_and_load(const std::string& path, const LoadOptions& options) {
    // A USD stage is read and composed by its own loader, not imported.
    if (format_from_extension(path) == ImportFormat::Usd) return load_usd_file(path, options);
    auto imported = import_model(path);
    if (!imported) return fail("{}", imported.error().message);

    RuntimeModel empty;
    read_again_when_asked(empty, path, *imported);
    // They would keep the lists of the import alive, which the loaders need only while they run.
    imported->diagnostic_mesh = nullptr;
    imported->raw_json = nullptr;
    imported->polygon_meshes = nullptr;
    auto model = TRY(load_by_format(*std::move(imported), options));
    // A loader that reads geometry the import could not makes the diagnostic itself.
    if (!model.diagnostic_mesh) model.diagnostic_mesh = std::move(empty.diagnostic_mesh);
    model.raw_json = std::move(empty.raw_json);
    return model;
}

}  // namespace

Result<RuntimeModel> load_runtime_model(const std::string& path, const LoadOptions& options) {
    try {
        auto model = TRY(import_and_load(path, options));
        model.inspection.has_tangents = makes_tangents(model);
        return model;
    } catch (const std::bad_alloc&) {
        return fail("Not enough memory for this model");
    }
}

}  // namespace kestrune
