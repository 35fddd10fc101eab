/*
 * Turns characters into glyphs, and glyphs and icons into sprites in one shared atlas, each on
 * first demand and then remembered. `glyph` searches the embedded pictures, then the font
 * families, then the built-in face; `sprite` rasterises the result with FreeType or, for a
 * picture, goes through `icon_sprite`. Glyphs hold raw face pointers and sprites hold places in
 * the atlas, so `reset` empties all the caches together. It runs for new fonts, for a new region,
 * and at the start of a frame that finds the atlas full.
 */
#include "framework/glyph_cache.hpp"

#include <fmt/core.h>
#include <ft2build.h>
#include <imgui.h>

#include FT_FREETYPE_H
#include FT_MULTIPLE_MASTERS_H
#include FT_OUTLINE_H

#include <algorithm>

#include "base/embedded.hpp"
#include "framework/icon.hpp"

namespace kestrune {

/// One picture per emoji, named by its code point.
EmbeddedFiles symbol_files();

namespace ui {
namespace {

/// FreeType's lengths are in 64ths of a pixel.
constexpr float units_per_pixel = 64;
/// A dotted circle stands for a character that no font has.
constexpr char32_t missing_character = 0x25CC;
/// Latin, Greek and Cyrillic end here. Ideographs and Hangul stand on a grid, and their fonts' tables are large.
constexpr char32_t last_kerned_character = 0x52F;
/// In units of the font size: a symbol's side, and the height of its centre above the baseline.
constexpr float symbol_side = 1.15f, symbol_center_height = 0.36f;

// These characters get a glyph without advance or face, so an emoji followed by U+FE0F measures
// the same as the emoji alone.
bool is_invisible(char32_t c) {
    const bool control = c < 0x20 || (c >= 0x7F && c < 0xA0);
    const bool joiner_or_mark = (c >= 0x200B && c <= 0x200F) || c == 0xFEFF;
    const bool variation_selector = c >= 0xFE00 && c <= 0xFE0F;
    return control || joiner_or_mark || variation_selector;
}

// Every locale that starts with neither "ja" nor "ko" gets " SC". The results view string
// literals, so the cache can keep one without copying it.
std::string_view region_of(std::string_view locale) {
    if (locale.starts_with("ja")) return " JP";
    return locale.starts_with("ko") ? " KR" : " SC";
}

/// The toolkit's own face, which is built into the program and so draws Latin text where no font file is found.
const FontFile builtin_font{.name = "builtin"};

// The atlas frees its font data when it goes out of scope, hence the copy. It is static because a
// face made by FT_New_Memory_Face goes on reading the caller's buffer.
std::span<const std::byte> builtin_face_bytes() {
    static const std::vector<std::byte> bytes = [] {
        ImFontAtlas atlas;
        atlas.AddFontDefault();
        const auto& config = atlas.ConfigData[0];
        const auto* data = static_cast<const std::byte*>(config.FontData);
        return std::vector<std::byte>(data, data + config.FontDataSize);
    }();
    return bytes;
}

FT_Face open_builtin_face(FT_Library library) {
    const auto bytes = builtin_face_bytes();
    FT_Face face = nullptr;
    const auto* data = reinterpret_cast<const FT_Byte*>(bytes.data());
    return FT_New_Memory_Face(library, data, static_cast<FT_Long>(bytes.size()), 0, &face) == 0 ? face : nullptr;
}

FT_Face open_face(FT_Library library, const std::string& path, FT_Long index) {
    FT_Face face = nullptr;
    return FT_New_Face(library, path.c_str(), index, &face) == 0 ? face : nullptr;
}

/// A pan-CJK collection holds one face per region, which differ in the shapes of their ideographs.
FT_Face open_regional_face(FT_Library library, const std::string& path, std::string_view region) {
    const FT_Face first = open_face(library, path, 0);
    const auto serves = [&](FT_Face face) {
        return face && face->family_name && std::string_view(face->family_name).ends_with(region);
    };
    // The first face is also the fallback: it stays open during the search and is closed only when
    // a better one is returned. If it is null, there is nothing to search.
    if (!first || serves(first)) return first;
    for (FT_Long index = 1; index < first->num_faces; ++index) {
        const FT_Face face = open_face(library, path, index);
        if (serves(face)) {
            FT_Done_Face(first);
            return face;
        }
        FT_Done_Face(face);
    }
    return first;
}

/// A variable face opens at its default, which is often the regular weight whatever it was chosen for.
void set_weight(FT_Library library, FT_Face face, int weight) {
    FT_MM_Var* variation = nullptr;
    if (!face || !FT_HAS_MULTIPLE_MASTERS(face) || FT_Get_MM_Var(face, &variation) != 0) return;
    std::vector<FT_Fixed> coordinates;
    for (FT_UInt i = 0; i < variation->num_axis; ++i) {
        const auto& axis = variation->axis[i];
        const bool is_weight = axis.tag == FT_MAKE_TAG('w', 'g', 'h', 't');
        // Design coordinates are 16.16 fixed-point numbers, hence the shift. The clamp keeps to
        // the face's own range: a weight of 700 on an axis that ends at 600 gives 600. The call
        // below takes a coordinate for each axis, so the others are passed their defaults.
        coordinates.push_back(is_weight ? std::clamp(FT_Fixed{weight} << 16, axis.minimum, axis.maximum) : axis.def);
    }
    FT_Set_Var_Design_Coordinates(face, variation->num_axis, coordinates.data());
    FT_Done_MM_Var(library, variation);
}

/// The mean alpha under each pixel of a `side` x `side` grid laid over the picture.
std::vector<std::uint8_t> shrink_alpha(const TexturePixels& picture, int side) {
    const Vec2 size(picture.width, picture.height), step = size / static_cast<float>(side);
    std::vector<std::uint8_t> coverage;
    for (int i = 0; i < side * side; ++i) {
        // Cells may cut through pixels, so each pixel counts by the area it shares with the cell.
        // Shrinking 3x3 to 2x2 makes cells 1.5 wide; columns of alpha 200 and 100 give (200 * 1.5
        // + 100 * 0.75) / 2.25, stored as 167. The intersection stops a last cell that rounding
        // pushed over the edge from reading past the picture.
        const Rect cell = Rect::from_size(Vec2(i % side, i / side) * step, step).intersection({{0, 0}, size});
        float sum = 0;
        for (auto y = static_cast<std::size_t>(cell.min.y); y < cell.max.y; ++y) {
            for (auto x = static_cast<std::size_t>(cell.min.x); x < cell.max.x; ++x) {
                const Rect overlap = cell.intersection(Rect::from_size(Vec2(x, y), {1, 1}));
                sum += overlap.width() * overlap.height() * picture.bytes[(y * picture.width + x) * 4 + 3];
            }
        }
        coverage.push_back(saturating_cast<std::uint8_t>(sum / (step.x * step.y) + 0.5f));
    }
    return coverage;
}

}  // namespace

GlyphCache::GlyphCache() : region_(region_of({})) { FT_Init_FreeType(&library_); }

GlyphCache::~GlyphCache() {
    // The tables were made from faces, so they go first. FT_Done_FreeType then closes every face
    // that is still open, which is why `faces_` is not walked here.
    kernings_.clear();
    FT_Done_FreeType(library_);
}

void GlyphCache::set_fonts(const FontDefinitions& fonts) {
    fonts_ = fonts;
    reset();
}

void GlyphCache::set_language(std::string_view locale) {
    // Compares regions, not locales, so a change from "ja" to "ja-JP" keeps the caches.
    if (std::exchange(region_, region_of(locale)) != region_of(locale)) reset();
}

void GlyphCache::begin_frame() {
    // Emptying the atlas any later would pull sprites from under text that the frame has already
    // painted.
    if (atlas_.is_full()) reset();
}

void GlyphCache::reset() {
    regular_.clear();
    bold_.clear();
    icon_sprites_.clear();
    kernings_.clear();
    atlas_.clear();
    // Faces close after everything that refers to them is gone. The exchange leaves the map empty,
    // so the next lookup opens files anew, for the current region.
    for (const auto& [key, face] : std::exchange(faces_, {})) FT_Done_Face(face);
}

FT_Face GlyphCache::face(const FontFile& font) {
    // The weight is set on the face itself, so one file used at 400 and 700 needs two faces. A
    // null result is kept too, so a file that failed to open is not tried again until a reset.
    const auto [entry, is_new] = faces_.try_emplace(std::pair(font.path, font.weight));
    if (is_new) {
        entry->second =
            font.path.empty() ? open_builtin_face(library_) : open_regional_face(library_, font.path, region_);
        set_weight(library_, entry->second, font.weight);
    }
    return entry->second;
}

std::optional<Glyph> GlyphCache::find_in(std::span<const FontFile> family, char32_t character) {
    for (const auto& font : family) {
        const FT_Face candidate = face(font);
        const FT_UInt index = candidate && FT_IS_SCALABLE(candidate) ? FT_Get_Char_Index(candidate, character) : 0;
        // Index 0 is the font's own "missing" glyph and sends the search to the next font.
        // Unscaled metrics are in font units: 1024 of 2048 per em becomes an advance of 0.5.
        if (index == 0 || FT_Load_Glyph(candidate, index, FT_LOAD_NO_SCALE) != 0) continue;
        const auto advance = static_cast<float>(candidate->glyph->metrics.horiAdvance) / candidate->units_per_EM;
        return Glyph{.character = character, .advance = advance, .face = candidate, .index = index};
    }
    return std::nullopt;
}

Glyph GlyphCache::find(char32_t character, bool bold) {
    // This comes before the test for invisible characters, which would otherwise give tabs and
    // line breaks no width.
    if (character == '\t' || character == '\n') character = ' ';
    if (is_invisible(character)) return {};

    // Pictures win over fonts: U+1F600 looks for "1f600.png".
    const auto symbol_name = fmt::format("{:x}.png", static_cast<std::uint32_t>(character));
    if (const auto bytes = find_embedded(symbol_files(), symbol_name); !bytes.empty())
        return {.advance = symbol_side, .symbol = icon_texture(symbol_name, bytes)};

    auto found = bold ? find_in(fonts_.section_bold, character) : std::nullopt;
    if (!found) found = find_in(fonts_.proportional, character);
    if (!found) found = find_in(std::span(&builtin_font, 1), character);
    if (!found) found = find_in(fonts_.proportional, missing_character);
    // When even the dotted circle is missing, a blank half an em wide keeps the place.
    return found.value_or(Glyph{.advance = 0.5f});
}

Glyph& GlyphCache::glyph(char32_t character, bool bold) {
    // References into an unordered_map survive later insertions, so a caller may hold two glyphs
    // at once, as `kerning` needs, until the next reset.
    const auto [entry, is_new] = (bold ? bold_ : regular_).try_emplace(character);
    if (is_new) entry->second = find(character, bold);
    return entry->second;
}

float GlyphCache::kerning(Glyph& left, const Glyph& right) {
    // A kerning table belongs to one face, so glyphs from different faces are not kerned, nor are
    // pictures, whose face is null. A right glyph without advance, such as a combining mark, is
    // left where it is.
    const bool is_pair = left.face && left.face == right.face && right.advance > 0;
    if (!is_pair || std::max(left.character, right.character) > last_kerned_character) return 0;
    const auto [entry, is_new] = left.kerning.try_emplace(right.character);
    if (is_new) {
        const auto& table = kernings_.try_emplace(left.face, left.face).first->second;
        // The caret's search relies on no glyph lying left of the one before it.
        entry->second = std::max(table.between(left.character, right.character), -left.advance);
    }
    return entry->second;
}

Sprite GlyphCache::render(const Glyph& glyph, float pixel_size, int subpixel) {
    if (glyph.symbol) {
        // At 20 pixels the side is 23 and the shift is round(11.5 + 7.2) = 19, so the picture
        // spans from 19 above the baseline to 4 below. `sprite` is a copy; the cached icon keeps
        // its top-left origin.
        const float side = std::round(pixel_size * symbol_side);
        Sprite sprite = icon_sprite(glyph.symbol, static_cast<int>(side));
        sprite.pixels = sprite.pixels.moved({0, -std::round(side / 2 + pixel_size * symbol_center_height)});
        return sprite;
    }
    // Light hinting moves outlines only vertically, so the unhinted advances stay true.
    if (!glyph.face || FT_Set_Char_Size(glyph.face, 0, std::lround(pixel_size * units_per_pixel), 0, 0) != 0 ||
        FT_Load_Glyph(glyph.face, glyph.index, FT_LOAD_TARGET_LIGHT | FT_LOAD_NO_BITMAP) != 0)
        return {};
    const FT_GlyphSlot slot = glyph.face->glyph;
    // Moves the outline before it is rasterised: step 3 of 4 is 48/64 of a pixel to the right.
    FT_Outline_Translate(&slot->outline, std::lround(units_per_pixel * static_cast<float>(subpixel) / subpixel_steps),
                         0);
    if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0) return {};
    // FreeType measures `bitmap_top` upwards from the baseline, while y grows downwards here.
    return atlas_.add(slot->bitmap.buffer, {slot->bitmap.width, slot->bitmap.rows}, slot->bitmap.pitch,
                      {slot->bitmap_left, -slot->bitmap_top});
}

const Sprite& GlyphCache::sprite(Glyph& glyph, float pixel_size, int subpixel) {
    // Packs both values into one number, which stays unique while `subpixel` is below
    // `subpixel_steps`: 13.5 pixels at step 2 gives 864 * 4 + 2 = 3458.
    const int key = static_cast<int>(pixel_size * units_per_pixel) * subpixel_steps + subpixel;
    const auto [entry, is_new] = glyph.sprites.try_emplace(key);
    if (is_new) entry->second = render(glyph, pixel_size, subpixel);
    return entry->second;
}

const Sprite& GlyphCache::icon_sprite(const Texture& icon, int pixel_side) {
    // The key shares ownership of the picture, so its address cannot be reused by another one
    // while the entry lives. `icon` must not be empty, since its pixels are read below.
    const auto [entry, is_new] = icon_sprites_.try_emplace({icon.pixels(), pixel_side});
    if (is_new)
        entry->second =
            atlas_.add(shrink_alpha(*icon.pixels(), pixel_side).data(), glm::ivec2(pixel_side), pixel_side, {0, 0});
    return entry->second;
}

}  // namespace ui
}  // namespace kestrune
