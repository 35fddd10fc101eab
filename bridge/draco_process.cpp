#include "bridge/draco_process.hpp"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <limits>
#include <new>

#include "base/environment.hpp"
#include "base/file.hpp"
#include "base/path.hpp"
#include "bridge/draco_protocol.hpp"

namespace kestrune::bridge {
namespace {

using namespace protocol;
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

/// Draco counts the components of a value in a signed byte.
constexpr std::uint32_t max_components = std::numeric_limits<std::int8_t>::max();

bool is_program(const std::string& path) { return is_regular_file(path) && access(path.c_str(), X_OK) == 0; }

/// A decoder that has ended reads no more, and a write to it would raise SIGPIPE, which need not be ignored here: it
/// is held back in this thread, and taken if it came.
bool write_to_child(int input, const void* data, std::size_t size) {
    sigset_t broken_pipe, before;
    sigemptyset(&broken_pipe);
    sigaddset(&broken_pipe, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &broken_pipe, &before);
    bool is_written = true;
    for (const auto* at = static_cast<const char*>(data); size > 0 && is_written;) {
        const auto written = write(input, at, size);
        if (written < 0 && errno == EINTR) continue;
        is_written = written > 0;
        if (is_written) {
            at += written;
            size -= static_cast<std::size_t>(written);
        }
    }
    sigset_t pending;
    int taken = 0;
    if (!is_written && sigpending(&pending) == 0 && sigismember(&pending, SIGPIPE)) sigwait(&broken_pipe, &taken);
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    return is_written;
}

class ChildPipe {
public:
    ChildPipe(int pipe, Clock::time_point deadline, std::uint64_t capacity)
        : pipe_(pipe), deadline_(deadline), left_(capacity) {}

    /// False when the child ends, sends more than it may or takes too long.
    bool read(void* data, std::uint64_t size) {
        if (!charge(size)) return false;
        for (auto* at = static_cast<char*>(data); size > 0;) {
            const auto wait = std::chrono::ceil<milliseconds>(deadline_ - Clock::now()).count();
            pollfd ready{pipe_, POLLIN, 0};
            const int polled = wait > 0 ? poll(&ready, 1, static_cast<int>(wait)) : 0;
            if (polled < 0 && errno == EINTR) continue;
            if (polled == 0) is_late_ = true;
            if (polled <= 0) return false;
            const auto got = ::read(pipe_, at, static_cast<std::size_t>(size));
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) return false;
            at += got;
            size -= static_cast<std::uint64_t>(got);
        }
        return true;
    }

    template <class T>
    bool read_list(std::vector<T>& list, std::uint64_t count) {
        if (count > left_ / sizeof(T)) return false;
        list.resize(count);
        return read(list.data(), count * sizeof(T));
    }

    /// Counts memory that what was read takes beside its bytes.
    bool charge(std::uint64_t size) {
        if (size > left_) {
            is_over_memory_ = true;
            return false;
        }
        left_ -= size;
        return true;
    }

    bool is_late() const { return is_late_; }
    bool is_over_memory() const { return is_over_memory_; }

private:
    int pipe_;
    Clock::time_point deadline_;
    std::uint64_t left_;
    bool is_late_ = false;
    bool is_over_memory_ = false;
};

std::optional<DecodedMesh> receive_mesh(ChildPipe& in) {
    MeshHeader header{};
    if (!in.read(&header, sizeof(header))) return std::nullopt;

    DecodedMesh mesh{header.points};
    if (!in.read_list(mesh.indices, std::uint64_t{header.faces} * 3)) return std::nullopt;
    for (std::uint32_t i = 0; i < header.attributes; ++i) {
        AttributeHeader about{};
        if (!in.charge(sizeof(DecodedAttribute)) || !in.read(&about, sizeof(about))) return std::nullopt;
        if (about.components > max_components) return std::nullopt;
        auto& attribute = mesh.attributes.emplace_back(DecodedAttribute{about.unique_id, about.components});
        if (!in.read_list(attribute.values, std::uint64_t{header.points} * about.components)) return std::nullopt;
    }
    return mesh;
}

/// Nothing also when what the child sends does not fit in memory here.
std::optional<DecodedMesh> receive_or_nothing(ChildPipe& in) {
    try {
        return receive_mesh(in);
    } catch (const std::bad_alloc&) {
        in.charge(std::numeric_limits<std::uint64_t>::max());
        return std::nullopt;
    }
}

DecodeFailure failure_of(Status status) {
    switch (status) {
        case Status::Decoded: return DecodeFailure::None;
        case Status::OverMemory: return DecodeFailure::OverMemory;
        case Status::Malformed: break;
    }
    return DecodeFailure::Malformed;
}

}  // namespace

std::optional<std::string> find_decoder_program() {
    const auto folder = executable_directory();
    if (!folder) return std::nullopt;
    if (const auto beside = join_path(*folder, decoder_name); is_program(beside)) return beside;
    // Tests of the build tree live in a folder of their own below it. The folder of the running program has its links
    // resolved, so the build folder's are too.
    const auto build_folder = canonical_path(KESTRUNE_BUILD_FOLDER);
    if (!build_folder || !folder->starts_with(*build_folder + "/")) return std::nullopt;
    if (auto built = join_path(*build_folder, decoder_name); is_program(built)) return built;
    return std::nullopt;
}

DecoderProcess::~DecoderProcess() {
    if (child_) stop(true);
}

bool DecoderProcess::start() {
    if (!program_ || !is_program(*program_)) return false;
    const auto child = spawn_child({*program_}, {.pipe_input = true, .pipe_output = true});
    if (child) child_ = *child;
    return child.has_value();
}

DecodeFailure DecoderProcess::stop(bool is_killed) {
    close(child_->input);
    close(child_->output);
    if (is_killed) kill(child_->id, SIGKILL);
    const auto end = wait_for_child(child_->id);
    child_.reset();
    // The processor timer ends it with SIGPROF, and the system's own limit with SIGXCPU.
    if (end.signal == SIGPROF || end.signal == SIGXCPU) return DecodeFailure::TimedOut;
    return DecodeFailure::Malformed;
}

bool DecoderProcess::hand_over(std::span<const char> stream, const DecodeLimits& limits) {
    const Request request{stream.size(), static_cast<std::uint64_t>(limits.processor_time.count()),
                          limits.memory_bytes};
    // A process that has ended since the last stream, by whatever cause, leaves this one to a new process.
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (!child_ && !start()) return false;
        if (write_to_child(child_->input, &request, sizeof(request)) &&
            write_to_child(child_->input, stream.data(), stream.size()))
            return true;
        stop(true);
    }
    return false;
}

DecodeOutcome DecoderProcess::decode(std::span<const char> stream, const DecodeLimits& limits) {
    if (!hand_over(stream, limits)) return {.failure = DecodeFailure::NotStarted};
    // A child that gets stuck is stopped by the clock on the wall, given room for a busy machine.
    const auto deadline = Clock::now() + 3 * limits.processor_time + milliseconds(2000);

    Reply reply{};
    ChildPipe in(child_->output, deadline, limits.memory_bytes);
    if (!in.read(&reply, sizeof(reply))) {
        const auto failure = stop(in.is_late());
        return {.processor_time = limits.processor_time, .failure = in.is_late() ? DecodeFailure::TimedOut : failure};
    }

    DecodeOutcome outcome{.processor_time = milliseconds(reply.processor_ms), .failure = failure_of(reply.status)};
    if (reply.status != Status::Decoded) return outcome;
    outcome.mesh = receive_or_nothing(in);
    if (!outcome.mesh) {
        // What is left of the mesh would be read as the next reply.
        const auto failure = stop(true);
        outcome.failure = in.is_over_memory() ? DecodeFailure::OverMemory
                          : in.is_late()      ? DecodeFailure::TimedOut
                                              : failure;
    }
    return outcome;
}

}  // namespace kestrune::bridge
