/*
 * Picks a reader by the path's extension, brings the reader's failure into the `ImportError` form,
 * and gives the finished model its source axis. `import_model` drives this through `read_model`,
 * and turns memory running out on the way into an ordinary failure.
 */
#include "model-import/import_model.hpp"

#include <new>

#include "base/file.hpp"
#include "base/path.hpp"
#include "model-import/fbx/import_fbx.hpp"
#include "model-import/gltf/import_gltf.hpp"
#include "model-import/obj/import_obj.hpp"
#include "model-import/ply/import_ply.hpp"
#include "model-import/pmx/import_pmx.hpp"
#include "model-import/stl/import_stl.hpp"
#include "model-import/threedmf/import_3mf.hpp"

namespace kestrune {
namespace {

constexpr std::string_view supported_import_extensions = "obj, glb, gltf, fbx, ply, stl, 3mf, pmx";

Result<ImportedModel, ImportError> read_model(const std::string& path) {
    const auto format = format_from_extension(path);
    // Leaves before the check below, so the glTF reader itself answers for a missing file.
    if (format == ImportFormat::Gltf || format == ImportFormat::Glb) return import_gltf(path, GltfMode::Lenient);

    // Comes before the choice of reader, so a missing file of an unknown format is `NotFound` and
    // not `UnsupportedFormat`.
    if (!is_regular_file(path)) {
        return fail_with(ImportError{ImportErrorKind::NotFound, fmt::format("Model file not found: {}", path)});
    }
    switch (format) {
        case ImportFormat::Fbx: return import_fbx(path);
        case ImportFormat::Obj: return with_import_error(import_obj(path));
        case ImportFormat::Pmx: return with_import_error(import_pmx(path));
        case ImportFormat::Stl: return with_import_error(import_stl(path));
        case ImportFormat::Ply: return with_import_error(import_ply(path));
        case ImportFormat::Format3mf: return with_import_error(import_3mf(path));
        // Also takes USD, which has an `ImportFormat` but no reader here.
        default:
            return fail_with(ImportError{ImportErrorKind::UnsupportedFormat,
                                         fmt::format("Unsupported import format: .{} (supported: {})",
                                                     lower_extension(path), supported_import_extensions)});
    }
}

}  // namespace

// Braces evaluate from left to right, so the message is copied before `error` is moved from.
ImportError into_import_error(Error error, ImportErrorKind kind) { return {kind, error.message, std::move(error)}; }

ImportError into_import_error(Error error) {
    const auto kind = error.is_not_found() ? ImportErrorKind::NotFound : ImportErrorKind::ParseFailed;
    return into_import_error(std::move(error), kind);
}

Result<ImportedModel, ImportError> import_model(const std::string& path) {
    try {
        auto model = TRY(read_model(path));
        // Must follow the reader, whose `format` and `parsed_coordinate_transform` it uses.
        apply_source_axis(model);
        return model;
    } catch (const std::bad_alloc&) {
        return fail_with(into_import_error(system_error(ENOMEM)));
    }
}

}  // namespace kestrune
