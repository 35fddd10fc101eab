#pragma once

#include "base/bytes.hpp"

namespace kestrune {

/// A file compiled into the program by `embed_files` (cmake/Embed.cmake).
struct EmbeddedFile {
    std::string_view name;
    ByteSpan bytes;
};

using EmbeddedFiles = std::span<const EmbeddedFile>;

/// The bytes of the file with this name, empty when there is none.
inline ByteSpan find_embedded(EmbeddedFiles files, std::string_view name) {
    for (const auto& file : files) {
        if (file.name == name) return file.bytes;
    }
    return {};
}

}  // namespace kestrune
