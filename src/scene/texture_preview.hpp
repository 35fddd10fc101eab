#pragma once

#include <algorithm>
#include <string>
#include <string_view>

#include "image/image.hpp"
#include "scene/material.hpp"

namespace kestrune {

inline constexpr std::uint32_t texture_thumbnail_size = 64;
inline constexpr std::uint32_t large_texture_preview_size = 512;

/// What the model info panel shows of one texture.
struct TexturePreview {
    /// Where the model says the texture comes from.
    std::string source_path;
    /// The texture's file name.
    std::string label;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    /// For the thumbnail (`texture_thumbnail`) and the large preview.
    SharedTexture source;

    /// Whether there is more to it than the thumbnail shows.
    bool has_large_preview() const { return source && std::max(width, height) > texture_thumbnail_size; }
};

/// The part of a path after its last '/' or '\'.
std::string texture_label_from_path(std::string_view path);

/// The preview shares the texture and makes nothing of its pixels.
TexturePreview retain_texture_preview(SharedTexture texture, std::string source_path);

/// Every n-th texel, so that the longer side is at most `size`. A single channel comes out grey. Any thread may call
/// it; where the texture's pixels were let go it makes them again, and where that fails the image is empty.
Image sample_texture(const MaterialTexture& texture, std::uint32_t size);

/// `sample_texture` at `texture_thumbnail_size`, made once for each texture and kept. Whoever holds the texture's
/// pixels, such as the upload, passes them as `at_hand`, so that a texture whose pixels are not kept is not decoded
/// again for it.
const Image& texture_thumbnail(const MaterialTexture& texture, const SharedPixels& at_hand = nullptr);

}  // namespace kestrune
