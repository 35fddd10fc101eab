#include "scene/texture_preview.hpp"

#include <algorithm>

#include "base/path.hpp"
#include "image/resample.hpp"

namespace kestrune {

std::string texture_label_from_path(std::string_view path) { return std::string(after_last_separator(path)); }

TexturePreview retain_texture_preview(SharedTexture texture, std::string source_path) {
    TexturePreview preview{.label = texture_label_from_path(source_path),
                           .width = texture->width,
                           .height = texture->height,
                           .thumbnail = sample_texture(*texture, texture_thumbnail_size)};
    preview.source_path = std::move(source_path);
    if (std::max(preview.width, preview.height) > texture_thumbnail_size) preview.source = std::move(texture);
    return preview;
}

Image sample_texture(const MaterialTexture& texture, std::uint32_t size) {
    const auto pixels = texture.pixels.get();
    const auto channels = texture.kind == TextureKind::SingleChannel ? 1u : 4u;
    if (!pixels || pixels->size() < std::size_t{texture.width} * texture.height * channels) return {};
    return downsample_rgba_image(*pixels, texture.width, texture.height, size);
}

}  // namespace kestrune
