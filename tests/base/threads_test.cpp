#include <gtest/gtest.h>

#include <algorithm>

#include "base/channel.hpp"
#include "base/parallel.hpp"
#include "base/thread.hpp"

namespace kestrune {
namespace {

TEST(Parallel, CoversEveryIndexOnce) {
    for (const auto count : {std::size_t{0}, std::size_t{5}, parallel_threshold * 3 + 7}) {
        std::vector<int> hits(count);
        parallel_for(count, [&](std::size_t i) { ++hits[i]; });
        EXPECT_EQ(static_cast<std::size_t>(std::ranges::count(hits, 1)), count);
    }
}

TEST(Channel, DeliversWhatAWorkerSentAndClosesWhenItDies) {
    auto channel = make_channel<std::unique_ptr<int>>();
    ASSERT_TRUE(spawn_thread("doomed", [sender = std::move(channel.sender)] {
        sender.send(std::make_unique<int>(7));
        throw std::runtime_error("on purpose");
    }));
    EXPECT_EQ(*channel.receiver.receive().value(), 7);
    EXPECT_FALSE(channel.receiver.receive());
    EXPECT_TRUE(channel.receiver.is_closed());
}

TEST(Channel, HearsOfADeathWhileOtherSendersLive) {
    auto channel = make_channel<std::string>();
    ASSERT_TRUE(spawn_thread(
        "doomed", [] { throw std::runtime_error("on purpose"); },
        [sender = channel.sender](const Error& error) { sender.send(error.message); }));
    EXPECT_EQ(channel.receiver.receive(), "on purpose");
}

TEST(Channel, SendFailsWithoutAReceiver) {
    const auto sender = make_channel<int>().sender;
    EXPECT_FALSE(sender.send(1));
}

}  // namespace
}  // namespace kestrune
