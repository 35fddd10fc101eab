#include "gui/theme.hpp"

#include "framework/theme.hpp"
#include "utils/logger.hpp"

namespace kestrune {
namespace {

using Candidates = std::vector<std::string>;

std::optional<ui::FontFile> find_font(std::string name, const Candidates& shipped, const Candidates& system) {
    auto path = ui::find_first_resource(shipped);
    if (!path) path = ui::find_first_resource(system);
    if (!path) return std::nullopt;
    return ui::FontFile{std::move(name), std::move(*path)};
}

void register_cjk_fonts(ui::FontDefinitions& fonts, const FontFiles& system) {
    const Candidates shipped_cjk{"assets/font/NotoSansCJK-Regular.ttc",
                                 "assets/font/NotoSansCJKsc-Regular.otf",
                                 "assets/font/SourceHanSans-Regular.ttc",
                                 "assets/font/SourceHanSansSC-Regular.otf",
                                 "assets/font/NotoSansSC-Regular.otf",
                                 "assets/font/font.otf",
                                 "assets/font/font.ttf",
                                 "assets/SourceHanSansSC-Regular.otf",
                                 "assets/NotoSansSC-Regular.otf"};
    if (auto cjk = find_font("cjk", shipped_cjk, system.cjk)) {
        ui::register_font(fonts, std::move(*cjk));
    } else {
        log_warn("Could not load CJK font from system or assets folder");
        log_warn("Chinese/Japanese characters may not display correctly");
        log_warn("Place a CJK font (e.g. NotoSansCJK-Regular.ttc) in assets/font/");
    }

    const Candidates shipped_korean{"assets/font/NotoSansKR-Regular.otf", "assets/font/NotoSansKR-Regular.ttf"};
    if (auto korean = find_font("korean", shipped_korean, system.korean))
        ui::register_font(fonts, std::move(*korean), "cjk");
}

void add_to(std::vector<ui::FontFile>& family, std::optional<ui::FontFile> font) {
    if (font) family.push_back(std::move(*font));
}

}  // namespace

void apply_theme(std::string_view theme_name, const EnvironmentConfig& presets, ui::Color accent) {
    ui::apply_theme_visuals(ui::is_light_palette_name(presets.preset(theme_name).ui_palette));
    ui::apply_theme_accent(accent);
    ui::apply_theme_spacing();
}

void install_fonts(ui::Context& context, const FontFiles& system) {
    ui::FontDefinitions fonts;
    add_to(fonts.proportional, find_font("latin", {}, system.latin));
    add_to(fonts.proportional, find_font("symbols", {}, system.symbols));
    register_cjk_fonts(fonts, system);

    add_to(fonts.section_bold, find_font("section_latin_bold", {"assets/font/NotoSans-Bold.ttf"}, system.latin_bold));
    add_to(fonts.section_bold,
           find_font("section_cjk_bold", {"assets/font/SourceHanSansSC-Bold.otf", "assets/font/NotoSansCJK-Bold.ttc"},
                     system.cjk_bold));
    add_to(fonts.section_bold,
           find_font("section_korean_bold", {"assets/font/NotoSansKR-Bold.otf"}, system.korean_bold));
    context.set_fonts(fonts);
}

}  // namespace kestrune
