#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace kestrune {

/// The panoramas for image-based lighting. The studio is built in; the others are fetched when first chosen.
enum class EnvironmentPreset : std::uint8_t { City, Sunset, Dawn, Night, Warehouse, Forest, Apartment, Studio };
inline constexpr std::size_t environment_preset_count = 8;

constexpr std::size_t index_of(EnvironmentPreset preset) { return static_cast<std::size_t>(preset); }

/// Its name in file names, in the log and in its "lighting_panel.environment_" key.
constexpr std::string_view environment_preset_id(EnvironmentPreset preset) {
    constexpr std::array ids{"city", "sunset", "dawn", "night", "warehouse", "forest", "apartment", "studio"};
    return ids[index_of(preset)];
}

struct HdrPresetStatus {
    enum class Stage : std::uint8_t { NotDownloaded, Downloading, Loading, Available, Failed };

    Stage stage = Stage::NotDownloaded;
    /// 0 to 1, while downloading.
    float progress = 0.0f;
};

/// In the order of the presets.
using HdrPresetStatuses = std::array<HdrPresetStatus, environment_preset_count>;

}  // namespace kestrune
