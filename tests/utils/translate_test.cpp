/*
 * Compares the locale files with the English texts and checks how a lookup falls back and fills in
 * placeholders. The first test parses the JSON files itself and holds `translate` against them;
 * the others use `tr`, which depends on the current locale, a state that the tests share.
 */
#include "utils/translate.hpp"

#include <gmock/gmock.h>

#include <map>
#include <nlohmann/json.hpp>
#include <set>

#include "base/function.hpp"
#include "base/text.hpp"
#include "support/files.hpp"

namespace kestrune {
namespace {

std::map<std::string, std::string> source_texts(const std::string& locale) {
    return nlohmann::json::parse(test::file_text(test::project_path("locales/" + locale + ".json")));
}

/// What a translation must keep: the indent or emoji that it starts with, and its placeholders in their order.
std::vector<std::string_view> fixed_parts(std::string_view text) {
    // The returned views point into `text`, which must outlive them.
    auto rest = text;
    const auto first = take_code_point(rest);
    // U+2728 is named because it lies below 0x10000, as the letters of these languages do.
    const bool starts_with_emoji = first == U'✨' || first > 0xFFFF;
    // Without an emoji this is the run of leading spaces, which may be empty.
    std::vector parts{text.substr(0, starts_with_emoji ? text.find(' ') + 1 : text.find_first_not_of(' '))};
    for (auto open = text.find("%{"); open != text.npos; open = text.find("%{", open + 1)) {
        parts.push_back(text.substr(open, text.find('}', open) - open));
    }
    return parts;
}

TEST(Translations, EveryLocaleKeepsTheShapeOfTheEnglishTexts) {
    const std::set<std::string> untranslated{"animation.pause",    "animation.play",  "menu.operations",
                                             "uv_editor.no_model", "uv_editor.title", "uv_editor.zoom_hint"};
    const auto english = source_texts("en");
    ASSERT_EQ(english.size(), 396u);

    for (const std::string locale : {"de", "en", "es", "fr", "ja", "ko", "ru", "zh-CN"}) {
        const auto texts = source_texts(locale);
        const bool is_complete = locale == "en" || locale == "zh-CN";
        // An incomplete locale has 396 - 6 = 390 texts.
        EXPECT_EQ(texts.size(), english.size() - (is_complete ? 0 : untranslated.size())) << locale;

        for (const auto& [key, original] : english) {
            SCOPED_TRACE(locale + " " + key);
            // An untranslated key must come out in English.
            const auto& text = is_complete || !untranslated.contains(key) ? texts.at(key) : original;
            EXPECT_EQ(translate(locale, key), text);
            ASSERT_FALSE(text.empty());
            EXPECT_EQ(fixed_parts(text), fixed_parts(original));
            EXPECT_EQ(text.find_first_of("\t\r"), text.npos);
            if (locale != "en") {
                EXPECT_EQ(std::ranges::count(text, '\n'), key.starts_with("model_info.tooltip_") ? 1 : 0);
            }
        }
    }
}

TEST(Translations, FallBackThroughParentsToEnglishAndThenTheKey) {
    // Tests that run later expect English texts from `tr`.
    const ScopeExit restore([] { set_locale("en"); });
    // Parts are dropped from the end, so ja-x-test reaches ja. No zh exists to catch zh-TW, and
    // zh-cn finds nothing because case counts.
    const std::pair<const char*, const char*> cases[] = {
        {"ja", "キャンセル"}, {"ja-JP", "キャンセル"}, {"ja-x-test", "キャンセル"},
        {"zh-CN", "取消"},    {"zh-TW", "Cancel"},     {"zh-cn", "Cancel"},
        {"-", "Cancel"},      {"", "Cancel"},
    };
    for (const auto& [locale, cancel] : cases) {
        set_locale(locale);
        EXPECT_EQ(current_locale(), locale);
        EXPECT_EQ(tr("common.cancel"), cancel) << locale;
        EXPECT_EQ(tr("no.such_key"), "no.such_key");
        EXPECT_EQ(window_title_text(), "Molvar Kestrune");
    }
}

TEST(Translations, FillPlaceholdersByNameAndOnlyOnce) {
    EXPECT_EQ(tr("debug.cpu", {{"value", "42"}}), "CPU: 42% (Simulated)");
    EXPECT_EQ(tr("about.current_version", {{"other", "1"}}), "Current Version: %{version}");
    // The `%{missing}` that is put in for `count` is not filled again, although a value of that
    // name is given.
    EXPECT_EQ(tr("model_info.texture_count_with_missing", {{"missing", "3"}, {"count", "%{missing}"}}),
              "%{missing} (missing 3)");
}

}  // namespace
}  // namespace kestrune
