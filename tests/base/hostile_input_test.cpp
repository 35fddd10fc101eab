/*
 * Feeds malformed and extreme graphs and counts to walk_graph and ByteReader, which must skip or
 * refuse them and stay usable.
 */
#include <gmock/gmock.h>

#include "base/byte_reader.hpp"
#include "base/graph_walk.hpp"

namespace kestrune {
namespace {

using Graph = std::vector<std::vector<std::size_t>>;

Result<std::vector<std::size_t>> visits(const Graph& graph) {
    std::vector<std::size_t> order;
    TRY(walk_graph(
        graph.size(), std::vector{0}, std::size_t{0}, [&](std::size_t node) -> auto& { return graph[node]; },
        [&](WalkStep step, std::size_t inherited_depth) {
            EXPECT_EQ(step.depth, inherited_depth);
            order.push_back(step.node);
            return inherited_depth + 1;
        }));
    return order;
}

TEST(GraphWalk, RepeatsSharedNodesAndSkipsCyclesAndBadIndices) {
    // Node 3 is visited under both 1 and 2, while index 99, the edge from 1 back to 0 and the edge
    // from 3 to itself are dropped.
    EXPECT_THAT(*visits({{1, 2, 99}, {3, 0}, {3}, {3}}), testing::ElementsAre(0, 1, 3, 2, 3));
}

TEST(GraphWalk, SurvivesDepthAndRefusesExplosion) {
    Graph chain(200'000), doubling(41);
    for (std::size_t i = 0; i + 1 < chain.size(); ++i) chain[i] = {i + 1};
    // Each node lists the next one twice, so the last of 41 would be reached along 2^40 paths.
    for (std::size_t i = 0; i + 1 < doubling.size(); ++i) doubling[i] = {i + 1, i + 1};
    EXPECT_EQ(visits(chain)->size(), chain.size());
    EXPECT_FALSE(visits(doubling));
}

TEST(ByteReader, RefusesCountsThatTheDataCannotHold) {
    ByteReader in(as_bytes("\x01\x02\x03\x04\x05"), "cut short");
    // 2^61 items of eight bytes are 2^64 bytes, which wraps to 0 in 64 bits and would pass a check
    // made after multiplying.
    EXPECT_EQ(in.array<std::uint64_t>(1ull << 61).error().message, "cut short");
    EXPECT_EQ(in.u32().value(), 0x04030201u);
    EXPECT_FALSE(in.u16());
    EXPECT_FALSE(in.skip(UINT64_MAX));
    // The refused reads consumed nothing, so the fifth byte is still there.
    EXPECT_EQ(in.u8().value(), 5);
}

}  // namespace
}  // namespace kestrune
