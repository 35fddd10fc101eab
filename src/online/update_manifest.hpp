#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "config/app_config.hpp"
#include "infra/http/http.hpp"
#include "online/update_error.hpp"

namespace kestrune {

struct PlatformAsset {
    std::string url;
    /// 64 hexadecimal digits of either case.
    std::string sha256;
    std::optional<std::uint64_t> size;
};

struct UpdateManifest {
    std::string version;
    std::string notes;
    std::string published_at;
    std::string minimum_supported_version;
    std::map<std::string, PlatformAsset> platforms;
};

/// What the updater's workers need to know of this installation.
struct UpdateContext {
    std::string platform_key;
    ServicesConfig services;
    /// Holds one installer and nothing else: every other file in it is removed.
    std::string download_folder;
    HttpTimeouts timeouts;
};

enum class InstallerKind { Dmg, Msi, Exe };

UpdateResult<InstallerKind> installer_kind_from_path(std::string_view path);

/// A manifest is refused as a whole when the entry of any platform is unsound.
UpdateResult<UpdateManifest> parse_update_manifest(std::string_view text);

/// Blocks. Only https is accepted, after a redirect too.
UpdateResult<UpdateManifest> fetch_update_manifest(const std::string& url, const UpdateContext& context);

/// This platform's installer, at its address on the download CDN.
UpdateResult<PlatformAsset> find_platform_asset(const UpdateManifest& manifest, const UpdateContext& context);

}  // namespace kestrune
