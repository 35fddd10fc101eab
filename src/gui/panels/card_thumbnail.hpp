#pragma once

#include "framework/texture.hpp"

namespace kestrune {

struct CardPicture {
    const ui::Texture& texture;
    float alpha;
    float zoom;
};

/// Paints a model into the right side of a card, fading out towards the text. It keeps inside `inner` and follows its
/// rounded corners.
void paint_card_thumbnail(const CardPicture& picture, const ui::Rect& inner, float corner_radius);

}  // namespace kestrune
