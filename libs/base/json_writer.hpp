#pragma once

#include <concepts>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kestrune {

/// The shortest digits that read back as the same finite value: "1.0", "0.00001", "1e-7", "1.5e+20".
std::string format_json_number(float value);
std::string format_json_number(double value);

/// Writes JSON as it is produced. Every document for the user goes through it, so all share one form: a member or
/// element to a line, two spaces to a level, no line break at the end.
///
///     json.object([&] {
///         json.member("name", mesh.name);
///         json.key("size").values(dimensions);
///     });
class JsonWriter {
public:
    /// `Compact` has no white space at all, for services.
    enum class Layout { Pretty, OneLine, Compact };

    explicit JsonWriter(Layout layout = Layout::Pretty) : layout_(layout) {}

    void begin_object() { open('{'); }
    void end_object() { close('}'); }
    void begin_array() { open('['); }
    void end_array() { close(']'); }

    template <class Members>
    void object(Members&& write_members) {
        begin_object();
        write_members();
        end_object();
    }

    template <class Elements>
    void array(Elements&& write_elements) {
        begin_array();
        write_elements();
        end_array();
    }

    /// Starts a member; its value must follow.
    JsonWriter& key(std::string_view name);

    void null() { literal("null"); }
    void value(bool flag) { literal(flag ? "true" : "false"); }
    /// Invalid UTF-8 is replaced.
    void value(std::string_view text);
    void value(const char* text) { value(std::string_view(text)); }
    /// A number that is not finite is written as null.
    void value(float number);
    void value(double number);

    template <std::integral T>
    void value(T number) {
        literal(std::to_string(number));
    }

    template <class T>
    void value(const std::optional<T>& optional) {
        optional ? value(*optional) : null();
    }

    template <class List>
    void values(const List& list) {
        array([&] {
            for (const auto& element : list) value(element);
        });
    }

    template <class T>
    void member(std::string_view name, const T& member_value) {
        key(name).value(member_value);
    }

    std::size_t size() const { return text_.size(); }
    std::string finish() { return std::move(text_); }

private:
    void open(char bracket);
    void close(char bracket);
    void literal(std::string_view text);
    void begin_item();
    void begin_line();

    std::string text_;
    Layout layout_;
    std::size_t depth_ = 0;
    bool is_first_item_ = true;
    bool follows_key_ = false;
};

}  // namespace kestrune
