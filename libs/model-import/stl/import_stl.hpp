#pragma once

#include "base/bytes.hpp"
#include "model-import/imported_model.hpp"

namespace kestrune {

/// Binary or ASCII STL as one mesh with three vertices to a face. The normals in the file are not trusted: each face
/// gets its own.
Result<ImportedModel> import_stl(const std::string& path);

/// The 80-byte header as text, or nothing when an exporter left binary junk in it.
std::optional<std::string> stl_header_text(std::span<const std::byte, 80> header);

}  // namespace kestrune
