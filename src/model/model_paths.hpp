#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace kestrune {

/// The file types that can be opened, however they arrive.
inline constexpr std::array<std::string_view, 12> supported_model_extensions = {
    "obj", "glb", "gltf", "fbx", "ply", "stl", "3mf", "pmx", "usd", "usda", "usdc", "usdz"};

/// Judges by the extension, ignoring its ASCII case and white space around it.
bool is_supported_model_path(std::string_view path);

/// The canonical path, or the path as it is when the file cannot be reached.
std::string canonicalize_or_self(const std::string& path);

/// Whether two paths lead to one file. Paths that lead nowhere are compared component by component.
bool same_model_path(const std::string& a, const std::string& b);

/// Whether the path leads to the model that comes with the application.
bool is_default_model_path(const std::string& path);

/// Where an FBX file's exporter puts its textures: "robot.fbm" beside "robot.fbx". It need not exist.
std::optional<std::string> fbm_sidecar_path(std::string_view path);

/// Whether the trimmed text can be a file's base name, on every system that the file may travel to.
bool is_valid_model_file_name(std::string_view name);

}  // namespace kestrune
