/*
 * Builds binary FBX files in memory, as a tree of named records whose values are already encoded.
 * A scene collects objects and the connections between their ids, and turns them into the
 * top-level records when its bytes are asked for. Encoding writes the header, then the tree depth
 * first, going back to fill in where each record ends. The caller chooses the ids and must keep
 * them distinct.
 */
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/math.hpp"
#include "support/files.hpp"

// Writes small binary FBX files.

namespace kestrune::test::fbx {

template <class... T>
std::string binary(const T&... values) {
    std::string bytes;
    append_binary(bytes, values...);
    return bytes;
}

/// A property as the file encodes it.
struct Value {
    Value(int number) : bytes(binary('I', number)) {}
    Value(double number) : bytes(binary('D', number)) {}
    // The length goes before the text, so zero bytes inside it survive; object names depend on
    // that.
    Value(const std::string& text) : bytes(binary('S', std::uint32_t(text.size())) + text) {}
    // Lets a literal stand in a braced list of values, which would otherwise take two user-defined
    // conversions.
    Value(const char* text) : Value(std::string(text)) {}
    Value(char code, const std::string& payload) : bytes(code + payload) {}

    std::string bytes;
};

// The count is in elements and the last header number in stored bytes: ints({0, 1, ~2}) gives
// count 3, encoding 0 and size 12, then the 12 bytes.
inline Value array(char type, std::size_t count, std::uint32_t encoding, const std::string& stored) {
    return {type, binary(std::uint32_t(count), encoding, std::uint32_t(stored.size())) + stored};
}

template <class T>
Value plain_array(char type, const std::vector<T>& values) {
    return array(type, values.size(), 0, std::string(as_text(bytes_of(values))));
}
inline Value ints(const std::vector<std::int32_t>& values) { return plain_array('i', values); }
inline Value floats(const std::vector<float>& values) { return plain_array('f', values); }
inline Value doubles(const std::vector<double>& values) { return plain_array('d', values); }

/// A zlib stream of stored blocks.
inline std::string zlib_stream(const std::string& data) {
    constexpr std::uint32_t adler_modulus = 65521;
    // The most bytes that the sums can take in before they must be reduced, lest they overflow.
    constexpr std::size_t adler_run = 5552;
    constexpr std::size_t largest_block = 65535;
    std::uint32_t low = 1, high = 0;
    for (std::size_t start = 0; start < data.size(); start += adler_run) {
        // The low sum takes the byte first, then the high sum takes the new low sum. The byte must
        // be unsigned, or values above 127 would be subtracted. For the single byte 97 both sums
        // become 98.
        for (const unsigned char byte : std::string_view(data).substr(start, adler_run)) high += low += byte;
        low %= adler_modulus;
        high %= adler_modulus;
    }
    std::string stream = "\x78\x01";
    // The end is tested inside the loop, so that empty data still gets one final block of length
    // 0. 65536 bytes make two blocks, of 65535 and 1.
    for (std::size_t start = 0;; start += largest_block) {
        const auto block = data.substr(start, largest_block);
        const bool is_last = start + largest_block >= data.size();
        // The first byte is 1 for the final block and 0 for others, which also marks the block as
        // stored. The length follows, then its complement.
        stream += char(is_last) + binary(std::uint16_t(block.size()), std::uint16_t(~block.size())) + block;
        // The checksum is big-endian in a zlib stream, whereas binary() writes little-endian.
        if (is_last) return stream + binary(__builtin_bswap32(high << 16 | low));
    }
}

struct Record {
    std::string name;
    std::vector<Value> values = {};
    std::vector<Record> children = {};
};
using Records = std::vector<Record>;

// Writes a list of records and the empty record that closes it. End offsets count from the start
// of the file, so the string must already hold everything that comes before.
inline void append_records(std::string& file, const Records& records, std::size_t field_size) {
    // In little-endian order the low bytes come first, so cutting the eight bytes to four keeps
    // any value below 2^32.
    const auto field = [&](std::uint64_t value) { return binary(value).substr(0, field_size); };
    for (const auto& record : records) {
        const auto start = file.size();
        // The first field only holds the place of the end offset. The name's length has one byte,
        // so a name may have at most 255.
        file += field(0) + field(record.values.size()) + field(0) + char(record.name.size()) + record.name;
        for (const auto& value : record.values) file += value.bytes;
        // Without this test a record without children would get a closing record of its own.
        if (!record.children.empty()) append_records(file, record.children, field_size);
        // The replacement is as long as the placeholder, so nothing after it moves.
        file.replace(start, field_size, field(file.size()));
    }
    // Three zero fields and a zero name length: 13 bytes with four-byte fields, 25 with eight-byte
    // ones.
    file.append(3 * field_size + 1, '\0');
}

inline std::string encode(const Records& records, std::uint32_t version = 7400) {
    // The length is given because the literal holds zero bytes, the first of which would otherwise
    // end it. With the version, the header takes 27 bytes.
    auto file = std::string("Kaydara FBX Binary  \0\x1A\0", 23) + binary(version);
    append_records(file, records, version >= 7500 ? 8 : 4);
    return file;
}

inline Record property(const char* name, double value) { return {"P", {name, "double", "", "", value}}; }
inline Record property(const char* name, Vec3 v) { return {"P", {name, "Vector3D", "", "", v.x, v.y, v.z}}; }
inline Record properties(Records entries) { return {"Properties70", {}, std::move(entries)}; }

struct Scene {
    Records settings;
    Records objects;
    Records connections;

    void add(const std::string& kind, int id, const std::string& name, const char* subclass, Records children = {}) {
        // The object's name and its kind are joined by a zero byte and a one byte.
        objects.push_back({kind, {id, name + '\0' + '\1' + kind, subclass}, std::move(children)});
    }
    void connect(int child, int parent) { connections.push_back({"C", {"OO", child, parent}}); }
    void connect(int child, int parent, const char* to) { connections.push_back({"C", {"OP", child, parent, to}}); }

    /// Polygons over the corners of the unit square, counter-clockwise from the origin.
    void add_mesh(int id, const std::vector<std::int32_t>& polygons = {0, 1, ~2}, Records layers = {}) {
        layers.push_back({"Vertices", {doubles({0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0})}});
        // The last corner of a polygon is stored as its complement: 0, 1, ~2 is one triangle, and
        // 0, 1, 2, ~3 would be the whole square.
        layers.push_back({"PolygonVertexIndex", {ints(polygons)}});
        add("Geometry", id, "", "Mesh", std::move(layers));
    }

    void add_cluster(int id, int skin, int joint, Records children) {
        add("Deformer", id, "", "Cluster", std::move(children));
        connect(id, skin);
        connect(joint, id);
    }

    /// A stack with one layer, whose id is the next.
    void add_take(int id) {
        add("AnimationStack", id, "", "");
        add("AnimationLayer", id + 1, "", "");
        connect(id + 1, id);
    }

    void add_curve_node(int id, int layer, int model, const char* target, Records defaults = {}) {
        add("AnimationCurveNode", id, "", "", {properties(std::move(defaults))});
        connect(id, layer);
        connect(id, model, target);
    }

    void add_curve(int id, int curve_node, const char* axis, const std::vector<double>& seconds,
                   const std::vector<float>& values, Records attributes = {}) {
        std::vector<std::int64_t> ticks;
        // Key times are whole ticks, 46,186,158,000 to a second, so half a second is
        // 23,093,079,000, which needs 64 bits.
        for (const double time : seconds) ticks.push_back(std::int64_t(time * 46'186'158'000.0));
        attributes.push_back({"KeyTime", {plain_array('l', ticks)}});
        attributes.push_back({"KeyValueFloat", {floats(values)}});
        add("AnimationCurve", id, "", "", std::move(attributes));
        connect(id, curve_node, axis);
    }

    std::string bytes() const {
        return encode({{"GlobalSettings", {}, {properties(settings)}},
                       {"Objects", {}, objects},
                       {"Connections", {}, connections}});
    }
};

}  // namespace kestrune::test::fbx
