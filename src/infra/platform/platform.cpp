#include "infra/platform/platform.hpp"

namespace kestrune {
namespace {

/// Launch Services has no command of its own; JavaScript for Automation can call it.
constexpr const char* register_handlers_script = R"(ObjC.import('CoreServices');
const viewer = 2;
for (const type of ['org.khronos.gltf', 'org.khronos.glb', 'public.geometry-definition-format',
                    'public.standard-tesselated-geometry-format', 'com.pixar.universal-scene-description'])
    $.LSSetDefaultRoleHandlerForContentType($(type), viewer, $('com.molvar.kestrune'));)";

/// A pan-CJK collection serves Korean too, in a face of its own.
constexpr const char* noto_cjk = "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc";
constexpr const char* noto_cjk_bold = "/usr/share/fonts/opentype/noto/NotoSansCJK-Bold.ttc";

const std::vector<std::string> latin_families{"Inter", "DejaVu Sans", "sans-serif"};
const std::vector<std::string> cjk_families{"Noto Sans CJK SC", "Source Han Sans SC", "Noto Sans SC"};
const std::vector<std::string> korean_families{"Noto Sans CJK KR", "Source Han Sans KR", "Noto Sans KR", "NanumGothic"};

}  // namespace

Platform macos_platform() {
    return {
        .os_name = "macos",
        .architecture = "aarch64",
        .update_key = "macos-aarch64",
        .open_program = "open",
        .reveal_command = {"open", "-R"},
        .dialog_kind = DialogKind::AppleScript,
        .dialog_program = "osascript",
        .locale_command = {"defaults", "read", "-g", "AppleLocale"},
        .unquarantine_command = {"xattr", "-d", "com.apple.quarantine"},
        .register_handlers_command = {"osascript", "-l", "JavaScript", "-e", register_handlers_script},
        .default_blender = "/Applications/Blender.app/Contents/MacOS/Blender",
        .blender_file_name = "Blender",
        .fonts =
            {
                .latin = {{"/System/Library/Fonts/SFNS.ttf", "/System/Library/Fonts/Helvetica.ttc"}},
                .latin_bold = {{"/System/Library/Fonts/Supplemental/Arial Bold.ttf"}},
                .cjk = {{"/System/Library/Fonts/Hiragino Sans GB.ttc", "/System/Library/Fonts/PingFang.ttc",
                         "/System/Library/Fonts/STHeiti Light.ttc", "/Library/Fonts/Arial Unicode.ttf"}},
                .korean = {{"/System/Library/Fonts/AppleSDGothicNeo.ttc", "/Library/Fonts/Arial Unicode.ttf"}},
                .symbols = {{"/System/Library/Fonts/Apple Symbols.ttf"}},
            },
    };
}

Platform linux_platform() {
    return {
        .os_name = "linux",
        .architecture = "x86_64",
        .update_key = "linux-x86_64",
        .open_program = "xdg-open",
        .dialog_kind = DialogKind::Zenity,
        .dialog_program = "zenity",
        .default_blender = "blender",
        .blender_file_name = "blender",
        // Debian's places first, which cost no search; any other system's fonts are found by what they are.
        .fonts =
            {
                .latin = {{"/usr/share/fonts/opentype/inter/Inter-Regular.otf",
                           "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"},
                          FontQuery{.families = latin_families}},
                .latin_bold = {{"/usr/share/fonts/opentype/inter/Inter-SemiBold.otf",
                                "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf",
                                "/usr/share/fonts/truetype/liberation2/LiberationSans-Bold.ttf"},
                               FontQuery{.families = latin_families, .bold = true}},
                .cjk = {{noto_cjk}, FontQuery{.families = cjk_families, .language = "zh-cn", .sample = U'中'}},
                .cjk_bold = {{noto_cjk_bold},
                             FontQuery{.families = cjk_families, .language = "zh-cn", .bold = true, .sample = U'中'}},
                .korean = {{noto_cjk}, FontQuery{.families = korean_families, .language = "ko", .sample = U'한'}},
                .korean_bold = {{"/usr/share/fonts/truetype/nanum/NanumGothicBold.ttf", noto_cjk_bold},
                                FontQuery{
                                    .families = korean_families, .language = "ko", .bold = true, .sample = U'한'}},
                .symbols = {{"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"},
                            FontQuery{.families = {"DejaVu Sans"}, .sample = U'✓'}},
            },
    };
}

Platform host_platform() {
#ifdef __APPLE__
    return macos_platform();
#else
    return linux_platform();
#endif
}

}  // namespace kestrune
