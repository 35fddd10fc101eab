#pragma once

#include <zip.h>

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "base/bytes.hpp"
#include "base/file.hpp"
#include "base/function.hpp"
#include "base/result.hpp"

namespace kestrune::threedmf {

/// The entries of a ZIP archive, unpacked one at a time. Refuses entries before they together expand beyond what any
/// real model needs. It reads the file where it lies, as each entry is asked for.
class Package {
public:
    static Result<Package> open(File file);

    /// Every entry's name, in archive order.
    const std::vector<std::string>& names() const { return names_; }

    /// The entry that a part name names: with or without its leading "/", its "%XX" escapes read or not, in any
    /// ASCII case.
    std::optional<std::string> find(std::string_view part_name) const;

    /// An entry that `find` gave.
    Result<Bytes> read(std::string_view name);

    /// The same entry, handed to `take` in order a piece of at most `piece_size` bytes at a time, each piece unpacked
    /// while the one before it is taken, so that the whole entry is never held.
    Result<> read_in_pieces(std::string_view name, std::size_t piece_size, FunctionRef<Result<>(ByteSpan)> take);

private:
    Owned<zip_t, zip_discard> archive_;
    std::vector<std::string> names_;
    /// By their names in lower case.
    std::unordered_map<std::string, std::size_t> indices_;
    std::uint64_t room_ = 0;
    // Entries that overlap would have the same bytes unpacked again and again.
    std::uint64_t packed_room_ = 0;
};

/// The name of the entry that holds the model, by the package's relationships.
Result<std::string> find_start_part(Package& package);

}  // namespace kestrune::threedmf
