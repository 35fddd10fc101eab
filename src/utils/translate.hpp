#pragma once

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

namespace kestrune {

/// The text of a dotted key: in `locale`, else in its parents ("zh-CN", then "zh"), else in English. The text lives
/// as long as the process.
std::optional<std::string_view> translate(std::string_view locale, std::string_view key);

/// "en" until it is first set. Any thread may read or replace it.
std::string_view current_locale();
void set_locale(std::string_view code);

/// The text of a key in the current locale, or the key itself when no locale has it.
std::string_view tr(std::string_view key);

struct Placeholder {
    std::string_view name;
    std::string_view value;
};

/// The same with its `%{name}` placeholders filled. One without a value stays as it is.
std::string tr(std::string_view key, std::initializer_list<Placeholder> values);

std::string window_title_text();

}  // namespace kestrune
