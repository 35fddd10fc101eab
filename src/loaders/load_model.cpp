#include "loaders/load_model.hpp"

#include <new>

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
            if (needs_fbx_scene_graph(imported.scene)) {
                return load_fbx_model(imported.scene, std::move(imported.summary), options);
            }
            [[fallthrough]];
        case ImportFormat::Obj:
        case ImportFormat::Stl:
        case ImportFormat::Ply:
        case ImportFormat::Format3mf:
            return install_imported_scene(imported.scene, std::move(imported.summary), imported.format, options);
        case ImportFormat::Usd:
        case ImportFormat::None: break;
    }
    return fail("USD must use the OpenUSD FFI adapter until its core importer is available");
}

Result<RuntimeModel> import_and_load(const std::string& path, const LoadOptions& options) {
    auto imported = import_model(path);
    if (!imported && format_from_extension(path) == ImportFormat::Usd) {
        log_info("USD uses the temporary OpenUSD FFI adapter: {}", imported.error().message);
        return load_usd_file(path, options);
    }
    if (!imported) return fail("{}", imported.error().message);

    auto diagnostic_mesh = std::move(imported->diagnostic_mesh);
    auto raw_json = std::move(imported->raw_json);
    auto model = TRY(load_by_format(*std::move(imported), options));
    // A loader that reads geometry the import could not makes the diagnostic itself.
    if (!model.diagnostic_mesh) model.diagnostic_mesh = std::move(diagnostic_mesh);
    model.raw_json = std::move(raw_json);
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
