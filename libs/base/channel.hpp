#pragma once

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

namespace kestrune {

namespace detail {

template <class T>
struct ChannelQueue {
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<T> messages;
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
        queue.messages.push_back(std::move(message));
        queue.changed.notify_one();
        return true;
    }

private:
    std::shared_ptr<detail::ChannelSide<T>> side_;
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

    /// Waits for a message; nothing once the channel is closed.
    std::optional<T> receive() {
        std::unique_lock lock(queue().mutex);
        queue().changed.wait(lock, [&] { return !queue().messages.empty() || !queue().has_senders; });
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
        std::optional<T> message(std::move(queue().messages.front()));
        queue().messages.pop_front();
        return message;
    }

    std::unique_ptr<detail::ChannelSide<T>> side_;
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
