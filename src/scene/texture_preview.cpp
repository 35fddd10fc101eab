/*
 * Turns a material's texture into what the interface shows of it. The on-demand sample and the
 * kept thumbnail share `sample_pixels`, which reduces the pixels it is handed; the two callers
 * differ in where those come from.
 */
#include "scene/texture_preview.hpp"

#include <algorithm>

#include "base/path.hpp"
#include "image/resample.hpp"

namespace kestrune {

std::string texture_label_from_path(std::string_view path) { return std::string(after_last_separator(path)); }

TexturePreview retain_texture_preview(SharedTexture texture, std::string source_path) {
    TexturePreview preview{
        .label = texture_label_from_path(source_path), .width = texture->width, .height = texture->height};
    // Moved only now: the label and the size above were read from these two arguments.
    preview.source_path = std::move(source_path);
    preview.source = std::move(texture);
    return preview;
}

namespace {

Image sample_pixels(const MaterialTexture& texture, const SharedPixels& pixels, std::uint32_t size) {
    const auto channels = texture.kind == TextureKind::SingleChannel ? 1u : 4u;
    // Missing pixels, or fewer than width * height * channels, give an empty image: 100 x 50 in
    // four channels needs 20000.
    if (!pixels || pixels->size() < std::size_t{texture.width} * texture.height * channels) return {};
    return downsample_rgba_image(*pixels, texture.width, texture.height, size);
}

}  // namespace

Image sample_texture(const MaterialTexture& texture, std::uint32_t size) {
    return sample_pixels(texture, texture.pixels.get(), size);
}

const Image& texture_thumbnail(const MaterialTexture& texture, const SharedPixels& at_hand) {
    return texture.thumbnail->get_or_make(
        [&] { return sample_pixels(texture, at_hand ? at_hand : texture.pixels.get(), texture_thumbnail_size); });
}

}  // namespace kestrune
