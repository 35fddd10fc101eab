#pragma once

#include <glm/vec2.hpp>
#include <span>

#include "framework/texture.hpp"

namespace kestrune::ui {

/// A piece of the atlas.
struct Sprite {
    /// Where it is painted, relative to its origin. Empty when there is nothing to paint.
    Rect pixels;
    Rect uv;
};

/// One coverage texture that glyphs and icons are packed into, shelf by shelf. Its top-left corner is solid.
class SpriteAtlas {
public:
    SpriteAtlas();

    TexturePixels& texture() { return *texture_; }

    /// Copies in `size.y` rows that lie `pitch` bytes apart. The sprite is empty when the atlas is full.
    Sprite add(const std::uint8_t* coverage, glm::ivec2 size, int pitch, Vec2 offset);

    bool is_full() const { return full_; }
    /// Drops every sprite, and grows if it ran full.
    void clear();

private:
    std::shared_ptr<TexturePixels> texture_ = std::make_shared<TexturePixels>();
    int side_ = 512;
    glm::ivec2 next_{0};
    int shelf_height_ = 0;
    bool full_ = false;
};

}  // namespace kestrune::ui
