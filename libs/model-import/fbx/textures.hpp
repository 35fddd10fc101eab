#pragma once

#include "model-import/fbx/document_index.hpp"
#include "model-import/imported_scene.hpp"

namespace kestrune::fbx {

struct FbxTextures {
    /// Equal images are kept once.
    std::vector<ImportedTexture> textures;
    /// Only the Texture objects for which an image was found.
    IndexById texture_index_map;
};

/// Finds each Texture's image, embedded in the file or else in a file that it names, and decodes it.
FbxTextures build_fbx_textures(const FbxDocumentIndex& index, std::string_view model_folder);

}  // namespace kestrune::fbx
