#include "infra/platform/blender.hpp"

#include "base/file.hpp"
#include "base/path.hpp"
#include "base/text.hpp"
#include "infra/platform/process.hpp"
#include "utils/logger.hpp"

namespace kestrune {
namespace {

constexpr std::string_view fbx_import_script =
    R"("""Import FBX with a temporary alias for legacy Cycles shadow settings."""
import bpy

def import_fbx(filepath):
    probe = bpy.data.lights.new("Kestrune compatibility probe", "POINT")
    try:
        settings = getattr(probe, "cycles", None)
        patched = type(settings) if settings is not None and not hasattr(settings, "cast_shadow") else None
    finally:
        bpy.data.lights.remove(probe)
    if patched is not None:
        # The FBX importer of Blender 5.1 still sets this removed setting. No installed file is changed.
        patched.cast_shadow = property(
            lambda self: self.id_data.use_shadow,
            lambda self, value: setattr(self.id_data, "use_shadow", value))
    try:
        return bpy.ops.import_scene.fbx(filepath=filepath)
    finally:
        if patched is not None:
            del patched.cast_shadow

)";

/// What stands before the importer's argument list.
std::string importer_for(std::string_view model_path) {
    const auto extension = lower_extension(model_path);
    if (extension == "fbx") return fmt::format("{}import_fbx", fbx_import_script);
    if (extension == "obj" || extension == "ply" || extension == "stl") return "bpy.ops.wm." + extension + "_import";
    for (const auto* usd : {"usd", "usda", "usdc", "usdz"}) {
        if (extension == usd) return "bpy.ops.wm.usd_import";
    }
    return "bpy.ops.import_scene.gltf";
}

}  // namespace

std::string resolve_blender_executable(std::string_view path) {
    return lower_extension(path) == "app" ? join_path(path, "Contents/MacOS/Blender") : std::string(path);
}

bool is_valid_blender_executable(const Platform& platform, std::string_view path) {
    const auto executable = resolve_blender_executable(path);
    return is_regular_file(executable) && file_name(executable) == platform.blender_file_name;
}

std::optional<std::string> detect_default_blender_path(const Platform& platform) {
    const auto& place = platform.default_blender;
    auto path = contains(place, "/") ? place : find_on_path(place);
    if (!path || !is_valid_blender_executable(platform, *path)) return std::nullopt;
    return path;
}

std::optional<std::string> blender_version_label(std::string_view path) {
    constexpr std::string_view prefix = "Blender ";
    std::optional<std::string> label;
    for (const auto component : split(path, '/')) {
        if (component.starts_with(prefix)) label = component.substr(prefix.size());
    }
    return label;
}

std::string escape_python_single_quoted(std::string_view text) {
    std::string escaped;
    for (const char c : text) {
        const auto code = static_cast<unsigned char>(c);
        if (c == '\\' || c == '\'') escaped += '\\';
        escaped += code < 0x20 || code == 0x7F ? fmt::format("\\x{:02x}", code) : std::string(1, c);
    }
    return escaped;
}

Command blender_import_command(const std::string& executable, std::string_view model_path) {
    return {executable, "--python-expr",
            fmt::format("import bpy; {}(filepath='{}')", importer_for(model_path),
                        escape_python_single_quoted(model_path))};
}

bool scan_blender_line(BlenderOutputScan& scan, std::string_view line) {
    if (!trim(line).empty()) scan.last_line = line;
    if (line == "Traceback (most recent call last):") {
        scan.in_traceback = true;
        return false;
    }
    const bool is_indented = line.starts_with(' ') || line.starts_with('\t');
    if (scan.in_traceback && is_indented) return false;
    const bool ends_traceback = std::exchange(scan.in_traceback, false) && !trim(line).empty();
    const bool is_error = ends_traceback || line.starts_with("Error") || line.starts_with("ERROR");
    if (!is_error || scan.first_error) return false;
    scan.first_error = line;
    return true;
}

Result<> start_blender_import(const std::string& executable, std::string_view model_path,
                              std::chrono::milliseconds interval) {
    // Only the watching thread touches it.
    auto scan = std::make_shared<BlenderOutputScan>();
    // Blender's first error is told once, when it has ended, together with how it ended.
    const auto on_line = [scan](std::string_view line) {
        if (!scan_blender_line(*scan, line)) log_info("Blender: {}", line);
    };
    const auto on_end = [scan](std::optional<int> exit_code) {
        if (exit_code == 0) {
            if (scan->first_error) log_error("Blender reported an error: {}", *scan->first_error);
            return;
        }
        const auto how = exit_code ? fmt::format("with exit code {}", *exit_code) : std::string("by a signal");
        log_error("Blender ended {}: {}", how, scan->first_error.value_or(scan->last_line));
    };
    return start_watched_process(blender_import_command(executable, model_path),
                                 {.on_line = on_line, .on_end = on_end, .interval = interval});
}

}  // namespace kestrune
