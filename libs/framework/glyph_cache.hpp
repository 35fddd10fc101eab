#pragma once

#include <map>
#include <memory>
#include <string_view>
#include <unordered_map>

#include "framework/fonts.hpp"
#include "framework/kerning.hpp"
#include "framework/sprite_atlas.hpp"

struct FT_LibraryRec_;

namespace kestrune::ui {

/// Positions within a pixel that a glyph is rendered for, which keeps the spacing of small text even.
inline constexpr int subpixel_steps = 4;

/// How one character is drawn, at any size.
struct Glyph {
    char32_t character = 0;
    /// In units of the font size.
    float advance = 0;
    FT_FaceRec_* face = nullptr;
    unsigned index = 0;
    /// Takes the place of a font for the emoji that the texts use.
    Texture symbol;
    /// By pixel size and subpixel position.
    std::map<int, Sprite> sprites;
    /// By the character that follows.
    std::map<char32_t, float> kerning;
};

/// Renders a glyph or an icon the first time it is painted at a size, so that any script shows in the very frame that
/// needs it and nothing is prepared at start-up.
class GlyphCache {
public:
    GlyphCache();
    ~GlyphCache();
    GlyphCache(const GlyphCache&) = delete;
    GlyphCache& operator=(const GlyphCache&) = delete;

    /// These three invalidate glyphs and sprites, so they belong between frames.
    void set_fonts(const FontDefinitions& fonts);
    void set_language(std::string_view locale);
    void begin_frame();

    Glyph& glyph(char32_t character, bool bold);
    /// What is added to the advance of `left` when `right` follows it, in units of the font size.
    float kerning(Glyph& left, const Glyph& right);
    /// Its origin is the pen on the baseline.
    const Sprite& sprite(Glyph& glyph, float pixel_size, int subpixel);
    /// The alpha of `icon` in a square. Its origin is the top-left corner.
    const Sprite& icon_sprite(const Texture& icon, int pixel_side);

    TexturePixels& atlas() { return atlas_.texture(); }

private:
    void reset();
    FT_FaceRec_* face(const FontFile& font);
    std::optional<Glyph> find_in(std::span<const FontFile> family, char32_t character);
    Glyph find(char32_t character, bool bold);
    Sprite render(const Glyph& glyph, float pixel_size, int subpixel);

    FT_LibraryRec_* library_ = nullptr;
    FontDefinitions fonts_;
    /// How the family name of a collection's preferred face ends.
    std::string_view region_;
    /// By path and weight; null for a file that is no font.
    std::map<std::pair<std::string, int>, FT_FaceRec_*> faces_;
    std::map<FT_FaceRec_*, Kerning> kernings_;
    std::unordered_map<char32_t, Glyph> regular_, bold_;
    std::map<std::pair<std::shared_ptr<TexturePixels>, int>, Sprite> icon_sprites_;
    SpriteAtlas atlas_;
};

}  // namespace kestrune::ui
