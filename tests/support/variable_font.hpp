#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

namespace kestrune::test {

/// A variable TrueType font of one glyph, the letter A drawn as an upright bar, with a weight axis from 100 to 900
/// and named instances Regular (400, the default) and Bold (700). The bar is 100 units wide at 400 and grows to
/// 300 at 900, so it is 220 wide at 700.
inline std::string variable_font() {
    struct Bytes : std::string {
        Bytes& u16(unsigned value) {
            push_back(static_cast<char>(value >> 8 & 0xFF));
            push_back(static_cast<char>(value & 0xFF));
            return *this;
        }
        Bytes& u32(std::uint32_t value) { return u16(value >> 16).u16(value & 0xFFFF); }
        Bytes& text(std::string_view tag) {
            append(tag);
            return *this;
        }
    };
    const auto fixed = [](int value) { return static_cast<std::uint32_t>(value) << 16; };
    std::map<std::string, Bytes> tables;

    // Versions, no checksum, the magic number, flags and 1000 units to the em; no dates; the bounds; long offsets.
    tables["head"].u32(fixed(1)).u32(fixed(1)).u32(0).u32(0x5F0F3CF5).u16(0x000B).u16(1000);
    tables["head"].u32(0).u32(0).u32(0).u32(0);
    tables["head"].u16(100).u16(0).u16(200).u16(700).u16(0).u16(8).u16(2).u16(1).u16(0);
    tables["hhea"].u32(fixed(1)).u16(800).u16(-200 & 0xFFFF).u16(0).u16(500).u16(0).u16(0).u16(200).u16(1).u16(0);
    tables["hhea"].u16(0).u16(0).u16(0).u16(0).u16(0).u16(0).u16(2);
    tables["maxp"].u32(fixed(1)).u16(2).u16(4).u16(1).u16(0).u16(0).u16(2);
    for (int i = 0; i < 8; ++i) tables["maxp"].u16(0);
    tables["hmtx"].u16(500).u16(0).u16(300).u16(100);
    // Format 4: 'A' is glyph 1, and the closing segment maps U+FFFF to nothing.
    tables["cmap"].u16(0).u16(1).u16(3).u16(1).u32(12);
    tables["cmap"].u16(4).u16(32).u16(0).u16(4).u16(4).u16(1).u16(0);
    tables["cmap"].u16('A').u16(0xFFFF).u16(0).u16('A').u16(0xFFFF).u16((1 - 'A') & 0xFFFF).u16(1).u16(0).u16(0);

    // The bar from (100, 0) to (200, 700), on-curve points given as 16-bit steps.
    Bytes bar;
    bar.u16(1).u16(100).u16(0).u16(200).u16(700).u16(3).u16(0);
    bar.append(4, '\x01');
    bar.u16(100).u16(100).u16(0).u16(-100 & 0xFFFF).u16(0).u16(0).u16(700).u16(0);
    tables["glyf"] = bar;
    tables["loca"].u32(0).u32(0).u32(static_cast<std::uint32_t>(bar.size()));

    tables["fvar"].u16(1).u16(0).u16(16).u16(2).u16(1).u16(20).u16(2).u16(8);
    tables["fvar"].text("wght").u32(fixed(100)).u32(fixed(400)).u32(fixed(900)).u16(0).u16(256);
    tables["fvar"].u16(257).u16(0).u32(fixed(400)).u16(258).u16(0).u32(fixed(700));

    // One tuple at the heaviest end that moves the bar's right side and the advance by 200, for all points.
    // All points, then eight 16-bit steps across, then eight steps of none upwards.
    Bytes deltas;
    deltas.push_back('\0');
    deltas.push_back('\x47');
    deltas.u16(0).u16(200).u16(200).u16(0).u16(0).u16(200).u16(0).u16(0);
    deltas.push_back('\x87');
    Bytes variation;
    variation.u16(1).u16(10).u16(static_cast<unsigned>(deltas.size())).u16(0x8000 | 0x2000).u16(0x4000);
    variation += deltas;
    tables["gvar"].u16(1).u16(0).u16(1).u16(0).u32(20).u16(2).u16(1).u32(32);
    tables["gvar"].u32(0).u32(0).u32(static_cast<std::uint32_t>(variation.size()));
    tables["gvar"] += variation;

    const std::map<unsigned, std::u16string_view> names{{1, u"Kestrune Variable"},
                                                        {2, u"Regular"},
                                                        {4, u"Kestrune Variable"},
                                                        {6, u"KestruneVariable"},
                                                        {256, u"Weight"},
                                                        {257, u"Regular"},
                                                        {258, u"Bold"}};
    Bytes records, strings;
    for (const auto& [id, name] : names) {
        records.u16(3).u16(1).u16(0x409).u16(id).u16(static_cast<unsigned>(name.size() * 2));
        records.u16(static_cast<unsigned>(strings.size()));
        for (const char16_t c : name) strings.u16(c);
    }
    tables["name"].u16(0).u16(static_cast<unsigned>(names.size())).u16(static_cast<unsigned>(6 + records.size()));
    tables["name"] += records + strings;

    Bytes font;
    font.u32(fixed(1)).u16(static_cast<unsigned>(tables.size())).u16(128).u16(3).u16(16 * tables.size() - 128);
    std::size_t offset = 12 + 16 * tables.size();
    for (auto& [tag, table] : tables) {
        font.text(tag).u32(0).u32(static_cast<std::uint32_t>(offset)).u32(static_cast<std::uint32_t>(table.size()));
        table.resize((table.size() + 3) / 4 * 4);
        offset += table.size();
    }
    for (const auto& [tag, table] : tables) font += table;
    return font;
}

}  // namespace kestrune::test
