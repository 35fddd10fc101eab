/*
 * Packs coverage bitmaps left to right on shelves in one square texture and returns where each one
 * landed. The first that does not fit marks the atlas full, and later ones, even small, are turned
 * away until `clear`.
 */
#include "framework/sprite_atlas.hpp"

#include <algorithm>

namespace kestrune::ui {
namespace {

constexpr int largest_side = 4096;
constexpr int gutter = 1;

}  // namespace

SpriteAtlas::SpriteAtlas() { clear(); }

Sprite SpriteAtlas::add(const std::uint8_t* coverage, glm::ivec2 size, int pitch, Vec2 offset) {
    if (size.x <= 0 || size.y <= 0) return {};
    if (next_.x + size.x > side_) next_ = {0, next_.y + std::exchange(shelf_height_, 0) + gutter};
    full_ |= next_.x + size.x > side_ || next_.y + size.y > side_;
    if (full_) return {};

    for (std::ptrdiff_t y = 0; y < size.y; ++y)
        std::copy_n(coverage + y * pitch, size.x, texture_->bytes.data() + (next_.y + y) * side_ + next_.x);
    ++texture_->revision;

    const float texel = 1 / static_cast<float>(side_);
    const Sprite sprite{Rect::from_size(offset, size), Rect::from_size(Vec2(next_) * texel, Vec2(size) * texel)};
    next_.x += size.x + gutter;
    shelf_height_ = std::max(shelf_height_, size.y);
    return sprite;
}

void SpriteAtlas::clear() {
    // The side doubles only after the atlas ran full: 512, 1024 and so on, up to 4096.
    if (std::exchange(full_, false)) side_ = std::min(side_ * 2, largest_side);
    texture_->format = TexturePixels::Format::Coverage;
    texture_->width = texture_->height = static_cast<std::uint32_t>(side_);
    texture_->bytes.assign(std::size_t{texture_->width} * texture_->height, 0);
    next_ = {0, 0};
    shelf_height_ = 0;
    constexpr std::uint8_t solid[] = {255, 255};
    // With a pitch of 0 both rows read the same two bytes. Adding also raises the revision, so the
    // emptied texture counts as changed.
    add(solid, {2, 2}, 0, {0, 0});
}

}  // namespace kestrune::ui
