#include "scene/material.hpp"

#include <mutex>

namespace kestrune {

struct Texels::Store {
    Store(SharedPixels held, Remake again) : pixels(std::move(held)), remake(std::move(again)) {}

    std::mutex mutex;
    SharedPixels pixels;
    const Remake remake;
};

Texels::Texels(SharedPixels pixels, Remake remake)
    : store_(std::make_shared<Store>(std::move(pixels), std::move(remake))) {}

SharedPixels Texels::get() const {
    if (!store_) return nullptr;
    {
        const std::scoped_lock lock(store_->mutex);
        if (store_->pixels || !store_->remake) return store_->pixels;
    }
    // Made outside the lock, which `let_go` takes on the thread that draws. What is made again is not kept: the asker
    // holds it for as long as it needs.
    return store_->remake();
}

bool Texels::is_held() const {
    if (!store_) return false;
    const std::scoped_lock lock(store_->mutex);
    return store_->pixels != nullptr;
}

void Texels::let_go() const {
    if (!store_ || !store_->remake) return;
    SharedPixels dropped;
    const std::scoped_lock lock(store_->mutex);
    dropped = std::move(store_->pixels);
}

const Image& KeptPicture::get_or_make(FunctionRef<Image()> make) const {
    const std::scoped_lock lock(mutex_);
    if (!picture_) picture_ = make();
    return *picture_;
}

}  // namespace kestrune
