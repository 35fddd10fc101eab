/*
 * Applies the colours and spacing of the interface and gathers its fonts. `install_fonts` looks up
 * faces one by one through a single `FontFinder`, collects them in a regular and a bold family,
 * and hands both to the context at the end. A face that cannot be found is left out and the rest
 * carry on. Within a family the order of the calls matters, since a later face is dropped when its
 * file is there already.
 */
#include "gui/theme.hpp"

#include <algorithm>

#include "framework/theme.hpp"
#include "infra/platform/font_lookup.hpp"
#include "utils/logger.hpp"

namespace kestrune {
namespace {

using Candidates = std::vector<std::string>;

/// Finds each face once: the files shipped with the program first, then the system's own places, then what the
/// system's font configuration offers, which is read only when needed.
class FontFinder {
public:
    // The first source that has a file wins, and an empty `shipped` list passes straight on to the
    // system's paths. `name` is the label the face is registered under and plays no part in the
    // search.
    std::optional<ui::FontFile> find(std::string name, const Candidates& shipped, const SystemFont& system) {
        auto path = ui::find_first_resource(shipped);
        if (!path) path = ui::find_first_resource(system.paths);
        if (path) {
            log_debug("Font {}: {}", name, *path);
        } else if (system.query) {
            // Created at the first query and kept for the faces after it, so the font
            // configuration is not loaded again for each one.
            if (!lookup_) lookup_.emplace();
            auto found = lookup_->find(*system.query);
            if (!found) return std::nullopt;
            log_debug("Font {}: {} ({}, found by the system's font configuration)", name, found->path, found->family);
            path = std::move(found->path);
        }
        if (!path) return std::nullopt;
        return ui::FontFile{std::move(name), std::move(*path)};
    }

private:
    std::optional<FontLookup> lookup_;
};

/// A face that a family has already, under another name, would only be tried twice.
bool is_new_to(const std::vector<ui::FontFile>& family, const std::optional<ui::FontFile>& font) {
    // Compares files, not names. An empty `font` also gives false, so a caller may dereference it
    // after a true result.
    return font && std::ranges::find(family, font->path, &ui::FontFile::path) == family.end();
}

void add_to(std::vector<ui::FontFile>& family, std::optional<ui::FontFile> font) {
    if (is_new_to(family, font)) family.push_back(std::move(*font));
}

// A missing CJK face is reported but does not stop the search for a Korean one.
void register_cjk_fonts(ui::FontDefinitions& fonts, FontFinder& finder, const FontFiles& system) {
    const Candidates shipped_cjk{"assets/font/NotoSansCJK-Regular.ttc",
                                 "assets/font/NotoSansCJKsc-Regular.otf",
                                 "assets/font/SourceHanSans-Regular.ttc",
                                 "assets/font/SourceHanSansSC-Regular.otf",
                                 "assets/font/NotoSansSC-Regular.otf",
                                 "assets/font/font.otf",
                                 "assets/font/font.ttf",
                                 "assets/SourceHanSansSC-Regular.otf",
                                 "assets/NotoSansSC-Regular.otf"};
    if (auto cjk = finder.find("cjk", shipped_cjk, system.cjk)) {
        ui::register_font(fonts, std::move(*cjk));
    } else {
        log_warn("Could not load CJK font from system or assets folder");
        log_warn("Chinese/Japanese characters may not display correctly");
        log_warn("Place a CJK font (e.g. NotoSansCJK-Regular.ttc) in assets/font/");
    }

    const Candidates shipped_korean{"assets/font/NotoSansKR-Regular.otf", "assets/font/NotoSansKR-Regular.ttf"};
    // Checked after the CJK face is registered: if the system offers one collection file for both
    // scripts, the Korean entry is skipped.
    if (auto korean = finder.find("korean", shipped_korean, system.korean); is_new_to(fonts.proportional, korean))
        ui::register_font(fonts, std::move(*korean), "cjk");
}

}  // namespace

// Of the preset, just the lightness of its `ui_palette` counts here; the accent comes from the
// caller.
void apply_theme(std::string_view theme_name, const EnvironmentConfig& presets, ui::Color accent) {
    ui::apply_theme_visuals(ui::is_light_palette_name(presets.preset(theme_name).ui_palette));
    ui::apply_theme_accent(accent);
    ui::apply_theme_spacing();
}

void install_fonts(ui::Context& context, const FontFiles& system) {
    FontFinder finder;
    ui::FontDefinitions fonts;
    // With no shipped candidates, Latin and symbols come from the system alone.
    add_to(fonts.proportional, finder.find("latin", {}, system.latin));
    // Tested before the next faces are added, since any of them would make the family non-empty
    // and hide the missing Latin one.
    if (fonts.proportional.empty()) log_warn("No font found for Latin text: the built-in face draws it");
    add_to(fonts.proportional, finder.find("symbols", {}, system.symbols));
    register_cjk_fonts(fonts, finder, system);

    // Duplicates are looked for within `section_bold` alone, so a file that already serves the
    // regular family is still accepted here.
    add_to(fonts.section_bold, finder.find("section_latin_bold", {"assets/font/NotoSans-Bold.ttf"}, system.latin_bold));
    add_to(fonts.section_bold,
           finder.find("section_cjk_bold", {"assets/font/SourceHanSansSC-Bold.otf", "assets/font/NotoSansCJK-Bold.ttc"},
                       system.cjk_bold));
    add_to(fonts.section_bold,
           finder.find("section_korean_bold", {"assets/font/NotoSansKR-Bold.otf"}, system.korean_bold));
    // One variable file can serve both families, and draws bold only when told to.
    for (auto& font : fonts.section_bold) font.weight = ui::bold_weight;
    context.set_fonts(fonts);
}

}  // namespace kestrune
