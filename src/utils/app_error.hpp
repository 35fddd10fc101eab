#pragma once

#include <cstdint>
#include <string>

#include "base/result.hpp"

namespace kestrune {

/// A failure of the application, by kind. It becomes a plain `Error` where only its text matters.
struct AppError {
    enum class Kind : std::uint8_t {
        ModelLoadError,
        TextureLoadError,
        ShaderError,
        GpuError,
        AssetNotFound,
        AssetInUse,
        InvalidHandle,
        UnsupportedFormat,
        IoError,
        ParseError,
        OutOfMemory,
        RenderError,
        SceneError,
        PluginError,
        Unknown,
    };

    Kind kind = Kind::Unknown;
    std::string reason;
    /// What it is about, for the kinds that name a file.
    std::string path;

    /// Such as "Model load error: {path} - {reason}" or "IO error: {reason}".
    std::string text() const;
    operator Error() const { return {text()}; }
};

}  // namespace kestrune
