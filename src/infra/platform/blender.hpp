#pragma once

#include "infra/platform/platform.hpp"

namespace kestrune {

/// An application bundle becomes the executable inside it; any other path stays as it is.
std::string resolve_blender_executable(std::string_view path);

/// Whether the path resolves to a regular file with Blender's file name.
bool is_valid_blender_executable(const Platform& platform, std::string_view path);

/// The standard installation, if it is there.
std::optional<std::string> detect_default_blender_path(const Platform& platform);

/// "4.2" for a path that leads through a folder "Blender 4.2".
std::optional<std::string> blender_version_label(std::string_view path);

/// The text as it may stand between single quotes in Python.
std::string escape_python_single_quoted(std::string_view text);

/// Starts Blender with the model imported.
Command blender_import_command(const std::string& executable, std::string_view model_path);

/// What Blender's output has told so far.
struct BlenderOutputScan {
    bool in_traceback = false;
    std::optional<std::string> first_error;
    std::string last_line;
};

/// Whether the line is the first that says what went wrong: a report of Blender's that begins "Error", or the line
/// that ends a Python traceback and names the exception.
bool scan_blender_line(BlenderOutputScan& scan, std::string_view line);

/// Starts Blender on the model and does not wait. What it prints goes into the log; an error that it reports while it
/// imports, or an exit code other than 0, is also logged as an error.
Result<> start_blender_import(const std::string& executable, std::string_view model_path,
                              std::chrono::milliseconds interval = std::chrono::milliseconds(100));

}  // namespace kestrune
