#pragma once

#include <cstdint>
#include <string>

#include "base/result.hpp"

namespace kestrune {

struct UpdateError {
    enum class Kind : std::uint8_t {
        Disabled,
        UnsupportedPlatform,
        InsecureUrl,
        MissingPlatformAsset,
        UnsupportedInstaller,
        InvalidVersion,
        InvalidManifest,
        Network,
        Download,
        HashMismatch,
        Io,
        Installer,
        NoUpdateAvailable,
        Busy,
        ThreadSpawn,
    };

    Kind kind;
    /// In English, for the kinds that have more to say.
    std::string detail;
};

template <class T = void>
using UpdateResult = Result<T, UpdateError>;

[[nodiscard]] inline tl::unexpected<UpdateError> fail_update(UpdateError::Kind kind, std::string detail = {}) {
    return fail_with(UpdateError{kind, std::move(detail)});
}

/// Makes the failure of an ordinary step the detail of an `UpdateError`.
template <class T>
UpdateResult<T> failing_as(UpdateError::Kind kind, Result<T> result) {
    return std::move(result).map_error([&](Error&& error) { return UpdateError{kind, std::move(error.message)}; });
}

/// For the user: in the current locale and without the detail.
std::string update_error_message(const UpdateError& error);

/// For the log: in English and with the detail.
std::string fmt_update_error(const UpdateError& error);

}  // namespace kestrune
