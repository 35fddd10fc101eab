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

}  // namespace kestrune
