#pragma once

#include "base/bytes.hpp"
#include "model-import/imported_model.hpp"

namespace kestrune {

/// Binary or ASCII STL as one mesh of positions alone, three to a face and in order. The normals in the file are not
/// trusted: the faces are drawn flat, and the diagnostic mesh gives each face its own normal.
Result<ImportedModel> import_stl(const std::string& path);

/// The 80-byte header as text, or nothing when an exporter left binary junk in it.
std::optional<std::string> stl_header_text(std::span<const std::byte, 80> header);

}  // namespace kestrune
