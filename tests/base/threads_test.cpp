/*
 * Tests how work and messages pass between threads: parallel_for, pipeline_tasks, channels and
 * what is still owed to the interface. The channel tests rest on ownership: a channel closes when
 * its last sender is destroyed, which happens when a worker's function object goes, even after an
 * exception. They wait by blocking receives and a promise, not by sleeping, so they do not depend
 * on timing.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <future>
#include <stdexcept>
#include <thread>

#include "base/channel.hpp"
#include "base/owed.hpp"
#include "base/parallel.hpp"
#include "base/thread.hpp"

namespace kestrune {
namespace {

TEST(Parallel, CoversEveryIndexOnce) {
    for (const auto count : {std::size_t{0}, std::size_t{5}, parallel_threshold * 3 + 7}) {
        std::vector<int> hits(count);
        parallel_for(count, [&](std::size_t i) { ++hits[i]; });
        // A skipped or repeated index has a hit count other than 1, so either one lowers this
        // number.
        EXPECT_EQ(static_cast<std::size_t>(std::ranges::count(hits, 1)), count);
    }
}

TEST(Parallel, APipelineTakesEachItemInOrderOnTheCallingThreadAndMakesFewAhead) {
    constexpr std::size_t count = 40, ahead = 3;
    std::atomic<std::size_t> taken = 0;
    std::vector<std::size_t> taken_before_made(count), order;
    std::vector<int> values(count);
    const auto caller = std::this_thread::get_id();
    pipeline_tasks(
        count, ahead,
        [&](std::size_t i) {
            taken_before_made[i] = taken;
            values[i] = static_cast<int>(i) * 2;
        },
        [&](std::size_t i) {
            EXPECT_EQ(std::this_thread::get_id(), caller);
            // `values` holds plain ints, so reading one here needs the pipeline to finish making
            // an item before it is taken.
            EXPECT_EQ(values[i], static_cast<int>(i) * 2);
            order.push_back(i);
            ++taken;
        });
    ASSERT_EQ(order.size(), count);
    EXPECT_TRUE(std::ranges::is_sorted(order));
    // With three ahead, making item 10 may start only once eight items, 0 to 7, have been taken.
    for (std::size_t i = ahead; i < count; ++i) EXPECT_GE(taken_before_made[i], i - ahead + 1) << i;
}

TEST(Parallel, APipelineThrowsWhatMakingAnItemThrewWhereItWouldBeTaken) {
    std::vector<std::size_t> taken;
    const auto run = [&] {
        pipeline_tasks(
            20, 4,
            [](std::size_t i) {
                if (i == 7) throw std::runtime_error("seventh");
            },
            [&](std::size_t i) { taken.push_back(i); });
    };
    EXPECT_THROW(run(), std::runtime_error);
    // Items after 7 may have been made already, but none of them is taken.
    EXPECT_EQ(taken, (std::vector<std::size_t>{0, 1, 2, 3, 4, 5, 6}));
}

TEST(Channel, DeliversWhatAWorkerSentAndClosesWhenItDies) {
    auto channel = make_channel<std::unique_ptr<int>>();
    ASSERT_TRUE(spawn_thread("doomed", [sender = std::move(channel.sender)] {
        sender.send(std::make_unique<int>(7));
        throw std::runtime_error("on purpose");
    }));
    EXPECT_EQ(*channel.receiver.receive().value(), 7);
    // The worker held the only sender, so its death ends this wait.
    EXPECT_FALSE(channel.receiver.receive());
    EXPECT_TRUE(channel.receiver.is_closed());
}

TEST(Channel, HearsOfADeathWhileOtherSendersLive) {
    auto channel = make_channel<std::string>();
    // The sender is copied here, so `channel.sender` keeps the channel open and only the handler
    // can tell of the death.
    ASSERT_TRUE(spawn_thread(
        "doomed", [] { throw std::runtime_error("on purpose"); },
        [sender = channel.sender](const Error& error) { sender.send(error.message); }));
    EXPECT_EQ(channel.receiver.receive(), "on purpose");
}

TEST(Channel, OwesTheReceiverWhatIsSentOrStillAtWork) {
    auto replies = make_channel<int>();
    {
        const auto job = replies.sender.for_job();
        EXPECT_TRUE(owes_the_interface()) << "a job at work";
    }
    EXPECT_FALSE(owes_the_interface());
    replies.sender.send(1);
    EXPECT_TRUE(owes_the_interface()) << "a message not yet taken";
    EXPECT_EQ(replies.receiver.try_receive(), 1);
    EXPECT_FALSE(owes_the_interface());

    // A worker that has taken a request owes its answer until it waits for the next request.
    auto requests = make_channel<int>();
    // Holds the worker between taking the request and answering it, so the check below cannot come
    // too late.
    std::promise<void> answer;
    ASSERT_TRUE(spawn_thread("worker", [receiver = std::move(requests.receiver), sender = std::move(replies.sender),
                                        go = answer.get_future()]() mutable {
        while (const auto request = receiver.receive()) {
            go.wait();
            sender.send(*request);
        }
    }));
    requests.sender.send(2);
    EXPECT_TRUE(owes_the_interface()) << "a request being answered";
    answer.set_value();
    EXPECT_EQ(replies.receiver.receive(), 2);
    { const auto gone = std::move(requests.sender); }
    // With the request sender gone the worker's loop ends and its reply sender goes with it, so
    // this returns empty instead of blocking.
    EXPECT_FALSE(replies.receiver.receive());
    EXPECT_FALSE(owes_the_interface());

    auto unread = make_channel<int>();
    unread.sender.send(3);
    { const auto gone = std::move(unread.receiver); }
    EXPECT_FALSE(owes_the_interface()) << "nobody is left to take it";
}

TEST(Channel, SendFailsWithoutAReceiver) {
    // The receiver dies with the temporary channel at the end of this statement.
    const auto sender = make_channel<int>().sender;
    EXPECT_FALSE(sender.send(1));
}

}  // namespace
}  // namespace kestrune
