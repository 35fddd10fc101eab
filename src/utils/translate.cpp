/*
 * Finds interface texts by locale and key in tables embedded as JSON. A lookup goes from the exact
 * locale through its parents to English, and `tr` falls back to the key itself. The table is built
 * on first use and never changes, so the views handed out stay valid. The chosen locale is an
 * atomic pointer that readers load without a lock.
 */
#include "utils/translate.hpp"

#include <algorithm>
#include <atomic>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <set>

#include "base/embedded.hpp"
#include "base/path.hpp"

namespace kestrune {

EmbeddedFiles locale_files();

namespace {

constexpr std::string_view fallback_locale = "en";

using Texts = std::map<std::string, std::string, std::less<>>;
using TranslationTable = std::map<std::string, Texts, std::less<>>;

TranslationTable build_translation_table() {
    TranslationTable table;
    for (const auto& file : locale_files()) {
        // The file's stem is its locale, so "de.json" would serve "de".
        table.emplace(*file_stem(file.name), nlohmann::json::parse(as_text(file.bytes)).get<Texts>());
    }
    return table;
}

std::optional<std::string_view> look_up(std::string_view locale, std::string_view key) {
    // Never destroyed: a worker may still translate while the process ends.
    static const auto& table = *new TranslationTable(build_translation_table());

    const auto texts = table.find(locale);
    if (texts == table.end()) return std::nullopt;
    const auto text = texts->second.find(key);
    if (text == texts->second.end()) return std::nullopt;
    return text->second;
}

/// "-x" only introduces a private subtag, so it goes with it.
std::string_view parent_locale(std::string_view locale) {
    // "de-AT-x-foo" first becomes "de-AT-x" and then, with the loop below, "de-AT". Without a dash
    // the whole locale stays.
    locale = locale.substr(0, locale.rfind('-'));
    while (locale.ends_with("-x")) locale.remove_suffix(2);
    return locale;
}

std::atomic<const std::string*> chosen_locale;

}  // namespace

std::optional<std::string_view> translate(std::string_view locale, std::string_view key) {
    for (;; locale = parent_locale(locale)) {
        if (const auto text = look_up(locale, key)) return text;
        // "zh-Hant-TW" is tried, then "zh-Hant", "zh" and at last the fallback. The dash test ends
        // the loop, as a locale without one has no parent.
        if (locale.find('-') == locale.npos) return look_up(fallback_locale, key);
    }
}

std::string_view current_locale() {
    const auto* code = chosen_locale.load();
    return code ? *code : fallback_locale;
}

void set_locale(std::string_view code) {
    // Every code ever set is kept, so that a reader needs no lock to hold on to one.
    static auto& codes = *new std::set<std::string>;
    static std::mutex mutex;

    const std::scoped_lock lock(mutex);
    // Nodes of a `std::set` do not move, so the pointer survives later insertions; setting a code
    // again finds its existing node.
    chosen_locale = &*codes.emplace(code).first;
}

std::string_view tr(std::string_view key) { return translate(current_locale(), key).value_or(key); }

std::string tr(std::string_view key, std::initializer_list<Placeholder> values) {
    std::string filled;
    for (auto rest = tr(key);;) {
        const auto open = rest.find("%{");
        const auto close = rest.find('}', open);
        // Without "%{" `open` is `npos`, and the search from there finds nothing either. This one
        // test thus covers both a text without placeholders and an unclosed one.
        if (close == rest.npos) return filled.append(rest);

        // In "Hi %{name}!" `open` is 3 and `close` is 9, so the name is the 4 characters from 5.
        const auto* given = std::ranges::find(values, rest.substr(open + 2, close - open - 2), &Placeholder::name);
        filled.append(rest.substr(0, open));
        // An unknown name leaves its placeholder in the text as written. Inserted values are not
        // searched for placeholders, as only `rest` is scanned.
        filled.append(given != values.end() ? given->value : rest.substr(open, close + 1 - open));
        rest.remove_prefix(close + 1);
    }
}

std::string window_title_text() { return std::string(tr("app.window_title")); }

}  // namespace kestrune
