#pragma once

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

#include "base/owed.hpp"

namespace kestrune {

namespace detail {

/// A message waiting to be received is owed to the receiver.
template <class T>
struct Posted {
    T message;
    Owed owed;
};

template <class T>
struct ChannelQueue {
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<Posted<T>> messages;
    bool has_senders = true;
    bool has_receiver = true;
};

/// Shared by the ends of one side; tells the other side when the last of them is gone.
template <class T>
struct ChannelSide {
    std::shared_ptr<ChannelQueue<T>> queue;
    bool ChannelQueue<T>::*is_present;

    ~ChannelSide() {
        const std::scoped_lock lock(queue->mutex);
        (*queue).*is_present = false;
        // Nobody will take them now.
        if (is_present == &ChannelQueue<T>::has_receiver) queue->messages.clear();
        queue->changed.notify_all();
    }
};

}  // namespace detail

/// The sending end of a channel. Copies feed the same receiver.
template <class T>
class Sender {
public:
    explicit Sender(std::shared_ptr<detail::ChannelQueue<T>> queue)
        : side_(new detail::ChannelSide<T>{std::move(queue), &detail::ChannelQueue<T>::has_senders}) {}

    /// Never blocks. False when the receiver is gone.
    bool send(T message) const {
        auto& queue = *side_->queue;
        const std::scoped_lock lock(queue.mutex);
        if (!queue.has_receiver) return false;
        queue.messages.push_back({std::move(message), {}});
        queue.changed.notify_one();
        return true;
    }

    /// A copy for a job on a thread of its own: until the job lets it go, the receiver is owed what it will send.
    Sender for_job() const {
        Sender copy = *this;
        copy.at_work_.emplace();
        return copy;
    }

private:
    std::shared_ptr<detail::ChannelSide<T>> side_;
    std::optional<Owed> at_work_;
};

template <class T>
class Receiver {
public:
    explicit Receiver(std::shared_ptr<detail::ChannelQueue<T>> queue)
        : side_(new detail::ChannelSide<T>{std::move(queue), &detail::ChannelQueue<T>::has_receiver}) {}

    /// The oldest message, without waiting.
    std::optional<T> try_receive() {
        const std::scoped_lock lock(queue().mutex);
        return pop();
    }

    /// Waits for a message; nothing once the channel is closed. This is a worker's: it still owes the sender what the
    /// message asked for until it waits for the next one, by which time it has answered.
    std::optional<T> receive() {
        at_work_.reset();
        std::unique_lock lock(queue().mutex);
        queue().changed.wait(lock, [&] { return !queue().messages.empty() || !queue().has_senders; });
        if (queue().messages.empty()) return std::nullopt;
        at_work_ = std::move(queue().messages.front().owed);
        return pop();
    }

    /// Every sender is gone and every message has been taken.
    bool is_closed() const {
        const std::scoped_lock lock(queue().mutex);
        return !queue().has_senders && queue().messages.empty();
    }

private:
    detail::ChannelQueue<T>& queue() const { return *side_->queue; }

    std::optional<T> pop() {
        if (queue().messages.empty()) return std::nullopt;
        std::optional<T> message(std::move(queue().messages.front().message));
        queue().messages.pop_front();
        return message;
    }

    std::unique_ptr<detail::ChannelSide<T>> side_;
    std::optional<Owed> at_work_;
};

/// An unbounded queue from any number of threads to one.
template <class T>
struct Channel {
    Sender<T> sender;
    Receiver<T> receiver;
};

template <class T>
Channel<T> make_channel() {
    const auto queue = std::make_shared<detail::ChannelQueue<T>>();
    return {Sender<T>(queue), Receiver<T>(queue)};
}

}  // namespace kestrune
