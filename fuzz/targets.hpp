#pragma once

#include <string>
#include <string_view>

#include "base/result.hpp"

// An input is a model, followed by the files that it needs. Each of those begins with a line "--8<-- name".

namespace kestrune::fuzz {

/// What is built around an input, so that no checksum or length stands between a mutation and the reader. An input
/// that has the container's signature is used as it is.
enum class Wrapper {
    None,
    /// The model is the JSON chunk, and the next file the binary one.
    Glb,
    Zip,
    /// The input is the texture of a pair of OBJ triangles.
    Texture,
    /// The input is the material library of a pair of OBJ triangles, followed by the files that it names.
    Materials,
    /// The input is a motion beside a skinned PMX triangle, followed by more motions.
    Motion,
    /// The input is the compressed geometry of a glTF mesh.
    Draco,
};

struct Target {
    /// Also the model's extension, where the input is a model.
    std::string_view name;
    Wrapper wrapper = Wrapper::None;
    /// The model's name within an archive.
    std::string_view member = {};
    /// A file that the archive holds beside the model, unless the input brings one of that name: its name and text.
    std::string_view index_member = {};
    std::string_view index = {};
};

/// Null when there is none of that name.
const Target* find_target(std::string_view name);

/// Replaces what is in `folder` by the files of an input, and gives the model's path.
Result<std::string> write_input(const Target& target, std::string_view input, const std::string& folder);

}  // namespace kestrune::fuzz
