#pragma once

#include <gmock/gmock.h>

#include "base/text.hpp"
#include "support/files.hpp"
#include "usd/property.hpp"

namespace kestrune::test {

/// A stage made of text layers without their first line: `root`, and `others` by file name.
struct UsdScene {
    explicit UsdScene(std::string_view root, std::map<std::string, std::string> others = {}) {
        others["root.usda"] = root;
        for (const auto& [name, text] : others) folder.write(name, "#usda 1.0\n" + text);
        stage = must(usd::Stage::open(folder / "root.usda"));
    }

    const usd::Prim& operator[](std::string_view path) const {
        const usd::Prim* prim = stage->prim_at(path);
        if (!prim) throw std::runtime_error(fmt::format("no prim at {}", path));
        return *prim;
    }

    /// The paths of the default traversal, separated by blanks.
    std::string traversal() const {
        std::vector<std::string> paths;
        for (const usd::Prim* prim : stage->traverse()) paths.push_back(prim->path.text());
        return join(paths, " ");
    }

    TempDir folder;
    std::unique_ptr<usd::Stage> stage;
};

}  // namespace kestrune::test
