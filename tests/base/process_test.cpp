/*
 * Starts real shell commands through spawn_child and checks their pipes, their signal mask and how
 * wait_for_child reports their end.
 */
#include "base/process.hpp"

#include <gmock/gmock.h>
#include <unistd.h>

#include <csignal>
#include <string>

namespace kestrune {
namespace {

std::string read_all(int descriptor) {
    std::string text;
    char buffer[256];
    // The end of the data comes only once every writer has closed the pipe, so this also waits for
    // the child to finish its output.
    for (ssize_t got = 0; (got = read(descriptor, buffer, sizeof buffer)) > 0;) text.append(buffer, got);
    return text;
}

#ifdef __linux__
TEST(SpawnChild, TalksThroughItsPipesAndStartsWithNoSignalBlocked) {
    // The thread that starts a decoder may block the signal of its processor timer.
    sigset_t timer, before;
    sigemptyset(&timer);
    sigaddset(&timer, SIGPROF);
    // A blocked signal stays blocked across fork and exec, so the child would list SIGPROF in
    // SigBlk unless its mask were cleared.
    pthread_sigmask(SIG_BLOCK, &timer, &before);
    const auto child = spawn_child({"sh", "-c", "read line; echo \"$line\"; grep SigBlk /proc/self/status"},
                                   {.pipe_input = true, .pipe_output = true});
    // Restored before the assertion, which may leave the test early.
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    ASSERT_TRUE(child);

    ASSERT_EQ(write(child->input, "hello\n", 6), 6);
    close(child->input);
    const auto output = read_all(child->output);
    close(child->output);
    EXPECT_EQ(wait_for_child(child->id).exit_code, 0);

    EXPECT_EQ(output, "hello\nSigBlk:\t0000000000000000\n");
}
#endif

TEST(SpawnChild, SaysWhyAProgramDidNotStartOrHowItEnded) {
    EXPECT_FALSE(spawn_child({"no-such-program-here"}));
    EXPECT_FALSE(spawn_child({}));
    const auto child = spawn_child({"sh", "-c", "kill -TERM $$"});
    ASSERT_TRUE(child);
    const auto end = wait_for_child(child->id);
    // The shell kills itself, so there is a signal and no exit code.
    EXPECT_FALSE(end.exit_code);
    EXPECT_EQ(end.signal, SIGTERM);
}

}  // namespace
}  // namespace kestrune
