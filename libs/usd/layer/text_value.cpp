/*
 * Turns literals into Values, with the declared type deciding how many scalars to expect and which
 * list of the Value takes them. Arrays, tuples and matrices are flattened: their scalars land one
 * after another in that list, and the type alone tells where an element ends. A literal that is
 * not represented is passed over and gives an empty Value, so that reading can go on.
 */
#include "usd/layer/text_value.hpp"

#include <algorithm>

namespace kestrune::usd {
namespace {

Result<std::string_view> read_text(TextScanner& in) {
    if (in.peek() == '@') return in.asset();
    // A bare word is taken as text just like a quoted string.
    return in.peek_word().empty() ? in.string() : in.word();
}

/// Flags are words, and the numbers that are not finite may be quoted.
Result<double> read_spelled_number(TextScanner& in) {
    // Other literals are turned away first, because read_text() would also take an asset path.
    if (!in.at_string() && in.peek_word().empty()) return in.expected("a number");
    const auto text = to_ascii_lower(TRY(read_text(in)));
    if (text == "true" || text == "yes" || text == "on") return 1.0;
    if (text == "false" || text == "no" || text == "off") return 0.0;
    if (const auto number = parse_double(text)) return *number;
    return in.expected("a number");
}

Result<> read_scalar(TextScanner& in, Value& value) {
    const auto scalar = value.type.scalar;
    if (scalar == Scalar::String || scalar == Scalar::Token || scalar == Scalar::Asset) {
        value.texts.push_back(TRY(read_text(in)));
        return {};
    }
    double number = 0.0;
    if (!in.accept_number(number)) number = TRY(read_spelled_number(in));
    switch (scalar) {
        case Scalar::Bool: value.ints.push_back(number != 0.0); break;
        case Scalar::Int:
            // Written as a negation so that NaN, for which both comparisons fail, is refused too.
            // The check must precede the cast, which is undefined out of range; within the range
            // 2.7 becomes 2.
            if (!(number >= INT32_MIN && number <= INT32_MAX)) return in.error("the integer is out of range");
            value.ints.push_back(static_cast<std::int32_t>(number));
            break;
        case Scalar::Half: value.floats.push_back(round_to_half(static_cast<float>(number))); break;
        case Scalar::Float: value.floats.push_back(static_cast<float>(number)); break;
        default: value.doubles.push_back(number); break;
    }
    return {};
}

template <class Item>
Result<> read_tuple(TextScanner& in, std::size_t length, Item&& item) {
    TRY(in.expect('('));
    for (std::size_t i = 0; i < length; ++i) {
        if (i > 0) TRY(in.expect(','));
        TRY(item());
    }
    // One comma may follow the last item, but the number of items is fixed.
    in.accept(',');
    return in.expect(')');
}

/// Text spells a quaternion with its real part first.
template <class List>
void move_real_part_last(List& scalars) {
    // Turns only the last four scalars, the element just read: (w, x, y, z) becomes (x, y, z, w).
    // The list of the other precision is empty and left alone.
    if (!scalars.empty()) std::rotate(scalars.end() - 4, scalars.end() - 3, scalars.end());
}

Result<> read_element(TextScanner& in, Value& value) {
    const auto shape = value.type.shape;
    const auto scalar = [&] { return read_scalar(in, value); };
    if (shape == Shape::Single) return scalar();
    // Matrices are square: 4 rows push 16 scalars, row by row.
    if (const auto rows = rows_of(shape)) return read_tuple(in, rows, [&] { return read_tuple(in, rows, scalar); });

    TRY(read_tuple(in, width_of(shape), scalar));
    if (shape == Shape::Quaternion) {
        move_real_part_last(value.floats);
        move_real_part_last(value.doubles);
    }
    return {};
}

}  // namespace

Result<Value> read_text_value(TextScanner& in, ValueType type) {
    // Comes first, so that a bare None is a block even where text is expected. A quoted "None" is
    // still text.
    if (in.accept_word("None") || in.accept_word("AnimationBlock")) return Value{{Scalar::Block}};
    // The word "edit" is taken here, so that skip_value() starts at what follows it.
    if (type.scalar == Scalar::Other || in.peek() == '<' || (type.is_array && in.accept_word("edit"))) {
        TRY(in.skip_value());
        return Value{};
    }
    Value value{type};
    TRY(type.is_array ? in.list('[', ']', [&] { return read_element(in, value); }) : read_element(in, value));
    return value;
}

Result<Value> read_untyped_text_value(TextScanner& in) {
    if (in.at_string()) return read_text_value(in, types::token);
    const auto word = in.peek_word();
    if (equals_ignore_ascii_case(word, "true") || equals_ignore_ascii_case(word, "false")) {
        return read_text_value(in, types::boolean);
    }
    Value value;
    // Whole numbers become doubles too, as no declared type says otherwise.
    if (double number = 0.0; in.accept_number(number)) {
        value.type.scalar = Scalar::Double;
        value.doubles.push_back(number);
    } else {
        TRY(in.skip_value());
    }
    return value;
}

}  // namespace kestrune::usd
