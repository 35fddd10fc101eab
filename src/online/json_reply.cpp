#include "online/json_reply.hpp"

#include <algorithm>
#include <nlohmann/json.hpp>

namespace kestrune {
namespace {

/// Freeing a reply recurses as deep as it is nested.
constexpr std::size_t max_depth = 128;

class ReplyBuilder final : public nlohmann::json::json_sax_t {
public:
    JsonReply root;
    std::string_view failure;
    std::size_t failure_offset = std::string_view::npos;

    bool null() override { return add(nullptr); }
    bool boolean(bool value) override { return add(value); }
    bool number_integer(std::int64_t value) override { return add(value); }
    bool number_unsigned(std::uint64_t value) override { return add(value); }
    bool number_float(double value, const std::string&) override { return add(value); }
    bool string(std::string& value) override { return add(std::move(value)); }
    bool binary(binary_t&) override { return false; }
    bool start_object(std::size_t) override { return open(JsonReply::Object{}); }
    bool start_array(std::size_t) override { return open(JsonReply::Array{}); }
    bool end_object() override { return close(); }
    bool end_array() override { return close(); }

    bool key(std::string& name) override {
        key_ = std::move(name);
        return true;
    }

    bool parse_error(std::size_t offset, const std::string&, const nlohmann::json::exception&) override {
        failure = "invalid JSON";
        failure_offset = offset;
        return false;
    }

private:
    using Value = decltype(JsonReply::value);

    JsonReply& place(Value value) {
        auto& slot = open_.empty() ? root : open_.back()->children.emplace_back();
        slot.key = std::exchange(key_, {});
        slot.value = std::move(value);
        return slot;
    }

    bool add(Value value) {
        place(std::move(value));
        return true;
    }

    bool open(Value container) {
        open_.push_back(&place(std::move(container)));
        if (open_.size() > max_depth) failure = "recursion limit exceeded";
        return failure.empty();
    }

    bool close() {
        open_.pop_back();
        return true;
    }

    std::vector<JsonReply*> open_;
    std::string key_;
};

}  // namespace

std::optional<std::string> JsonReply::text() const {
    if (const auto* string = std::get_if<std::string>(&value)) return *string;
    return std::nullopt;
}

std::optional<std::int64_t> JsonReply::integer() const {
    if (const auto* negative = std::get_if<std::int64_t>(&value)) return *negative;
    const auto* natural = std::get_if<std::uint64_t>(&value);
    if (natural && std::in_range<std::int64_t>(*natural)) return static_cast<std::int64_t>(*natural);
    return std::nullopt;
}

std::optional<double> JsonReply::number() const {
    if (const auto* real = std::get_if<double>(&value)) return *real;
    if (const auto* negative = std::get_if<std::int64_t>(&value)) return static_cast<double>(*negative);
    if (const auto* natural = std::get_if<std::uint64_t>(&value)) return static_cast<double>(*natural);
    return std::nullopt;
}

const JsonReply& JsonReply::operator[](std::string_view name) const {
    static const JsonReply absent;
    const auto last = std::ranges::find(children.rbegin(), children.rend(), name, &JsonReply::key);
    return is_object() && last != children.rend() ? *last : absent;
}

Result<const JsonReply*> JsonReply::field(std::string_view name) const {
    if (!is_object()) return fail("invalid type: expected an object with the field `{}`", name);
    const auto count = std::ranges::count(children, name, &JsonReply::key);
    if (count > 1) return fail("duplicate field `{}`", name);
    return count == 1 ? &(*this)[name] : nullptr;
}

Result<std::string> JsonReply::text_field(std::string_view name, std::optional<std::string> fallback) const {
    const auto* member = TRY(field(name));
    if (auto found = member ? member->text() : std::move(fallback)) return *std::move(found);
    return member ? fail("invalid type: expected a string in the field `{}`", name) : fail("missing field `{}`", name);
}

Error json_error_at(std::string_view reason, std::string_view text_so_far) {
    const auto line = 1 + std::ranges::count(text_so_far, '\n');
    const auto column = text_so_far.size() - (text_so_far.rfind('\n') + 1);
    return {fmt::format("{} at line {} column {}", reason, line, column)};
}

Result<JsonReply> parse_json_reply(std::string_view text) {
    ReplyBuilder builder;
    if (nlohmann::json::sax_parse(text, &builder)) return std::move(builder.root);
    return fail_with(json_error_at(builder.failure, text.substr(0, builder.failure_offset)));
}

}  // namespace kestrune
