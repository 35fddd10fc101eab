#include "online/update_error.hpp"

#include "utils/translate.hpp"

namespace kestrune {
namespace {

struct Wording {
    std::string_view english;
    std::string_view key;
};

/// In the order of `UpdateError::Kind`.
constexpr Wording wordings[] = {
    {"updater disabled", "updater.error_disabled"},
    {"unsupported platform", "updater.error_unsupported_platform"},
    {"insecure url", "updater.error_insecure_url"},
    {"missing platform asset", "updater.error_missing_platform_asset"},
    {"unsupported installer: ", "updater.error_unsupported_installer"},
    {"invalid version: ", "updater.error_invalid_version"},
    {"invalid manifest: ", "updater.error_invalid_manifest"},
    {"network error: ", "updater.error_network"},
    {"download error: ", "updater.error_download"},
    {"hash mismatch: ", "updater.error_hash_mismatch"},
    {"io error: ", "updater.error_io"},
    {"installer error: ", "updater.error_installer"},
    {"no update available", "updater.error_no_update_available"},
    {"busy", "updater.error_busy"},
    {"thread spawn: ", "updater.error_thread_spawn"},
};

const Wording& wording_of(const UpdateError& error) { return wordings[static_cast<std::size_t>(error.kind)]; }

}  // namespace

std::string update_error_message(const UpdateError& error) { return std::string(tr(wording_of(error).key)); }

std::string fmt_update_error(const UpdateError& error) { return std::string(wording_of(error).english) + error.detail; }

}  // namespace kestrune
