#pragma once

// Private to this room: it brings the TOML library with it.

#include <toml++/toml.h>

#include "config/app_config.hpp"

namespace kestrune {

/// Reads the values of one table into fields. A missing key leaves its field alone, and the first value of a wrong
/// type becomes the error of the whole document.
class TomlSection {
public:
    TomlSection(const toml::table* table, std::optional<Error>& error) : table_(table), error_(&error) {}

    bool has(std::string_view key) const { return find(key); }
    TomlSection section(std::string_view key) const;
    std::vector<TomlSection> sections(std::string_view key) const;

    template <class T>
    void read(std::string_view key, T& field) const {
        const auto* node = find(key);
        if (node && !convert(*node, field)) reject(key, *node);
    }

    template <class T>
    void read(std::string_view key, std::optional<T>& field) const {
        if (has(key)) read(key, field.emplace());
    }

private:
    const toml::node* find(std::string_view key) const { return table_ ? table_->get(key) : nullptr; }
    void reject(std::string_view key, const toml::node& node) const;

    template <class T>
    static bool convert(const toml::node& node, T& field) {
        const auto value = node.is_boolean() == std::is_same_v<T, bool> ? node.value<T>() : std::nullopt;
        if (value) field = *value;
        return value.has_value();
    }

    template <class Triple>
    static bool convert_triple(const toml::node& node, Triple& field) {
        const auto* list = node.as_array();
        return list && list->size() == 3 && convert((*list)[0], field[0]) && convert((*list)[1], field[1]) &&
               convert((*list)[2], field[2]);
    }
    static bool convert(const toml::node& node, Vec3& field) { return convert_triple(node, field); }
    static bool convert(const toml::node& node, std::array<std::uint8_t, 3>& field) {
        return convert_triple(node, field);
    }

    const toml::table* table_;
    std::optional<Error>* error_;
};

/// Errors give a place and never quote the text, which may hold a key.
Result<toml::table> parse_toml(std::string_view text);

/// Parses a document and fills a default `T` from it.
template <class T>
Result<T> read_toml(std::string_view text, void (*read_fields)(TomlSection, T&)) {
    const auto table = TRY(parse_toml(text));
    std::optional<Error> error;
    T record;
    read_fields(TomlSection(&table, error), record);
    if (error) return fail_with(*error);
    return record;
}

/// The configuration and the user's settings have the same "api" section.
void read_api_config(TomlSection section, ApiConfig& api);

}  // namespace kestrune
