/*
 * Turns asset paths into locations and locations into bytes, in plain files and in nested packages
 * alike. `resolve` tries candidate places in turn through `exists`, while `open` and `open_layer`
 * read what a location names. Packages are reached through `open_package`, which calls `open` for
 * the archive itself and so works inward from the file on disk. Their listings are kept in
 * `packages_`, and members are views into the one buffer of that file, held by shared pointers.
 */
#include "usd/asset_resolver.hpp"

#include <vector>

#include "base/byte_reader.hpp"
#include "base/file.hpp"
#include "base/path.hpp"
#include "base/text.hpp"

namespace kestrune::usd {
namespace {

constexpr std::string_view local_header_signature = "PK\x03\x04";
constexpr std::size_t max_package_nesting = 8;

/// A location taken apart: the file, then the member of each package in turn.
using Steps = std::vector<std::string>;

/// Where the bracket that ends `text` opens.
std::size_t opening_bracket(std::string_view text) {
    // Scans from the end, so brackets earlier in a file name are left alone:
    // "a.usdz[b.usdz[c.usdc]]" gives 6, the outer one. A bracket at index 0 does not count, as no
    // package name would precede it.
    if (!text.ends_with(']')) return text.npos;
    std::size_t depth = 0;
    for (auto i = text.size(); i-- > 1;) {
        if (text[i] == ']') ++depth;
        if (text[i] == '[' && --depth == 0) return i;
    }
    return text.npos;
}

// "a.usdz[b.usdz[c.usdc]]" becomes "a.usdz", "b.usdz", "c.usdc". There is at least one step, and
// whatever is nested beyond the limit stays whole in the last.
Steps split_location(std::string_view location) {
    Steps steps;
    while (steps.size() < max_package_nesting) {
        const auto bracket = opening_bracket(location);
        if (bracket == location.npos) break;
        steps.emplace_back(location.substr(0, bracket));
        location = location.substr(bracket + 1, location.size() - bracket - 2);
    }
    steps.emplace_back(location);
    return steps;
}

// Needs at least one step, or the count of closing brackets would wrap around.
std::string join_location(const Steps& steps) { return join(steps, "[") + std::string(steps.size() - 1, ']'); }

std::string member_location(std::string_view package, std::string member) {
    auto steps = split_location(package);
    steps.push_back(std::move(member));
    return join_location(steps);
}

/// Without "." and, where a folder precedes them, "..".
std::string normalize(std::string_view path) {
    std::vector<std::string_view> kept;
    for (const auto part : split(path, '/')) {
        // A ".." with nothing left to remove is kept: "a/../../b" becomes "../b".
        if (part == ".." && !kept.empty() && kept.back() != "..") {
            kept.pop_back();
        } else if (!part.empty() && part != ".") {
            kept.push_back(part);
        }
    }
    return (path.starts_with('/') ? "/" : "") + join(kept, "/");
}

std::string_view without_format_arguments(std::string_view asset_path) {
    // Cut before the location is split, because arguments after a closing bracket would hide it
    // from `opening_bracket`.
    return asset_path.substr(0, asset_path.find(":SDF_FORMAT_ARGS:"));
}

/// Such a path is looked for in more places than beside the layer that names it.
bool is_search_path(std::string_view path) {
    return !path.starts_with('/') && !path.starts_with("./") && !path.starts_with("../");
}

}  // namespace

std::string anchor_asset_path(std::string_view asset_path, std::string_view anchor) {
    const auto named = split_location(without_format_arguments(asset_path));
    auto steps = asset_path.starts_with('/') ? Steps(1) : split_location(anchor);
    // Only the innermost step changes, so a path written in a packaged layer stays within that
    // package: "t/b.png" seen from "a.usdz[sub/c.usdc]" is "a.usdz[sub/t/b.png]".
    steps.back() = normalize(join_path(parent_path(steps.back()), named.front()));
    for (std::size_t i = 1; i < named.size(); ++i) steps.push_back(normalize(named[i]));
    return join_location(steps);
}

std::string AssetResolver::resolve(std::string_view asset_path, std::string_view anchor) {
    if (asset_path.empty()) return {};
    if (auto beside = anchor_asset_path(asset_path, anchor); exists(beside)) return beside;
    if (!is_search_path(asset_path)) return {};

    // For "t.png" named in "dir/a.usdz[sub/c.usdc]", the places left are beside the package's root
    // layer, then "dir/t.png" beside the outermost file, then the working directory.
    auto steps = split_location(anchor);
    if (steps.size() > 1) {
        steps.pop_back();
        const auto package_location = join_location(steps);
        if (const auto package = open_package(package_location)) {
            const auto root_layer = member_location(package_location, (*package)->root_layer);
            if (auto beside = anchor_asset_path(asset_path, root_layer); exists(beside)) return beside;
        }
        if (auto beside = anchor_asset_path(asset_path, steps.front()); exists(beside)) return beside;
    }
    auto in_working_directory = anchor_asset_path(asset_path, "");
    return exists(in_working_directory) ? in_working_directory : std::string();
}

bool AssetResolver::exists(std::string_view location) {
    auto steps = split_location(location);
    const auto name = std::move(steps.back());
    steps.pop_back();
    if (steps.empty()) return is_regular_file(name);
    // A package that cannot be read counts as holding nothing, so the search goes on.
    const auto package = open_package(join_location(steps));
    return package && (*package)->members.contains(name);
}

Result<Asset> AssetResolver::open(std::string_view location) {
    auto steps = split_location(location);
    const auto name = std::move(steps.back());
    steps.pop_back();
    if (steps.empty()) {
        const auto file = std::make_shared<const Bytes>(TRY(read_file(name)));
        // The span points into the buffer that the shared pointer keeps alive, so the two must
        // travel together.
        return Asset{file, *file};
    }
    const Package* package = TRY(open_package(join_location(steps)));
    const auto member = package->members.find(name);
    if (member == package->members.end()) return fail("the package holds no \"{}\"", name);
    if (!member->second.is_stored) return fail("\"{}\" is compressed or encrypted, which USDZ does not allow", name);
    return Asset{package->file, member->second.bytes};
}

Result<LocatedAsset> AssetResolver::open_layer(std::string location) {
    for (std::size_t nesting = 0; nesting < max_package_nesting; ++nesting) {
        auto package = packages_.find(location);
        // A failure kept by `open_package` may only mean that the file is no package. It is opened
        // afresh here, as it can still be a plain layer.
        if (package == packages_.end() || !package->second) {
            auto asset = TRY(open(location));
            if (!as_text(asset.bytes).starts_with(local_header_signature)) return LocatedAsset{location, asset};
            package = packages_.insert_or_assign(location, TRY(read_package(asset))).first;
        }
        location = member_location(location, package->second->root_layer);
    }
    return fail("packages are nested too deeply");
}

Result<const AssetResolver::Package*> AssetResolver::open_package(const std::string& location) {
    auto package = packages_.find(location);
    // Failures are kept too, so a broken package is not read again on each lookup. Map nodes do
    // not move, so the pointers given out outlast later insertions.
    if (package == packages_.end()) package = packages_.emplace(location, open(location).and_then(read_package)).first;
    if (!package->second) return fail_with(package->second.error());
    return &*package->second;
}

/// A package is a zip archive whose members are used in place. Its local headers say all that is needed.
Result<AssetResolver::Package> AssetResolver::read_package(const Asset& archive) {
    constexpr std::size_t header_size = 30;
    constexpr std::uint16_t encrypted_flag = 1;

    // The keys in `members` and their bytes are views into this file's buffer, so the package
    // holds on to it.
    Package package{archive.file};
    ByteReader in(archive.bytes);
    // The loop ends at the first record with another signature, such as the central directory
    // after the last member.
    while (as_text(in.rest()).starts_with(local_header_signature) && in.remaining() >= header_size) {
        const std::byte* header = TRY(in.bytes(header_size)).data();
        const auto flags = load_le<std::uint16_t>(header + 6);
        const auto method = load_le<std::uint16_t>(header + 8);
        // Name, extra field and data follow the fixed header in this order, and each read moves
        // `in` forward, so the three lines cannot be swapped.
        const auto name = in.bytes(load_le<std::uint16_t>(header + 26));
        const auto padding = in.skip(load_le<std::uint16_t>(header + 28));
        const auto bytes = in.bytes(load_le<std::uint32_t>(header + 18));
        // A member cut short ends the listing, but those before it remain usable.
        if (!name || !padding || !bytes) break;

        // USDZ makes the first member the root layer. Of members that share a name, `try_emplace`
        // keeps the first.
        if (package.members.empty()) package.root_layer = as_text(*name);
        package.members.try_emplace(as_text(*name), Member{*bytes, method == 0 && !(flags & encrypted_flag)});
    }
    if (package.members.empty()) return fail("the package is empty or cut short");
    return package;
}

}  // namespace kestrune::usd
