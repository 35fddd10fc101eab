#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "base/bytes.hpp"

namespace kestrune {

/// Two lower-case digits to a byte.
std::string encode_hex(ByteSpan bytes);

/// The standard alphabet, padded.
std::string encode_base64(ByteSpan bytes);
/// The padding may be missing. Nothing for a character outside the standard alphabet or an impossible length.
std::optional<Bytes> decode_base64(std::string_view text);

/// Escapes every byte but letters, digits, "-._~" and those in `also_safe`.
std::string percent_encode(std::string_view text, std::string_view also_safe = {});
/// A '%' that two hexadecimal digits don't follow stays as it is.
std::string percent_decode(std::string_view text);

}  // namespace kestrune
