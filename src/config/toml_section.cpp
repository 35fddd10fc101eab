/*
 * Turns TOML nodes into sections and gathers the first error in a slot that all sections of a
 * document share. Reading goes on after an error, and `read_toml` checks the slot at the end.
 */
#include "config/toml_section.hpp"

namespace kestrune {

TomlSection TomlSection::section(std::string_view key) const {
    const auto* node = find(key);
    if (node && !node->is_table()) reject(key, *node);
    // `as_table` gives null for another type, so a rejected node acts like a missing table.
    return {node ? node->as_table() : nullptr, *error_};
}

std::vector<TomlSection> TomlSection::sections(std::string_view key) const {
    const auto* node = find(key);
    const auto* list = node ? node->as_array() : nullptr;
    if (node && !list) reject(key, *node);
    if (!list) return {};

    std::vector<TomlSection> tables;
    for (const auto& element : *list) {
        if (!element.is_table()) reject(key, element);
        tables.emplace_back(element.as_table(), *error_);
    }
    return tables;
}

void TomlSection::reject(std::string_view key, const toml::node& node) const {
    // Later errors are dropped, so the message names the first one met in reading order, not
    // necessarily the topmost line.
    if (!*error_) *error_ = fail("invalid value for '{}' at line {}", key, node.source().begin.line).value();
}

Result<toml::table> parse_toml(std::string_view text) {
    try {
        return toml::parse(text);
    } catch (const toml::parse_error& error) {
        return fail("invalid TOML at line {}, column {}", error.source().begin.line, error.source().begin.column);
    }
}

void read_api_config(TomlSection section, ApiConfig& api) {
    section.read("active_profile", api.active_profile);
    if (!section.has("profiles")) return;
    // Removes the default profile, which would otherwise stay in front and shift what
    // `active_profile` counts. An empty list leaves no profiles.
    api.profiles.clear();
    for (const auto& entry : section.sections("profiles")) {
        auto& profile = api.profiles.emplace_back();
        entry.read("name", profile.name);
        entry.read("provider", profile.provider);
        entry.read("api_key", profile.api_key);
    }
}

}  // namespace kestrune
