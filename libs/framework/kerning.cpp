/*
 * Finds the kerning of two characters by shaping them as a pair with HarfBuzz and comparing the
 * result with the first glyph's plain advance. The font is made once from the face and shared by
 * later measurements, while the text buffer lives for one call.
 */
#include "framework/kerning.hpp"

#include <hb-ft.h>

#include <iterator>

namespace kestrune::ui {
namespace {

constexpr hb_feature_t switched_off(hb_tag_t feature) {
    return {feature, 0, HB_FEATURE_GLOBAL_START, HB_FEATURE_GLOBAL_END};
}

/// Every character is drawn with its own glyph, so that is the pair to measure.
constexpr hb_feature_t no_substitutions[] = {switched_off(HB_TAG('l', 'i', 'g', 'a')),
                                             switched_off(HB_TAG('c', 'a', 'l', 't'))};

}  // namespace

Kerning::Kerning(FT_Face face) {
    const Owned<hb_face_t, hb_face_destroy> tables(hb_ft_face_create(face, nullptr));
    // The font takes its own reference to the HarfBuzz face, so the local owner may let go at the
    // end of the constructor.
    font_.reset(hb_font_create(tables.get()));
}

void Kerning::destroy(hb_font_t* font) { hb_font_destroy(font); }

float Kerning::between(char32_t left, char32_t right) const {
    const hb_codepoint_t pair[] = {left, right};
    const Owned<hb_buffer_t, hb_buffer_destroy> buffer(hb_buffer_create());
    hb_buffer_add_codepoints(buffer.get(), pair, 2, 0, 2);
    hb_buffer_guess_segment_properties(buffer.get());
    hb_shape(font_.get(), buffer.get(), no_substitutions, std::size(no_substitutions));
    // With any other number of glyphs the two positions cannot be matched to the two characters,
    // so no kerning is reported.
    if (hb_buffer_get_length(buffer.get()) != 2) return 0;

    const auto* glyphs = hb_buffer_get_glyph_infos(buffer.get(), nullptr);
    const auto* positions = hb_buffer_get_glyph_positions(buffer.get(), nullptr);
    // The second glyph's offset counts too, as a font may shift that glyph instead of shortening
    // the advance. With 1150 + 0 against a plain advance of 1200 and 1000 units per em, the result
    // is -0.05.
    const auto distance = positions[0].x_advance + positions[1].x_offset;
    const auto font_units = distance - hb_font_get_glyph_h_advance(font_.get(), glyphs[0].codepoint);
    return static_cast<float>(font_units) / static_cast<float>(hb_face_get_upem(hb_font_get_face(font_.get())));
}

}  // namespace kestrune::ui
