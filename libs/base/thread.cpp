/*
 * Starts a detached thread that names itself, runs the work and prints a standard exception to
 * stderr. The caller learns only whether the thread started, not how the work ended.
 */
#include "base/thread.hpp"

#include <pthread.h>

#include <cstdio>
#include <system_error>
#include <thread>

namespace kestrune {
namespace {

void name_this_thread(const std::string& name) {
    // Linux refuses a longer name outright instead of shortening it.
    constexpr std::size_t longest_name = 15;
#ifdef __APPLE__
    // macOS can name only the calling thread, so naming happens inside the new one.
    pthread_setname_np(name.substr(0, longest_name).c_str());
#else
    pthread_setname_np(pthread_self(), name.substr(0, longest_name).c_str());
#endif
}

}  // namespace

Result<> detail::spawn_thread(std::string name, std::function<void()> work) {
    try {
        std::thread([name = std::move(name), work = std::move(work)] {
            if (!name.empty()) name_this_thread(name);
            try {
                work();
            } catch (const std::exception& error) {
                std::fprintf(stderr, "Worker thread '%s' failed: %s\n", name.c_str(), error.what());
            }
        }).detach();
    } catch (const std::system_error& error) {
        return fail_with(system_error(error.code().value()));
    }
    return {};
}

}  // namespace kestrune
