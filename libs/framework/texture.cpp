/*
 * Fills pixel storage that copies of a handle share, so a replacement reaches all of them.
 */
#include "framework/texture.hpp"

namespace kestrune::ui {

Texture::Texture(const Image& image) { replace(image); }

void Texture::replace(const Image& image) {
    // Needs four bytes a pixel, 16 for a 2 by 2 image; otherwise the earlier picture stays.
    if (image.pixels.empty() || image.pixels.size() != image.pixel_count() * 4) return;
    if (!pixels_) pixels_ = std::make_shared<TexturePixels>();
    pixels_->width = image.width;
    pixels_->height = image.height;
    pixels_->bytes = image.pixels;
    ++pixels_->revision;
}

Vec2 Texture::size() const { return pixels_ ? Vec2(pixels_->width, pixels_->height) : Vec2(0); }

}  // namespace kestrune::ui
