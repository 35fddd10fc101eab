#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "base/bytes.hpp"
#include "image/image.hpp"

// A texture that cannot be read or decoded is null: it never fails an import.

namespace kestrune {

/// The path of a file that a model in `folder` names. Models made on Windows separate folders with backslashes.
std::string side_file_path(std::string_view folder, std::string_view name);

std::shared_ptr<const Image> decode_texture(ByteSpan bytes);
std::shared_ptr<const Image> load_texture_file(const std::string& path);

}  // namespace kestrune
