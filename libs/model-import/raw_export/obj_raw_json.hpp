#pragma once

#include <string>

#include "model-import/obj/document.hpp"

namespace kestrune {

/// Every list of every object and every statement of every material as JSON, as the reader found them.
std::string export_obj_raw_json(const obj::Document& document);

}  // namespace kestrune
