#include "scene/texture_preview.hpp"

#include <algorithm>

#include "base/path.hpp"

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
    const std::uint32_t step = (std::max(texture.width, texture.height) + size - 1) / size;
    Image image{.width = std::max(texture.width / step, 1u), .height = std::max(texture.height / step, 1u)};
    image.pixels.resize(image.pixel_count() * 4);

    const auto* texels = texture.pixels->data();
    auto* out = image.pixels.data();
    for (std::size_t y = 0; y < image.height; ++y) {
        for (std::size_t x = 0; x < image.width; ++x, out += 4) {
            const auto texel = (y * texture.width + x) * step;
            if (texture.kind == TextureKind::SingleChannel) {
                std::fill_n(out, 3, texels[texel]);
                out[3] = UINT8_MAX;
            } else {
                std::copy_n(texels + texel * 4, 4, out);
            }
        }
    }
    return image;
}

}  // namespace kestrune
