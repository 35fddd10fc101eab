/*
 * Reads a VMD motion file into bone keys, and finds the motion files in a folder. One ByteReader
 * moves through the bytes in stored order: header, model name, key count, then key records of a
 * fixed size, so the reads in `read_vmd` can't change places. The model name and bone names go
 * through `decode_field`, which picks the encoding for each field by itself. A failed read ends
 * the whole parse, and no partial motion is returned.
 */
#include "model-import/pmx/vmd.hpp"

#include <algorithm>
#include <unordered_map>

#include "base/byte_reader.hpp"
#include "base/file.hpp"
#include "base/path.hpp"
#include "base/text.hpp"

namespace kestrune {
namespace {

constexpr std::string_view magic = "Vocaloid Motion Data";
constexpr std::string_view end_message = "Unexpected end of VMD data";
constexpr std::size_t header_size = 30;
constexpr std::size_t model_name_size = 20;

// A key is the bone's name, frame, position and rotation, then 64 bytes of interpolation curves.
constexpr std::size_t bone_name_size = 15;
// Each offset is the end of the field before it: the name fills 15 bytes, the frame 4 (to 19), the
// position 12 (to 31) and the rotation 16 (to 47). The 64 curve bytes, which are not read, end the
// record at 111.
constexpr std::size_t frame_offset = 15;
constexpr std::size_t position_offset = 19;
constexpr std::size_t rotation_offset = 31;
constexpr std::size_t key_size = 111;

// Swaps each pair of bytes and hands the result to the little-endian decoder. An odd last byte
// stays where it is.
std::string decode_utf16be(std::string_view text) {
    std::string swapped(text);
    for (std::size_t i = 0; i + 1 < swapped.size(); i += 2) std::swap(swapped[i], swapped[i + 1]);
    return decode_utf16le(as_bytes(swapped));
}

/// A field ends at its first zero, and is Shift-JIS unless a byte-order mark says otherwise.
std::string decode_field(std::string_view field) {
    // Without a zero, `find` gives npos and the whole field is taken.
    const auto text = field.substr(0, field.find('\0'));
    if (text.starts_with("\xEF\xBB\xBF")) return utf8_lossy(text.substr(3));
    if (text.starts_with("\xFF\xFE")) return decode_utf16le(as_bytes(text.substr(2)));
    if (text.starts_with("\xFE\xFF")) return decode_utf16be(text.substr(2));
    return decode_shift_jis(as_bytes(text));
}

Result<std::vector<VmdBoneKey>> read_bone_keys(ByteReader& in) {
    const auto count = TRY(in.u32());
    // Tested before `keys` is sized, so a damaged count fails here instead of allocating for up to
    // 2^32 - 1 keys.
    if (!in.can_hold(count, key_size)) return fail("{}", end_message);

    // A dance has a hundred thousand keys for a few dozen bones.
    std::unordered_map<std::string_view, std::string> names;
    std::vector<VmdBoneKey> keys(count);
    for (std::size_t i = 0; i < count; ++i) {
        const auto record = in.record(i, key_size);
        // The map's keys are views of all 15 bytes in the reader's data, so a lookup copies
        // nothing and each distinct field is decoded once.
        const auto [name, is_new] = names.try_emplace(as_text(record.first(bone_name_size)));
        if (is_new) name->second = decode_field(name->first);
        keys[i] = {.bone_name = name->second,
                   .rotation = quat_from_xyzw(load_le<Vec4>(&record[rotation_offset])),
                   .frame = load_le<std::uint32_t>(&record[frame_offset]),
                   .position = load_le<Vec3>(&record[position_offset])};
    }
    return keys;
}

}  // namespace

Result<VmdMotion> read_vmd(const std::string& path) {
    const auto bytes = TRY(read_file(path));
    ByteReader in(bytes, end_message);
    const auto header = as_text(TRY(in.bytes(header_size)));
    if (!header.starts_with(magic)) return fail("Invalid VMD magic: {}", utf8_lossy(header.substr(0, magic.size())));

    VmdMotion motion{.name = utf8_lossy(file_stem(path).value_or("VMD Animation"))};
    motion.model_name = decode_field(as_text(TRY(in.bytes(model_name_size))));
    motion.bone_keys = TRY(read_bone_keys(in));
    return motion;
}

std::vector<std::string> pair_vmd_motion(const std::string& folder) {
    std::vector<std::string> paths;
    // A folder that can't be listed gives no paths, not an error.
    for (const auto& name : list_directory(folder).value_or(std::vector<std::string>())) {
        if (lower_extension(name) == "vmd") paths.push_back(join_path(folder, name));
    }
    return paths;
}

}  // namespace kestrune
