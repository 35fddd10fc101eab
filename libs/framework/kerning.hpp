#pragma once

#include "base/function.hpp"

struct FT_FaceRec_;
struct hb_font_t;

namespace kestrune::ui {

/// A face's kerning. FreeType reads only the old "kern" table, which today's fonts no longer have, so HarfBuzz is
/// asked.
class Kerning {
public:
    /// The face must outlive this.
    explicit Kerning(FT_FaceRec_* face);

    /// How much further than by its own advance `left` moves the pen when `right` follows, in units of the font size.
    float between(char32_t left, char32_t right) const;

private:
    static void destroy(hb_font_t* font);

    Owned<hb_font_t, destroy> font_;
};

}  // namespace kestrune::ui
