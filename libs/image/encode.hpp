#pragma once

#include "base/bytes.hpp"
#include "base/result.hpp"
#include "image/image.hpp"

namespace kestrune {

/// Lossy WebP with `quality` from 0 to 100; alpha is kept exactly. Fails when the pixels do not match the size.
Result<Bytes> encode_webp(const Image& image, float quality);

/// 8-bit RGBA PNG. Fails when the pixels do not match the size.
Result<Bytes> encode_png(const Image& image);

}  // namespace kestrune
