#pragma once

#include <string>

#include "base/bytes.hpp"
#include "base/result.hpp"

namespace kestrune {

/// The record tree of a binary FBX file as JSON, with long arrays cut to a preview. A damaged top-level record is
/// left out with all that follow it; only a file without the binary FBX header is refused.
Result<std::string> export_fbx_raw_json(ByteSpan file);

}  // namespace kestrune
