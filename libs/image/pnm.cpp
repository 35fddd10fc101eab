/*
 * Decodes the PNM family into 8-bit RGBA. One string view over the file is passed by reference
 * through the helpers, each cutting what it has read off the front, so the calls must come in the
 * order in which the file stores its fields. The header settles size, channels, maximum and sample
 * form; decode_pnm checks these against the bytes left, then draws one sample at a time and scales
 * it.
 */
#include "image/codecs.hpp"

#include <array>

#include "base/text.hpp"

namespace kestrune::codecs {
namespace {

constexpr std::string_view blanks = " \t\r\n\v\f";

enum class Samples { AsciiBits, AsciiNumbers, PackedBits, Binary };

struct Header {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t channels = 1;
    // Stays 1 for bitmaps, whose header gives no maximum, so that their samples of 0 and 1 scale
    // to 0 and 255.
    std::uint32_t max_value = 1;
    Samples samples = Samples::Binary;
};

// A count past the end, npos included, takes all that is left, so a failed search by the callers
// below empties the text.
std::string_view take(std::string_view& text, std::size_t count) {
    const auto taken = text.substr(0, count);
    text.remove_prefix(taken.size());
    return taken;
}

void skip_blanks_and_comments(std::string_view& text) {
    take(text, text.find_first_not_of(blanks));
    while (text.starts_with('#')) {
        // Stops before the line break, which the next take removes with the blanks that follow,
        // ready for another comment line.
        take(text, text.find_first_of("\r\n"));
        take(text, text.find_first_not_of(blanks));
    }
}

std::string_view take_token(std::string_view& text) {
    skip_blanks_and_comments(text);
    return take_word(text);
}

Result<std::uint32_t> to_number(std::string_view word) {
    if (const auto value = parse_int<std::uint32_t>(word)) return *value;
    return fail("PNM: expected a number");
}

Result<Header> read_pam_header(std::string_view& text) {
    Header header;
    // An unknown key is passed over, and its value is then read as a key and passed over too:
    // TUPLTYPE and RGB_ALPHA take two rounds. An empty token means that the text ended before
    // ENDHDR.
    for (auto key = take_token(text); key != "ENDHDR"; key = take_token(text)) {
        if (key.empty()) return fail("PNM: truncated");
        if (key == "WIDTH") header.width = TRY(to_number(take_token(text)));
        if (key == "HEIGHT") header.height = TRY(to_number(take_token(text)));
        if (key == "DEPTH") header.channels = TRY(to_number(take_token(text)));
        if (key == "MAXVAL") header.max_value = TRY(to_number(take_token(text)));
    }
    return header;
}

/// P1 to P3 are the text forms of bitmap, grey and colour, P4 to P6 the binary ones, and P7 names its fields.
Result<Header> read_header(std::string_view& text) {
    const char kind = take(text, 2)[1];
    if (kind == '7') return read_pam_header(text);

    Header header;
    header.width = TRY(to_number(take_token(text)));
    header.height = TRY(to_number(take_token(text)));
    if (kind == '1' || kind == '4') {
        header.samples = kind == '1' ? Samples::AsciiBits : Samples::PackedBits;
        return header;
    }
    header.max_value = TRY(to_number(take_token(text)));
    header.channels = kind == '3' || kind == '6' ? 3 : 1;
    // Kinds 1 and 4 have returned by now, so below 4 leaves the text forms P2 and P3.
    header.samples = kind < '4' ? Samples::AsciiNumbers : Samples::Binary;
    return header;
}

/// In the two bitmap forms a set bit is black.
Result<std::uint32_t> read_sample(std::string_view& text, const Header& header, std::size_t column) {
    if (text.empty()) return fail("PNM: truncated");
    if (header.samples == Samples::AsciiNumbers) return to_number(take_token(text));
    if (header.samples == Samples::AsciiBits) {
        skip_blanks_and_comments(text);
        // Takes a single character, since bitmap digits may stand together without blanks, as in
        // 0110.
        return TRY(to_number(take(text, 1))) == 0 ? 1u : 0u;
    }
    if (header.samples == Samples::PackedBits) {
        const auto bits = static_cast<std::uint8_t>(text.front());
        // Eight columns share a byte, and each row starts on a new one: at width 10 the first byte
        // is dropped after column 7 and the second after column 9.
        if (column % 8 == 7 || column + 1 == header.width) text.remove_prefix(1);
        return bits & (0x80u >> (column % 8)) ? 0u : 1u;
    }
    std::uint32_t value = 0;
    // Samples of two bytes have the high one first: 1 then 2 gives 258.
    for (const char byte : take(text, header.max_value > 255 ? 2 : 1))
        value = value << 8 | static_cast<std::uint8_t>(byte);
    return value;
}

/// The fewest bytes that the samples can take: text ones take a character each.
std::uint64_t least_sample_bytes(const Header& header) {
    const auto pixels = std::uint64_t{header.width} * header.height;
    switch (header.samples) {
        case Samples::PackedBits: return (std::uint64_t{header.width} + 7) / 8 * header.height;
        case Samples::Binary: return pixels * header.channels * (header.max_value > 255 ? 2 : 1);
        case Samples::AsciiBits:
        case Samples::AsciiNumbers: return pixels * header.channels;
    }
    return pixels;
}

}  // namespace

Result<Image> decode_pnm(ByteSpan bytes) {
    auto text = as_text(bytes);
    const auto header = TRY(read_header(text));
    // These limits keep pixel[c] within its four entries, the divisor above zero and sample * 255
    // within 32 bits.
    if (header.channels < 1 || header.channels > 4 || header.max_value < 1 || header.max_value > 0xffff)
        return fail("PNM: invalid header");
    // Exactly one blank ends the header: the next byte may be a sample that looks like another.
    take(text, 1);

    TRY(check_image_size(header.width, header.height));
    // Comes before the allocation, so a short file cannot claim a vast image. Text samples may
    // still run out later, which read_sample reports.
    if (least_sample_bytes(header) > text.size()) return fail("PNM: truncated");
    auto image = TRY(allocate_image(header.width, header.height));
    for (std::size_t i = 0; i < image.pixel_count(); ++i) {
        // The defaults supply a missing alpha: entry 1 for grey alone, entry 3 for colour alone.
        std::array<std::uint8_t, 4> pixel{0, 255, 0, 255};
        for (std::size_t c = 0; c < header.channels; ++c) {
            const auto stored = TRY(read_sample(text, header, i % header.width));
            const auto sample = std::min(stored, header.max_value);
            // Adding half the maximum rounds to nearest: 500 of 1000 gives 128000 / 1000 = 128.
            pixel[c] = static_cast<std::uint8_t>((sample * 255 + header.max_value / 2) / header.max_value);
        }
        if (header.channels < 3) pixel = {pixel[0], pixel[0], pixel[0], pixel[1]};
        std::ranges::copy(pixel, &image.pixels[i * 4]);
    }
    return image;
}

}  // namespace kestrune::codecs
