#include "online/update_manifest.hpp"

#include "base/path.hpp"
#include "base/text.hpp"
#include "online/address.hpp"
#include "online/json_reply.hpp"
#include "online/version.hpp"
#include "utils/translate.hpp"

namespace kestrune {
namespace {

using Kind = UpdateError::Kind;

Result<PlatformAsset> read_asset(const JsonReply& json) {
    PlatformAsset asset;
    asset.url = TRY(json.text_field("url"));
    asset.sha256 = TRY(json.text_field("sha256"));
    if (const auto* size = TRY(json.field("size")); size && !size->is_null()) {
        const auto* bytes = std::get_if<std::uint64_t>(&size->value);
        if (!bytes) return fail("invalid type: expected an unsigned integer in the field `size`");
        asset.size = *bytes;
    }
    return asset;
}

Result<UpdateManifest> read_manifest(const JsonReply& json) {
    UpdateManifest manifest;
    manifest.version = TRY(json.text_field("version"));
    manifest.notes = TRY(json.text_field("notes", ""));
    manifest.published_at = TRY(json.text_field("published_at", ""));
    manifest.minimum_supported_version = TRY(json.text_field("minimum_supported_version", ""));

    const auto* platforms = TRY(json.field("platforms"));
    if (!platforms) return fail("missing field `platforms`");
    if (!platforms->is_object()) return fail("invalid type: expected an object in the field `platforms`");
    for (const auto& platform : platforms->children) manifest.platforms[platform.key] = TRY(read_asset(platform));
    return manifest;
}

bool is_sha256(std::string_view text) {
    return text.size() == 64 && text.find_first_not_of("0123456789abcdefABCDEF") == text.npos;
}

UpdateResult<InstallerKind> installer_kind_from_url(std::string_view url) {
    return installer_kind_from_path(without_query(url));
}

UpdateResult<> check_asset(const PlatformAsset& asset) {
    if (!is_https(asset.url)) return fail_update(Kind::InsecureUrl);
    TRY(installer_kind_from_url(asset.url));
    if (!is_sha256(asset.sha256)) {
        return fail_update(Kind::InvalidManifest, tr("updater.error_invalid_sha256", {{"value", asset.sha256}}));
    }
    return {};
}

PlatformAsset rewrite_storage_url_to_cdn(PlatformAsset asset, const ServicesConfig& services) {
    if (!services.bucket_prefix.empty() && !services.cdn_prefix.empty()) {
        asset.url = replace_all(asset.url, services.bucket_prefix, services.cdn_prefix);
    }
    return asset;
}

}  // namespace

UpdateResult<InstallerKind> installer_kind_from_path(std::string_view path) {
    if (!file_extension(path)) return fail_update(Kind::UnsupportedInstaller, "unknown");
    const auto extension = lower_extension(path);
    if (extension == "dmg") return InstallerKind::Dmg;
    if (extension == "msi") return InstallerKind::Msi;
    if (extension == "exe") return InstallerKind::Exe;
    return fail_update(Kind::UnsupportedInstaller, extension);
}

UpdateResult<UpdateManifest> parse_update_manifest(std::string_view text) {
    auto manifest = TRY(failing_as(Kind::InvalidManifest, parse_json_record(text, read_manifest)));
    TRY(parse_lenient_version(manifest.version));
    if (!manifest.minimum_supported_version.empty()) TRY(parse_lenient_version(manifest.minimum_supported_version));
    for (const auto& [key, asset] : manifest.platforms) TRY(check_asset(asset));
    return manifest;
}

UpdateResult<UpdateManifest> fetch_update_manifest(const std::string& url, const UpdateContext& context) {
    if (!is_https(url)) return fail_update(Kind::InsecureUrl);
    const HttpRequest request{.url = url, .timeouts = context.timeouts};
    auto response = TRY(failing_as(Kind::Network, http_fetch(request)));
    return parse_update_manifest(TRY(failing_as(Kind::Network, response.read_text())));
}

UpdateResult<PlatformAsset> find_platform_asset(const UpdateManifest& manifest, const UpdateContext& context) {
    const auto entry = manifest.platforms.find(context.platform_key);
    if (entry == manifest.platforms.end()) return fail_update(Kind::MissingPlatformAsset);
    auto asset = rewrite_storage_url_to_cdn(entry->second, context.services);
    TRY(check_asset(asset));
    return asset;
}

}  // namespace kestrune
