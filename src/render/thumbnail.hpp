#pragma once

#include <string>

#include "base/math.hpp"
#include "image/image.hpp"

namespace kestrune {

/// How a thumbnail is photographed, and how a library card shows it.
struct ThumbnailView {
    float yaw_degrees = -49.0f;
    float pitch_degrees = 30.0f;
    float field_of_view_degrees = 32.0f;
    /// In clip space.
    Vec2 screen_offset{0.0f, -0.24f};
    float zoom = 1.05f;
    /// In stops.
    float exposure = 0.0f;

    /// The picture's side over the card's inner height. The card shows the middle of the picture's height.
    float picture_scale = 1.25f;
    /// The picture keeps within this fraction of the card's inner width, from the right.
    float picture_region_fraction = 0.53f;
    /// The least distance of the picture's centre from the inner right edge, in points.
    float picture_right_inset = 57.0f;
    float horizontal_fade_fraction = 0.63f;
    float horizontal_fade_exponent = 2.5f;
    float vertical_fade_fraction = 0.4f;
    float vertical_fade_exponent = 0.3f;
    float opacity = 0.55f;
    float hover_opacity = 1.0f;
    float selected_opacity = 0.75f;
    float hover_zoom = 1.05f;
    float card_height = 58.0f;
    bool fade_at_bottom = false;
};

inline constexpr ThumbnailView current_thumbnail_view{};

/// Says whose thumbnail it is. The renderer reads only the size, and hands the rest back.
struct ThumbnailRequest {
    std::string path;
    std::uint64_t fingerprint = 0;
    std::uint32_t generation = 0;
    /// Of a side, in pixels.
    std::uint32_t size = 0;
};

struct RenderedThumbnail {
    ThumbnailRequest request;
    /// The model on a transparent ground.
    Image image;
};

}  // namespace kestrune
