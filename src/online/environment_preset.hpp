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

/// Why a panorama did not come, as the user is told.
struct HdrFailureReason {
    enum class Kind : std::uint8_t {
        /// No source could be reached, or every transfer broke off.
        NoConnection,
        /// A source answered with an error status.
        ErrorStatus,
        /// What came was no usable panorama.
        BadFile,
        /// No source is configured.
        NoSource,
        Other,
    };

    Kind kind = Kind::Other;
    /// The HTTP status, for `ErrorStatus`.
    int status = 0;

    bool operator==(const HdrFailureReason&) const = default;
};

struct HdrPresetStatus {
    enum class Stage : std::uint8_t { NotDownloaded, Downloading, Loading, Available, Failed };

    Stage stage = Stage::NotDownloaded;
    /// 0 to 1, while downloading.
    float progress = 0.0f;
    /// While failed.
    HdrFailureReason failure;
};

/// In the order of the presets.
using HdrPresetStatuses = std::array<HdrPresetStatus, environment_preset_count>;

}  // namespace kestrune
