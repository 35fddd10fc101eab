/*
 * Turns the bridge's status codes, strings and matrices into the loader's own errors and values,
 * so that callers can pass a `Result` on instead of handling codes.
 */
#include "loaders/usd/bridge_calls.hpp"

#include "base/text.hpp"
#include "utils/app_error.hpp"

namespace kestrune {

Error usd_model_load_error(std::string reason) {
    return AppError{AppError::Kind::ModelLoadError, std::move(reason), "USD"};
}

Result<> usd_status_to_result(std::int32_t code) {
    using enum UsdBridgeStatus;
    // A negative code counts as an invalid stage, and a positive one without a case of its own
    // ends in `default`.
    switch (code < 0 ? ErrInvalidStage : static_cast<UsdBridgeStatus>(code)) {
        case Ok: return {};
        case ErrFileNotFound: return fail_with<Error>(AppError{AppError::Kind::IoError, "USD file not found"});
        case ErrInvalidStage: return fail_with(usd_model_load_error("invalid stage handle"));
        case ErrInvalidPrim: return fail_with(usd_model_load_error("invalid prim"));
        case ErrAllocFailed: return fail_with(usd_model_load_error("bridge allocation failed"));
        case ErrNoData: return fail_with(usd_model_load_error("no data available"));
        default: return fail_with(usd_model_load_error("bridge error ErrUnknown"));
    }
}

std::string take_usd_string(char*& text) {
    // The copy has to come before the release, which is given the pointer's address.
    auto copy = copy_usd_string(text);
    usd_free_string(&text);
    return copy;
}

Mat4 copy_usd_matrix(const float (&values)[16]) { return load_le<Mat4>(bytes_of(values).data()); }

std::string describe_usd_string(const char* text) {
    constexpr std::string_view escaped = "\"\\\n\r\t";
    constexpr std::string_view escapes = "\"\\nrt";
    if (!text) return "None";

    std::string quoted;
    for (const char c : utf8_lossy(text)) {
        // The two lists match by position: a newline is third in the first, so it gets the third
        // escape, `n`.
        if (const auto escape = escaped.find(c); escape != escaped.npos) {
            quoted += {'\\', escapes[escape]};
        } else if (static_cast<unsigned char>(c) < ' ') {
            quoted += fmt::format("\\u{{{:x}}}", static_cast<int>(c));
        } else {
            quoted += c;
        }
    }
    return fmt::format("Some(\"{}\")", quoted);
}

}  // namespace kestrune
