#include "infra/platform/font_lookup.hpp"

#include <fontconfig/fontconfig.h>

namespace kestrune {
namespace {

struct PatternDeleter {
    void operator()(FcPattern* pattern) const { FcPatternDestroy(pattern); }
};
struct FontSetDeleter {
    void operator()(FcFontSet* fonts) const { FcFontSetDestroy(fonts); }
};
using Pattern = std::unique_ptr<FcPattern, PatternDeleter>;
using FontSet = std::unique_ptr<FcFontSet, FontSetDeleter>;

const FcChar8* text(const std::string& value) { return reinterpret_cast<const FcChar8*>(value.c_str()); }

Pattern pattern_of(const FontQuery& query) {
    Pattern pattern(FcPatternCreate());
    for (const auto& family : query.families) FcPatternAddString(pattern.get(), FC_FAMILY, text(family));
    if (!query.language.empty()) FcPatternAddString(pattern.get(), FC_LANG, text(query.language));
    FcPatternAddInteger(pattern.get(), FC_WEIGHT, query.bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddBool(pattern.get(), FC_OUTLINE, FcTrue);
    return pattern;
}

/// Matching always ends with some face, so what it offers is checked: a bitmap face, one without the script, or a
/// regular face offered for bold are refused.
bool serves(FcPattern* face, const FontQuery& query) {
    FcBool outline = FcFalse;
    FcCharSet* characters = nullptr;
    int weight = FC_WEIGHT_REGULAR;
    FcPatternGetBool(face, FC_OUTLINE, 0, &outline);
    FcPatternGetInteger(face, FC_WEIGHT, 0, &weight);
    const bool has_sample = FcPatternGetCharSet(face, FC_CHARSET, 0, &characters) == FcResultMatch &&
                            FcCharSetHasChar(characters, query.sample);
    return outline && has_sample && (!query.bold || weight >= FC_WEIGHT_DEMIBOLD);
}

std::string string_of(FcPattern* face, const char* name) {
    FcChar8* value = nullptr;
    if (FcPatternGetString(face, name, 0, &value) != FcResultMatch || !value) return {};
    return reinterpret_cast<const char*>(value);
}

}  // namespace

struct FontLookup::Config {
    FcConfig* handle = FcInitLoadConfigAndFonts();
    ~Config() {
        if (handle) FcConfigDestroy(handle);
    }
};

FontLookup::FontLookup() : config_(std::make_unique<Config>()) {}

FontLookup::~FontLookup() = default;

std::optional<FoundFont> FontLookup::find(const FontQuery& query) const {
    if (!config_->handle) return std::nullopt;
    const auto pattern = pattern_of(query);
    FcConfigSubstitute(config_->handle, pattern.get(), FcMatchPattern);
    FcDefaultSubstitute(pattern.get());
    FcResult result = FcResultNoMatch;
    const FontSet sorted(FcFontSort(config_->handle, pattern.get(), FcFalse, nullptr, &result));
    if (!sorted) return std::nullopt;
    for (int i = 0; i < sorted->nfont; ++i) {
        FcPattern* face = sorted->fonts[i];
        auto path = string_of(face, FC_FILE);
        if (!path.empty() && serves(face, query)) return FoundFont{std::move(path), string_of(face, FC_FAMILY)};
    }
    return std::nullopt;
}

}  // namespace kestrune
