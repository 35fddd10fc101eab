/*
 * Opens a 3MF package as a zip archive, finds parts by name and unpacks them with limits on size.
 * Opening hands the file to libzip through a callback and builds a case-insensitive index of entry
 * names, so it must come first. Names then go through the lookup, which turns a part name into the
 * archive's own spelling, and that spelling is what the reading methods expect. Reads draw on two
 * budgets kept in the package, one for unpacked and one for packed bytes. The start part is found
 * by reading the relationships entry and looking up the target it gives.
 */
#include "model-import/threedmf/package.hpp"

#include <expat.h>
#include <zip.h>

#include <algorithm>

#include "base/file.hpp"
#include "base/function.hpp"
#include "base/parallel.hpp"
#include "base/text.hpp"

namespace kestrune::threedmf {
namespace {

// A budget of 2 GiB for the whole package rather than for one part: reads subtract from it and
// nothing is given back.
constexpr std::uint64_t max_unpacked_size = std::uint64_t{2} << 30;
/// The best that deflate can do.
constexpr std::uint64_t largest_deflate_ratio = 1032;

constexpr std::string_view relationships_name = "_rels/.rels";
// Compared with the end of a relationship's type, so whatever stands before it in the type does
// not matter.
constexpr std::string_view model_relationship = "/3dmodel";

/// An entry as libzip unpacks it, which checks its CRC at the end.
class EntryReader {
public:
    EntryReader(zip_t* archive, const zip_stat_t& entry)
        : file_(zip_fopen_index(archive, entry.index, 0)), left_(entry.size) {}

    /// The next piece; empty at the end. Nothing unless the entry gives exactly the size that it claims.
    std::optional<Bytes> next(std::size_t piece_size) {
        if (!file_) return std::nullopt;
        // The last piece is shorter: an entry of 10 bytes read by 4 gives 4, 4, 2 and then an
        // empty piece. A piece size of SIZE_MAX gives the whole entry at once.
        Bytes piece(std::min<std::uint64_t>(piece_size, left_));
        if (!read_into(piece)) return std::nullopt;
        left_ -= piece.size();
        // A last read past the claimed size must find the end, where the CRC is checked.
        if (piece.empty()) {
            std::byte beyond;
            // Zero means a clean end. One means the entry holds more than it claims, and a
            // negative count is an error such as a wrong CRC, so both are refused.
            if (zip_fread(file_.get(), &beyond, 1) != 0) return std::nullopt;
        }
        return piece;
    }

private:
    // `zip_fread` may return less than was asked for, hence the loop. An end that comes before the
    // span is full counts as failure, because the entry is then shorter than claimed.
    bool read_into(std::span<std::byte> into) {
        while (!into.empty()) {
            const auto count = zip_fread(file_.get(), into.data(), into.size());
            if (count <= 0) return false;
            into = into.subspan(static_cast<std::size_t>(count));
        }
        return true;
    }

    Owned<zip_file_t, zip_fclose> file_;
    std::uint64_t left_;
};

/// "%20" as a space, and so on; a "%" that begins no escape stays as it is.
std::string unescape(std::string_view name) {
    const auto is_hex = [](char c) {
        return is_ascii_digit(c) || (to_ascii_lower(c) >= 'a' && to_ascii_lower(c) <= 'f');
    };
    std::string plain;
    for (std::size_t i = 0; i < name.size(); ++i) {
        // Both digits must lie inside the name, so "%2" at its end is copied as it is. In "a%20b"
        // the "%" is at 1, "20" gives byte 32, and the loop goes on at "b". Checking the digits
        // first is also what lets the parsed number be used without a test.
        if (name[i] == '%' && i + 2 < name.size() && is_hex(name[i + 1]) && is_hex(name[i + 2])) {
            plain += static_cast<char>(*parse_int<std::uint8_t>(name.substr(i + 1, 2), 16));
            i += 2;
        } else {
            plain += name[i];
        }
    }
    return plain;
}

/// The target of the first relationship of the model's type.
Result<std::optional<std::string>> model_target(std::string_view xml) {
    struct Reader {
        std::optional<std::string> target;
    } reader;
    const Owned<XML_ParserStruct, XML_ParserFree> parser(XML_ParserCreate(nullptr));
    if (!parser) throw std::bad_alloc();
    XML_SetUserData(parser.get(), &reader);
    XML_SetStartElementHandler(parser.get(), [](void* data, const char* name, const char** attributes) {
        auto& found = static_cast<Reader*>(data)->target;
        const std::string_view element(name);
        // Once a target is found, later elements are passed over, but the parser still runs to the
        // end, so broken XML after the match fails the call.
        if (found || element.substr(element.rfind(':') + 1) != "Relationship") return;
        std::optional<std::string_view> type, target;
        for (auto* pair = attributes; *pair; pair += 2) {
            if (std::string_view(pair[0]) == "Type") type = pair[1];
            if (std::string_view(pair[0]) == "Target") target = pair[1];
        }
        if (type && target && trim(*type).ends_with(model_relationship)) found = std::string(trim(*target));
    });
    if (XML_Parse(parser.get(), xml.data(), static_cast<int>(xml.size()), true) != XML_STATUS_OK)
        return fail("3MF relationships are not valid XML: {}", XML_ErrorString(XML_GetErrorCode(parser.get())));
    return std::move(reader.target);
}

/// The archive read where it lies, so that its bytes are not held beside what is unpacked of them.
struct FileSource {
    File file;
    std::uint64_t offset = 0;
    zip_error_t error{};
};

zip_int64_t give_error(zip_error_t& error, int code) {
    zip_error_set(&error, code, 0);
    return -1;
}

zip_int64_t read_file_source(void* state, void* data, zip_uint64_t length, zip_source_cmd_t command) {
    auto& source = *static_cast<FileSource*>(state);
    switch (command) {
        case ZIP_SOURCE_OPEN: source.offset = 0; return 0;
        case ZIP_SOURCE_READ: {
            // The count is cut at the end of the file, so a read there returns 0, which libzip
            // takes as the end of the data.
            const auto count = std::min<std::uint64_t>(length, source.file.size() - source.offset);
            const std::span into(static_cast<std::byte*>(data), count);
            if (!source.file.read_at(source.offset, into)) return give_error(source.error, ZIP_ER_READ);
            source.offset += count;
            return static_cast<zip_int64_t>(count);
        }
        case ZIP_SOURCE_CLOSE: return 0;
        case ZIP_SOURCE_STAT: {
            auto* stat = ZIP_SOURCE_GET_ARGS(zip_stat_t, data, length, &source.error);
            if (!stat) return -1;
            zip_stat_init(stat);
            stat->size = source.file.size();
            stat->valid |= ZIP_STAT_SIZE;
            return sizeof(zip_stat_t);
        }
        case ZIP_SOURCE_SEEK: {
            // libzip works out the new offset from the current one and refuses a result outside
            // the file. That keeps the offset at or below the size, so the subtraction in the read
            // command cannot wrap.
            const auto to =
                zip_source_seek_compute_offset(source.offset, source.file.size(), data, length, &source.error);
            if (to < 0) return -1;
            source.offset = static_cast<std::uint64_t>(to);
            return 0;
        }
        case ZIP_SOURCE_TELL: return static_cast<zip_int64_t>(source.offset);
        case ZIP_SOURCE_ERROR: return zip_error_to_data(&source.error, data, length);
        // The state belongs to the libzip source once that is created, and is deleted here when
        // the source is freed.
        case ZIP_SOURCE_FREE: delete &source; return 0;
        case ZIP_SOURCE_SUPPORTS:
            return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                                                  ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, ZIP_SOURCE_SEEK, ZIP_SOURCE_TELL,
                                                  ZIP_SOURCE_SUPPORTS, -1);
        default: return give_error(source.error, ZIP_ER_OPNOTSUPP);
    }
}

}  // namespace

Result<Package> Package::open(File file) {
    zip_error_t error;
    zip_error_init(&error);
    const ScopeExit release_error([&] { zip_error_fini(&error); });

    // Taken before the file is moved into the state.
    const auto size = file.size();
    auto* state = new FileSource{std::move(file)};
    auto* source = zip_source_function_create(read_file_source, state, &error);
    // Without a source nobody else owns the state. With one, a successful open passes the source
    // to the archive, while a failed open leaves it to be freed below, which also frees the state.
    if (!source) delete state;
    Package package;
    package.archive_.reset(source ? zip_open_from_source(source, ZIP_RDONLY, &error) : nullptr);
    if (!package.archive_) {
        zip_source_free(source);
        return fail("Invalid 3MF package: {}", zip_error_strerror(&error));
    }
    package.room_ = max_unpacked_size;
    package.packed_room_ = size;
    auto* archive = package.archive_.get();
    const auto count = zip_get_num_entries(archive, 0);
    // One name is added per entry or the call fails, so a position in the list of names is also
    // the entry's index in the archive. When names differ only in case, the first entry keeps the
    // place in the index.
    for (zip_int64_t index = 0; index < count; ++index) {
        const char* name = zip_get_name(archive, index, ZIP_FL_ENC_RAW);
        if (!name) return fail("Invalid 3MF package: {}", zip_strerror(archive));
        package.names_.emplace_back(name);
        package.indices_.try_emplace(to_ascii_lower(name), package.names_.size() - 1);
    }
    return package;
}

std::optional<std::string> Package::find(std::string_view part_name) const {
    if (part_name.starts_with('/')) part_name.remove_prefix(1);
    // Writers differ in whether the archive holds the escaped name or the plain one.
    for (const auto& name : {std::string(part_name), unescape(part_name)}) {
        if (const auto found = indices_.find(to_ascii_lower(name)); found != indices_.end())
            return names_[found->second];
    }
    return std::nullopt;
}

Result<Bytes> Package::read(std::string_view name) {
    Bytes bytes;
    TRY(read_in_pieces(name, SIZE_MAX, [&](ByteSpan piece) -> Result<> {
        bytes.insert(bytes.end(), piece.begin(), piece.end());
        return {};
    }));
    return bytes;
}

Result<> Package::read_in_pieces(std::string_view name, std::size_t piece_size, FunctionRef<Result<>(ByteSpan)> take) {
    // `at` throws for a name that is not indexed, so pass one that `find` returned.
    const auto index = indices_.at(to_ascii_lower(name));
    zip_stat_t entry;
    if (zip_stat_index(archive_.get(), index, 0, &entry) != 0)
        return fail("Invalid 3MF package: {}", zip_strerror(archive_.get()));
    const auto shown = utf8_lossy(name);
    if (entry.encryption_method != ZIP_EM_NONE ||
        (entry.comp_method != ZIP_CM_STORE && entry.comp_method != ZIP_CM_DEFLATE)) {
        return fail("3MF part {} is encrypted or compressed in an unsupported way", shown);
    }
    // Tested before the subtraction, since the unsigned budget would otherwise wrap.
    if (entry.size > room_) return fail("3MF part {} is too large", shown);
    room_ -= entry.size;
    const auto damaged = [&] { return fail("3MF part {} is damaged", shown); };
    // The packed budget starts at the size of the file, so entries cannot claim more packed bytes
    // in total than the file has. The ratio test divides to avoid overflow: 1,032,000 unpacked
    // bytes need at least 1,000 packed ones.
    if (entry.comp_size > packed_room_ || entry.size / largest_deflate_ratio > entry.comp_size) return damaged();
    packed_room_ -= entry.comp_size;

    EntryReader reader(archive_.get(), entry);
    auto piece = reader.next(piece_size);
    while (piece && !piece->empty()) {
        std::optional<Bytes> next;
        // One task unpacks the next piece while the other hands over the current one, so at most
        // two pieces are held here. Calls to `take` stay in order, as both tasks end before the
        // next round.
        TRY(try_parallel_tasks(2, [&](std::size_t task) -> Result<> {
            if (task == 0) next = reader.next(piece_size);
            return task == 1 ? take(*piece) : Result<>();
        }));
        piece = std::move(next);
    }
    // Damage may show only at the final check, after `take` has had all the data, so a caller must
    // drop what it gathered when this fails. An empty entry succeeds without a call to `take`.
    if (!piece) return damaged();
    return {};
}

Result<std::string> find_start_part(Package& package) {
    const auto relationships = package.find(relationships_name);
    if (!relationships) return fail("3MF package has no relationships ({}), so no model part", relationships_name);
    const auto xml = TRY(package.read(*relationships));
    const auto target = TRY(model_target(as_text(xml)));
    if (!target) return fail("3MF package names no model part in {}", relationships_name);
    auto name = package.find(*target);
    if (!name) return fail("3MF package has no model part {}", utf8_lossy(*target));
    return *std::move(name);
}

}  // namespace kestrune::threedmf
