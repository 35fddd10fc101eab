#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "base/bytes.hpp"
#include "base/result.hpp"

namespace kestrune::usd {

/// The bytes of a file or of a member of a package.
struct Asset {
    std::shared_ptr<const Bytes> file;
    ByteSpan bytes;
};

struct LocatedAsset {
    std::string location;
    Asset asset;
};

/// Finds and reads what asset paths name. A *location* is the path of a file, or of a member of a package in the form
/// "a.usdz[textures/b.png]", nested as "a.usdz[b.usdz[c.usdc]]".
class AssetResolver {
public:
    /// Where `asset_path`, written in the layer at `anchor`, leads. Empty when nothing is there.
    std::string resolve(std::string_view asset_path, std::string_view anchor);

    Result<Asset> open(std::string_view location);

    /// Like `open`, but a package stands for its root layer.
    Result<LocatedAsset> open_layer(std::string location);

private:
    struct Member {
        ByteSpan bytes;
        bool is_stored;
    };
    struct Package {
        std::shared_ptr<const Bytes> file;
        std::string root_layer;
        std::map<std::string_view, Member> members;
    };

    static Result<Package> read_package(const Asset& archive);
    Result<const Package*> open_package(const std::string& location);
    bool exists(std::string_view location);

    std::map<std::string, Result<Package>> packages_;
};

/// `asset_path` as seen from the layer at `anchor`, whether or not anything is there.
std::string anchor_asset_path(std::string_view asset_path, std::string_view anchor);

}  // namespace kestrune::usd
