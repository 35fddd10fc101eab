/*
 * Converts the library between its JSON text and `ModelLibraryData`. Reading takes two steps:
 * `ValueBuilder` turns the parser's events into a tree of `Value`, then `RecordReader` and the
 * `convert` overloads check that tree and fill the structures. The first mismatch ends the reading
 * with an error, to which each enclosing field adds its name. A record may also be an array
 * without keys, so the order in which fields are read is part of the format.
 */
#include "model/library_json.hpp"

#include <nlohmann/json.hpp>

#include "base/json_writer.hpp"
#include "base/text.hpp"

namespace kestrune {
namespace {

/// A JSON value that, unlike the parser's own, keeps the members of an object that share a key.
struct Value {
    // `Count` is an unsigned integer. Negative numbers, fractions and booleans become `Other`,
    // which no `convert` accepts.
    enum class Kind { Null, Count, Text, Array, Object, Other };

    Kind kind = Kind::Other;
    // Meaningful only for members of an object. An element of an array carries whichever key came
    // last.
    std::string key;
    std::string text;
    std::uint64_t count = 0;
    std::vector<Value> children;
};

using Kind = Value::Kind;

// Builds the tree without recursion: `open_` is the stack of containers not yet closed. Its first
// element is no part of the document but receives the finished document as its child. A builder
// serves for one text.
class ValueBuilder final : public nlohmann::json::json_sax_t {
public:
    Result<Value> parse(std::string_view text) {
        // The parser would pass over the first and stop at the second.
        if (text.starts_with("\xEF\xBB\xBF") || text.find('\0') != text.npos) return fail("unexpected character");
        // Of the handlers only `parse_error` returns false, so `error_` is set whenever this
        // fails.
        if (!nlohmann::json::sax_parse(text, this)) return fail("{}", error_);
        return std::move(open_.front().children.front());
    }

    bool null() override { return add({Kind::Null}); }
    bool boolean(bool) override { return add({}); }
    bool number_integer(number_integer_t) override { return add({}); }
    // The parser reports integers without a minus sign here. One too large for 64 bits arrives as
    // a float instead, and so is refused later.
    bool number_unsigned(number_unsigned_t count) override { return add({.kind = Kind::Count, .count = count}); }
    bool number_float(number_float_t, const string_t&) override { return add({}); }
    bool string(string_t& text) override { return add({.kind = Kind::Text, .text = text}); }
    bool binary(binary_t&) override { return add({}); }
    bool start_object(std::size_t) override { return open(Kind::Object); }
    bool end_object() override { return close(); }
    bool start_array(std::size_t) override { return open(Kind::Array); }
    bool end_array() override { return close(); }

    bool key(string_t& name) override {
        key_ = name;
        return true;
    }

    bool parse_error(std::size_t, const std::string&, const nlohmann::json::exception& error) override {
        // The message can quote bytes of the file that are not valid UTF-8.
        error_ = utf8_lossy(error.what());
        return false;
    }

private:
    /// The document, the library, its entries, an entry and its tags. What lies deeper is dropped, so that the depth
    /// of the tree is ours and not the file's.
    static constexpr std::size_t deepest_container = 5;

    bool add(Value value) {
        value.key = key_;
        open_.back().children.push_back(std::move(value));
        return true;
    }

    bool open(Kind kind) {
        open_.push_back({kind, key_});
        return true;
    }

    bool close() {
        auto value = std::move(open_.back());
        // The size counts the outermost element and the container being closed. An entry's tags
        // close at 5 and keep their children, while an array inside them closes at 6 and loses its
        // own. It keeps its kind, so it is still refused where a string is expected.
        if (open_.size() > deepest_container) value.children.clear();
        open_.pop_back();
        // Members inside have overwritten `key_`. Without this, the "entries" array would be filed
        // under the last key of its last entry.
        key_ = value.key;
        return add(std::move(value));
    }

    std::vector<Value> open_{1};
    std::string key_;
    std::string error_;
};

Result<> convert(const Value& value, ModelLibraryEntry& entry);

Result<> convert(const Value& value, std::string& text) {
    if (value.kind != Kind::Text) return fail("expected a string");
    text = value.text;
    return {};
}

// Null leaves the field as it was, which is empty for a new entry.
Result<> convert(const Value& value, std::optional<std::string>& text) {
    return value.kind == Kind::Null ? Result<>() : convert(value, text.emplace());
}

Result<> convert(const Value& value, std::uint32_t& count) {
    // Checked before the cast, which would turn 4294967296 into 0.
    if (value.kind != Kind::Count || value.count > UINT32_MAX) return fail("expected an unsigned 32-bit integer");
    count = static_cast<std::uint32_t>(value.count);
    return {};
}

template <class T>
Result<> convert(const Value& value, std::vector<T>& list) {
    if (value.kind != Kind::Array) return fail("expected an array");
    // Elements are filled in place. One that fails stays in the list half-filled, but the error
    // discards the whole result.
    for (const auto& child : value.children) TRY(convert(child, list.emplace_back()));
    return {};
}

/// Reads the fields of a record in their order, from an object or from an array of the bare values.
class RecordReader {
public:
    // Keeps only a reference, so the value has to outlive the reader.
    explicit RecordReader(const Value& record) : record_(record) {}

    /// Tells whether the field was there.
    template <class T>
    Result<bool> optional(std::string_view name, T& field) {
        const auto* value = TRY(find(name));
        if (!value) return false;
        const auto converted = convert(*value, field);
        // Nested fields add up, as in "in field `entries`: in field `load_count`: expected an
        // unsigned 32-bit integer".
        if (!converted) return fail("in field `{}`: {}", name, converted.error().message);
        return true;
    }

    template <class T>
    Result<> required(std::string_view name, T& field) {
        if (!TRY(optional(name, field))) return fail("missing field `{}`", name);
        return {};
    }

    Result<> finish() const {
        // Surplus values in an array have no field to belong to and are refused. Unknown members
        // of an object are ignored.
        if (record_.kind == Kind::Array && record_.children.size() > position_)
            return fail("too many values in a record");
        return {};
    }

private:
    Result<const Value*> find(std::string_view name) {
        // Advances for each field asked for, even one that is absent or read from an object, so
        // the position depends on the order of the calls alone.
        const auto position = position_++;
        const auto& children = record_.children;
        if (record_.kind == Kind::Array) return position < children.size() ? &children[position] : nullptr;
        if (record_.kind != Kind::Object) return fail("expected an object");

        const Value* found = nullptr;
        for (const auto& child : children) {
            // The exchange yields null at the first match and the earlier match at the second,
            // which makes the second an error.
            if (child.key == name && std::exchange(found, &child)) return fail("duplicate field `{}`", name);
        }
        return found;
    }

    const Value& record_;
    std::size_t position_ = 0;
};

// In array form `tags` is at position 2 and `added_at` at 3, so tags cannot be left out there
// although they are optional. An array may end after `added_at`. Reordering these calls would
// change which arrays can be read.
Result<> convert(const Value& value, ModelLibraryEntry& entry) {
    RecordReader record(value);
    TRY(record.required("file_path", entry.file_path));
    TRY(record.required("display_name", entry.display_name));
    TRY(record.optional("tags", entry.tags));
    TRY(record.required("added_at", entry.added_at));
    TRY(record.optional("last_loaded_at", entry.last_loaded_at));
    TRY(record.optional("load_count", entry.load_count));
    return record.finish();
}

void write_entry(JsonWriter& json, const ModelLibraryEntry& entry) {
    json.object([&] {
        json.member("file_path", entry.file_path);
        json.member("display_name", entry.display_name);
        json.key("tags").values(entry.tags);
        json.member("added_at", entry.added_at);
        json.member("last_loaded_at", entry.last_loaded_at);
        json.member("load_count", entry.load_count);
    });
}

}  // namespace

// Both fields are optional, so an empty object gives empty data. Tags come out as written in the
// file, and `read_library_file` brings them into their stored form.
Result<ModelLibraryData> parse_library_json(std::string_view text) {
    const auto document = TRY(ValueBuilder().parse(text));
    RecordReader record(document);
    ModelLibraryData data;
    TRY(record.optional("entries", data.entries));
    TRY(record.optional("tag_catalog", data.tag_catalog));
    TRY(record.finish());
    return data;
}

std::string write_library_json(const ModelLibraryData& data) {
    JsonWriter json;
    json.object([&] {
        json.key("entries").array([&] {
            for (const auto& entry : data.entries) write_entry(json, entry);
        });
        json.key("tag_catalog").values(data.tag_catalog);
    });
    return json.finish();
}

}  // namespace kestrune
