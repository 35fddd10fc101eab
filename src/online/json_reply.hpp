#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "base/result.hpp"

namespace kestrune {

/// A value in a service's reply. Unlike a map it keeps repeated members, which some replies must not have.
struct JsonReply {
    struct Object {};
    struct Array {};

    /// Its name in the object that holds it.
    std::string key;
    /// A whole number is unsigned unless it is negative.
    std::variant<std::nullptr_t, bool, std::int64_t, std::uint64_t, double, std::string, Object, Array> value;
    std::vector<JsonReply> children;

    bool is_null() const { return std::holds_alternative<std::nullptr_t>(value); }
    bool is_object() const { return std::holds_alternative<Object>(value); }
    std::optional<std::string> text() const;
    /// Nothing for 1.0 and for what does not fit.
    std::optional<std::int64_t> integer() const;
    std::optional<double> number() const;

    /// The last member of that name; null when there is none or this is no object.
    const JsonReply& operator[](std::string_view name) const;

    /// For records, where a member given twice is an error. A null pointer when it is absent.
    Result<const JsonReply*> field(std::string_view name) const;
    /// A text member of a record, which is required unless there is a `fallback`.
    Result<std::string> text_field(std::string_view name, std::optional<std::string> fallback = {}) const;
};

/// Errors end in " at line 1 column 7".
Result<JsonReply> parse_json_reply(std::string_view text);

/// Adds the place of the last byte of `text_so_far` to a reason.
Error json_error_at(std::string_view reason, std::string_view text_so_far);

/// Parses a text and makes a record of it. What `read` finds wrong is placed at the end of the text.
template <class Record>
Result<Record> parse_json_record(std::string_view text, Result<Record> (*read)(const JsonReply&)) {
    const auto reply = TRY(parse_json_reply(text));
    return read(reply).map_error([&](const Error& error) { return json_error_at(error.message, text); });
}

}  // namespace kestrune
