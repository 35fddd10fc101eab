#pragma once

#include "base/result.hpp"
#include "model/library.hpp"

namespace kestrune {

/// Unknown keys are skipped. Any other flaw, a repeated key included, rejects the whole text.
Result<ModelLibraryData> parse_library_json(std::string_view text);

std::string write_library_json(const ModelLibraryData& data);

}  // namespace kestrune
