/*
 * Reads a binary FBX file into a tree of records, changes the tree a few times at random and
 * writes it out as a new file. The copies own their bytes, so records and properties can be
 * dropped, repeated or moved between lists freely. Lengths, counts and offsets are worked out only
 * when the tree is written, which is why a mutation need not keep them in step. A file that cannot
 * be read is left untouched.
 */
#include <limits>

#include "base/function.hpp"
#include "fuzz/binary.hpp"
#include "fuzz/mutate.hpp"
#include "model-import/fbx/binary.hpp"

namespace kestrune::fuzz {
namespace {

using namespace fbx;
using U32 = std::uint32_t;

// Written whatever version the input had, because append_records writes 32-bit offsets and counts.
constexpr U32 narrow_version = 7400;
// Three 32-bit numbers and one byte for the length of the name: 3 * 4 + 1 = 13.
constexpr std::size_t record_header_size = 13;

// As floats, 1e-44 is subnormal and 3e38 lies just under the largest finite value, about 3.4e38.
constexpr double awkward_reals[] = {0,
                                    1,
                                    -1,
                                    1e-44,
                                    3e38,
                                    -3e38,
                                    1e308,
                                    std::numeric_limits<double>::infinity(),
                                    std::numeric_limits<double>::quiet_NaN()};
constexpr std::int64_t awkward_integers[] = {0,  1,       2,         3,         6,         -1,
                                             -2, 1 << 24, INT32_MAX, INT32_MIN, INT64_MAX, INT64_MIN};

struct Property {
    char code;
    /// Without the count that a text or an array begins with.
    std::string payload;
    /// 0 unless it is an array.
    std::size_t element_size = 0;
};

struct Record {
    std::string name;
    std::vector<Property> properties;
    std::vector<Record> children;
};

// The parser hands over integers as 64-bit numbers and reals as doubles, so they go back as 'L'
// and 'D', whatever width they had in the file.
Property copy_of(const FbxProperty& property) {
    const Overloaded copy{
        [](std::int64_t number) {
            return Property{'L', binary(number)};
        },
        [](double number) {
            return Property{'D', binary(number)};
        },
        [](bool truth) {
            return Property{'B', binary(truth)};
        },
        [](std::string_view text) {
            return Property{'S', std::string(text)};
        },
        [](ByteSpan bytes) {
            return Property{'R', std::string(as_text(bytes))};
        },
        [](const std::unique_ptr<FbxArray>& array) {
            // Takes the decoded elements, so an array that was packed is written plain.
            return Property{array->type, std::string(as_text(array->decoded)), array->element_size()};
        },
        [](UnknownProperty unknown) { return Property{static_cast<char>(unknown.code)}; },
    };
    return std::visit(copy, property);
}

Record copy_of(const FbxNode& node) {
    Record record{std::string(node.name)};
    for (const auto& property : node.properties) record.properties.push_back(copy_of(property));
    for (const auto& child : node.children) record.children.push_back(copy_of(child));
    return record;
}

void append_records(std::string& file, const std::vector<Record>& records) {
    for (const auto& [name, properties, children] : records) {
        const auto start = file.size();
        // The first number is where the record ends, known only after its children are written, so
        // a 0 holds its place until then.
        file += binary(U32{0}, U32(properties.size()), U32{0}, char(name.size())) + name;
        for (const auto& [code, payload, element_size] : properties) {
            file += code;
            // An array begins with its element count, an encoding of 0 for plain, and its size in
            // bytes, while a text has only the size. Three doubles give 3, 0 and 24.
            if (element_size) file += binary(U32(payload.size() / element_size), U32{0});
            if (element_size || code == 'S' || code == 'R') file += binary(U32(payload.size()));
            file += payload;
        }
        if (!children.empty()) append_records(file, children);
        // Offsets count from the start of the file, so `file` must already hold the magic and the
        // version when the first record is appended.
        file.replace(start, sizeof(U32), binary(U32(file.size())));
    }
    // An empty header closes a list. A record without children skips the recursion and so gets
    // none.
    file.append(record_header_size, '\0');
}

/// Every list of records that is not empty.
void collect_lists(std::vector<Record>& records, std::vector<std::vector<Record>*>& lists) {
    if (!records.empty()) lists.push_back(&records);
    for (auto& record : records) collect_lists(record.children, lists);
}

// Integers come as 8 little-endian bytes, of which an array element takes as many as it has: the
// low 4 bytes of INT64_MAX read as -1.
std::string awkward_value(char code, Dice& dice) {
    if (code == 'f') return binary(static_cast<float>(dice.pick(awkward_reals)));
    if (code == 'd' || code == 'D') return binary(dice.pick(awkward_reals));
    return binary(dice.pick(awkward_integers));
}

void mutate_property(Property& property, Dice& dice) {
    auto& [code, payload, element_size] = property;
    if (code == 'L' || code == 'D') {
        payload = awkward_value(code, dice);
    } else if (code == 'S' || code == 'R') {
        mutate_bytes(payload);
    } else if (element_size && payload.size() >= element_size) {
        // Lands on the start of an element: the element at index 2 of an array of doubles is at
        // byte 16.
        const auto at = dice.below(payload.size() / element_size) * element_size;
        // One time in three the array is cut here instead, still to whole elements, so that the
        // count written for it stays right.
        if (dice.below(3) == 0) return payload.resize(at);
        payload.replace(at, element_size, awkward_value(code, dice), 0, element_size);
    }
}

void mutate_records(std::vector<Record>& records, Dice& dice) {
    // Gathered anew for each mutation, since erasing or adding a record moves others, and with
    // them the lists that older pointers led to.
    std::vector<std::vector<Record>*> lists;
    collect_lists(records, lists);
    // Past this `records` has an entry, so the picks below do not ask the dice for one out of 0.
    if (lists.empty()) return;
    // Objects and connections are only two lists among hundreds, but matter most.
    auto& list = dice.below(3) == 0 ? dice.pick(records).children : *dice.pick(lists);
    if (list.empty()) return;
    auto& record = dice.pick(list);
    // A copy, not a reference, as the list that it came from may be the one that grows below.
    auto other = dice.pick(dice.below(4) == 0 ? *dice.pick(lists) : list);

    // 0 drops the record, 1 adds a copy of the other at the end of the list, 2 and 3 take over one
    // of the other's properties, and 4 and 5 change a property in place.
    const auto choice = dice.below(6);
    if (choice == 0) {
        list.erase(list.begin() + (&record - list.data()));
    } else if (choice == 1) {
        list.push_back(std::move(other));
    } else if (!record.properties.empty()) {
        const auto index = dice.below(record.properties.size());
        // Taking a neighbour's value is what rewires connections.
        if (choice < 4 && index < other.properties.size()) record.properties[index] = dice.pick(other.properties);
        if (choice >= 4) mutate_property(record.properties[index], dice);
    }
}

}  // namespace

void mutate_fbx(std::string& file, Dice& dice) {
    const auto version = read_fbx_version(as_bytes(file));
    if (!version) return;
    ExpansionBudget budget(file.size());
    const auto document = read_fbx_document(as_bytes(file), *version, budget);
    if (!document) return;

    // The document still refers to the bytes of `file`, so the copy must be complete before `file`
    // is replaced.
    auto records = copy_of(document->root).children;
    for (auto count = 1 + dice.below(8); count > 0; --count) mutate_records(records, dice);
    file = std::string(fbx_magic) + binary(narrow_version);
    append_records(file, records);
}

}  // namespace kestrune::fuzz
