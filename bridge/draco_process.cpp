#include "bridge/draco_process.hpp"

#include <draco/compression/decode.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <csignal>
#include <limits>
#include <mutex>
#include <new>

namespace kestrune::bridge {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

/// Draco counts the components of a value in a signed byte.
constexpr std::uint32_t max_components = std::numeric_limits<std::int8_t>::max();
/// Values are sent in pieces of this many.
constexpr std::size_t piece_values = 16 * 1024;

// What the child sends: a header, three indices per face, then each attribute as a header and its values. Both ends
// are the same program, so numbers go in the machine's own order.
struct MeshHeader {
    std::uint32_t points;
    std::uint32_t faces;
    std::uint32_t attributes;
};

struct AttributeHeader {
    std::int32_t unique_id;
    std::uint32_t components;
};

// The child's side.

bool write_all(int pipe, const void* data, std::size_t size) {
    for (const auto* at = static_cast<const char*>(data); size > 0;) {
        const auto written = write(pipe, at, size);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        at += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

bool convert_point(const draco::PointAttribute& attribute, std::uint32_t point, float* out) {
    // A damaged stream can leave an attribute with fewer values than points, which Draco does not check.
    if (!attribute.is_mapping_identity() && point >= attribute.indices_map_size()) return false;
    const draco::AttributeValueIndex value = attribute.mapped_index(draco::PointIndex(point));
    return value.value() < attribute.size() &&
           attribute.ConvertValue(value, static_cast<std::int8_t>(attribute.num_components()), out);
}

bool send_indices(int pipe, const draco::Mesh& mesh) {
    std::vector<std::uint32_t> piece;
    piece.reserve(piece_values);
    for (std::uint32_t face = 0; face < mesh.num_faces(); ++face) {
        for (const auto& corner : mesh.face(draco::FaceIndex(face))) piece.push_back(corner.value());
        if (piece.size() + 3 > piece_values || face + 1 == mesh.num_faces()) {
            if (!write_all(pipe, piece.data(), piece.size() * sizeof(std::uint32_t))) return false;
            piece.clear();
        }
    }
    return true;
}

bool send_attribute(int pipe, const draco::PointAttribute& attribute, std::uint32_t points) {
    const std::uint32_t components = attribute.num_components();
    const AttributeHeader header{static_cast<std::int32_t>(attribute.unique_id()), components};
    if (!write_all(pipe, &header, sizeof(header))) return false;
    if (components == 0) return true;

    std::vector<float> piece(std::max<std::size_t>(piece_values / components, 1) * components);
    std::size_t filled = 0;
    for (std::uint32_t point = 0; point < points; ++point) {
        float* out = piece.data() + filled;
        if (!convert_point(attribute, point, out)) std::fill_n(out, components, 0.0f);
        filled += components;
        if (filled == piece.size() || point + 1 == points) {
            if (!write_all(pipe, piece.data(), filled * sizeof(float))) return false;
            filled = 0;
        }
    }
    return true;
}

bool send_mesh(int pipe, const draco::Mesh& mesh) {
    const MeshHeader header{mesh.num_points(), mesh.num_faces(), static_cast<std::uint32_t>(mesh.num_attributes())};
    if (!write_all(pipe, &header, sizeof(header)) || !send_indices(pipe, mesh)) return false;
    for (int i = 0; i < mesh.num_attributes(); ++i) {
        if (!send_attribute(pipe, *mesh.attribute(i), mesh.num_points())) return false;
    }
    return true;
}

/// The memory that the child already has, shared with the application until either writes to it.
std::optional<std::uint64_t> mapped_bytes() {
#ifdef __linux__
    // The limit counts from here: a program that is being sanitised has mapped terabytes before it starts.
    const int file = open("/proc/self/statm", O_RDONLY | O_CLOEXEC);
    if (file < 0) return std::nullopt;
    char text[64] = {};
    const auto size = read(file, text, sizeof(text) - 1);
    close(file);
    std::uint64_t pages = 0;
    if (size <= 0 || std::from_chars(text, text + size, pages).ec != std::errc()) return std::nullopt;
    return pages * static_cast<std::uint64_t>(sysconf(_SC_PAGESIZE));
#else
    // Only Linux keeps to a limit on the address space.
    return std::nullopt;
#endif
}

void limit_child(const DecodeLimits& limits) {
    // A thread of the application may have blocked the signals that stop the child.
    sigset_t stops;
    sigemptyset(&stops);
    sigaddset(&stops, SIGPROF);
    sigaddset(&stops, SIGXCPU);
    pthread_sigmask(SIG_UNBLOCK, &stops, nullptr);
    std::signal(SIGPROF, SIG_DFL);

    // A timer of 0 would never fire.
    const auto time = std::max<milliseconds::rep>(limits.processor_time.count(), 1);
    itimerval timer{};
    timer.it_value = {static_cast<time_t>(time / 1000), static_cast<suseconds_t>(time % 1000 * 1000)};
    setitimer(ITIMER_PROF, &timer, nullptr);

    if (const auto mapped = mapped_bytes()) {
        const rlimit memory{*mapped + limits.memory_bytes, *mapped + limits.memory_bytes};
        setrlimit(RLIMIT_AS, &memory);
    }
}

[[noreturn]] void decode_for_parent(int pipe, std::span<const char> stream, const DecodeLimits& limits) {
    limit_child(limits);
    bool is_sent = false;
    try {
        draco::DecoderBuffer buffer;
        buffer.Init(stream.data(), stream.size());
        auto mesh = draco::Decoder().DecodeMeshFromBuffer(&buffer);
        is_sent = mesh.ok() && send_mesh(pipe, *mesh.value());
    } catch (...) {
        // Out of memory: the parent sees the failure in the exit status.
    }
    _exit(is_sent ? 0 : 1);
}

// The parent's side.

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
        if (size > left_) return false;
        left_ -= size;
        return true;
    }

private:
    int pipe_;
    Clock::time_point deadline_;
    std::uint64_t left_;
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

/// Nothing also when what the child sends does not fit in memory here, so that the child is still stopped and reaped.
std::optional<DecodedMesh> receive_or_nothing(ChildPipe& in) {
    try {
        return receive_mesh(in);
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
}

/// Held from the pipe's creation until the parent has closed its end for writing, so that no other decoding's child
/// keeps that end open. Children that run other programs lose it on exec.
std::mutex fork_guard;

bool open_pipe(int (&ends)[2]) {
    if (pipe(ends) != 0) return false;
    for (const int end : ends) fcntl(end, F_SETFD, FD_CLOEXEC);
    return true;
}

milliseconds processor_time_of(const rusage& usage) {
    const auto to_time = [](const timeval& time) {
        return std::chrono::seconds(time.tv_sec) + std::chrono::microseconds(time.tv_usec);
    };
    return std::chrono::duration_cast<milliseconds>(to_time(usage.ru_utime) + to_time(usage.ru_stime));
}

}  // namespace

DecodeOutcome decode_in_child(std::span<const char> stream, const DecodeLimits& limits) {
    // A child that gets stuck is stopped by the clock on the wall, given room for a busy machine.
    const auto deadline = Clock::now() + 3 * limits.processor_time + milliseconds(2000);

    int ends[2];
    pid_t child = -1;
    {
        const std::lock_guard lock(fork_guard);
        if (!open_pipe(ends)) return {};
        child = fork();
        if (child == 0) {
            // With its own read end closed, a child whose parent has gone ends on its next write.
            close(ends[0]);
            decode_for_parent(ends[1], stream, limits);
        }
        close(ends[1]);
    }
    if (child < 0) {
        close(ends[0]);
        return {};
    }

    ChildPipe in(ends[0], deadline, limits.memory_bytes);
    DecodeOutcome outcome{receive_or_nothing(in)};
    close(ends[0]);
    if (!outcome.mesh) kill(child, SIGKILL);

    int status = 0;
    rusage usage{};
    while (wait4(child, &status, 0, &usage) < 0 && errno == EINTR) {
    }
    outcome.processor_time = processor_time_of(usage);
    outcome.was_stopped = WIFSIGNALED(status);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) outcome.mesh.reset();
    return outcome;
}

}  // namespace kestrune::bridge
