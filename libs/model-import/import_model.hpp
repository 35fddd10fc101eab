#pragma once

#include <string>
#include <string_view>

#include "model-import/imported_model.hpp"

namespace kestrune {

enum class ImportErrorKind : std::uint8_t { NotFound, UnsupportedFormat, ParseFailed, UnsupportedExtension };

struct ImportError {
    ImportErrorKind kind;
    /// Complete, and meant for the user.
    std::string message;
    std::optional<Error> source;
};

ImportError into_import_error(Error error, ImportErrorKind kind);
/// A reader's failure: `NotFound` when the system missed a file, else `ParseFailed`.
ImportError into_import_error(Error error);

template <class T>
Result<T, ImportError> with_import_error(Result<T> result) {
    return std::move(result).map_error([](Error error) { return into_import_error(std::move(error)); });
}

/// Reads a model of any format but USD, chosen by its extension. Calls share nothing, so several may run at once.
/// Textures, material libraries and motions that cannot be read are left out without a failure.
Result<ImportedModel, ImportError> import_model(const std::string& path);

}  // namespace kestrune
