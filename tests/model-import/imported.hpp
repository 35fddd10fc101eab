#pragma once

#include <gmock/gmock.h>

#include "image/encode.hpp"
#include "model-import/import_model.hpp"
#include "support/files.hpp"
#include "support/near.hpp"

namespace kestrune::test {

/// Imports one file that has nothing beside it.
inline Result<ImportedModel, ImportError> import_file(std::string_view name, std::string_view content) {
    return import_model(TempDir().write(name, content));
}

/// The message that a file is refused with.
inline std::string refusal(std::string_view name, std::string_view content) {
    const auto model = import_file(name, content);
    return model ? "(imported)" : model.error().message;
}

inline const ImportedPrimitive& primitive_of(const ImportedModel& model, std::size_t mesh = 0) {
    return model.scene.meshes.at(mesh).primitives.at(0);
}

template <class T>
std::vector<T> listed(const SharedArray<T>& array) {
    return {array.begin(), array.end()};
}

inline std::vector<std::uint32_t> indices_of(const ImportedPrimitive& primitive) {
    return listed(primitive.indices.value());
}

/// A PNG file of one row of grey pixels.
inline std::string grey_png(std::initializer_list<std::uint8_t> levels) {
    Image image{static_cast<std::uint32_t>(levels.size()), 1};
    for (const auto level : levels) image.pixels.insert(image.pixels.end(), {level, level, level, 255});
    return std::string(as_text(must(encode_png(image))));
}

}  // namespace kestrune::test
