/*
 * Runs the decoder's loop: reads a request and its stream, decodes under a memory limit and a
 * processor timer, then writes a reply and, on success, the mesh. The limits cover the decoding
 * alone; they are lifted before anything is sent. Running out of memory is caught and reported in
 * the reply, whereas running out of time ends the process without one, which the other side sees
 * as the end of the output. The order of the writes is the protocol, so it must match the order in
 * which the application reads.
 */
#include "bridge/draco_child.hpp"

#include <draco/compression/decode.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <csignal>
#include <new>
#include <optional>
#include <vector>

#include "bridge/draco_protocol.hpp"

namespace kestrune::bridge {
namespace {

using namespace protocol;
using std::chrono::milliseconds;

/// Values are sent in pieces of this many.
constexpr std::size_t piece_values = std::size_t{16} * 1024;

// A pipe may deliver fewer bytes than asked for, so this reads on until all have come. The end of
// input before that counts as failure.
bool read_all(int input, void* data, std::size_t size) {
    for (auto* at = static_cast<char*>(data); size > 0;) {
        const auto got = read(input, at, size);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return false;
        at += got;
        size -= static_cast<std::size_t>(got);
    }
    return true;
}

bool write_all(int output, const void* data, std::size_t size) {
    for (const auto* at = static_cast<const char*>(data); size > 0;) {
        const auto written = write(output, at, size);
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
    // The mapping itself may point past the stored values, so the mapped index is checked before
    // it is used. On false, `send_attribute` puts zeros in the point's place.
    return value.value() < attribute.size() &&
           attribute.ConvertValue(value, static_cast<std::int8_t>(attribute.num_components()), out);
}

bool send_indices(int output, const draco::Mesh& mesh) {
    std::vector<std::uint32_t> piece;
    piece.reserve(piece_values);
    for (std::uint32_t face = 0; face < mesh.num_faces(); ++face) {
        for (const auto& corner : mesh.face(draco::FaceIndex(face))) piece.push_back(corner.value());
        // Sends the piece when another whole face would not fit: 5,461 faces make 16,383 values,
        // and three more would pass 16,384. The last face sends whatever is left, and a mesh
        // without faces sends nothing.
        if (piece.size() + 3 > piece_values || face + 1 == mesh.num_faces()) {
            if (!write_all(output, piece.data(), piece.size() * sizeof(std::uint32_t))) return false;
            piece.clear();
        }
    }
    return true;
}

bool send_attribute(int output, const draco::PointAttribute& attribute, std::uint32_t points) {
    const std::uint32_t components = attribute.num_components();
    const AttributeHeader header{static_cast<std::int32_t>(attribute.unique_id()), components};
    if (!write_all(output, &header, sizeof(header))) return false;
    // The header alone is a complete attribute here, and the division below needs a count above
    // zero.
    if (components == 0) return true;

    // The piece holds whole points: with 3 components, 5,461 points or 16,383 floats. The lower
    // bound of 1 keeps room for one point however many components it has.
    std::vector<float> piece(std::max<std::size_t>(piece_values / components, 1) * components);
    std::size_t filled = 0;
    for (std::uint32_t point = 0; point < points; ++point) {
        float* out = piece.data() + filled;
        // Every point has to fill its place, since the reader expects exactly points times
        // components floats and would take later bytes for missing ones.
        if (!convert_point(attribute, point, out)) std::fill_n(out, components, 0.0f);
        filled += components;
        if (filled == piece.size() || point + 1 == points) {
            if (!write_all(output, piece.data(), filled * sizeof(float))) return false;
            filled = 0;
        }
    }
    return true;
}

bool send_mesh(int output, const draco::Mesh& mesh) {
    const MeshHeader header{mesh.num_points(), mesh.num_faces(), static_cast<std::uint32_t>(mesh.num_attributes())};
    if (!write_all(output, &header, sizeof(header)) || !send_indices(output, mesh)) return false;
    for (int i = 0; i < mesh.num_attributes(); ++i) {
        if (!send_attribute(output, *mesh.attribute(i), mesh.num_points())) return false;
    }
    return true;
}

/// The memory that the process has mapped: a program that is being sanitised has mapped terabytes before it starts.
std::optional<std::uint64_t> mapped_bytes() {
#ifdef __linux__
    const int file = open("/proc/self/statm", O_RDONLY | O_CLOEXEC);
    if (file < 0) return std::nullopt;
    char text[64] = {};
    const auto size = read(file, text, sizeof(text) - 1);
    close(file);
    std::uint64_t pages = 0;
    // The first number in the file is the total size in pages, and parsing stops at the space
    // after it. With pages of 4,096 bytes, 300 pages give 1,228,800 bytes.
    if (size <= 0 || std::from_chars(text, text + size, pages).ec != std::errc()) return std::nullopt;
    return pages * static_cast<std::uint64_t>(sysconf(_SC_PAGESIZE));
#else
    // Only Linux keeps to a limit on the address space.
    return std::nullopt;
#endif
}

milliseconds processor_time() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto to_time = [](const timeval& time) {
        return std::chrono::seconds(time.tv_sec) + std::chrono::microseconds(time.tv_usec);
    };
    // User and system time together, which is also what the ITIMER_PROF timer counts.
    return std::chrono::duration_cast<milliseconds>(to_time(usage.ru_utime) + to_time(usage.ru_stime));
}

/// The limits of one request, for as long as it lives. The processor timer's signal ends the process.
class RequestLimits {
public:
    explicit RequestLimits(const Request& request) {
        getrlimit(RLIMIT_AS, &before_);
        // Where the mapped size is unknown, the memory limit stays as it was and only the timer
        // applies.
        if (const auto mapped = mapped_bytes()) {
            rlimit memory = before_;
            // The limit covers the whole address space, so what is already mapped is added: 10 MiB
            // mapped and 450 MiB requested give 460 MiB. Only the soft limit changes, and it may
            // not pass the hard one; leaving the hard one alone is what lets the destructor raise
            // the soft one again.
            memory.rlim_cur = std::min<rlim_t>(*mapped + request.memory_bytes, before_.rlim_max);
            setrlimit(RLIMIT_AS, &memory);
        }
        // A timer of 0 would never fire.
        const auto time = std::max<std::uint64_t>(request.processor_ms, 1);
        itimerval timer{};
        // The timer takes seconds and microseconds apart: 1,020 ms become 1 s and 20,000 µs.
        timer.it_value = {static_cast<time_t>(time / 1000), static_cast<suseconds_t>(time % 1000 * 1000)};
        setitimer(ITIMER_PROF, &timer, nullptr);
    }

    // Also runs when decoding throws, before the handler does, so neither the timer nor the
    // lowered limit reaches the reply or the next request.
    ~RequestLimits() {
        const itimerval off{};
        setitimer(ITIMER_PROF, &off, nullptr);
        setrlimit(RLIMIT_AS, &before_);
    }

    RequestLimits(const RequestLimits&) = delete;
    RequestLimits& operator=(const RequestLimits&) = delete;

private:
    rlimit before_{};
};

/// False when the reply could not be sent, so that the process ends.
bool answer(int output, const Request& request, const std::vector<char>& stream) {
    // The process's time includes that of earlier streams, so the reply reports the difference
    // from here.
    const auto started = processor_time();
    Status status = Status::Malformed;
    // Declared outside the `try` so that the mesh outlives the limits and is sent without them.
    std::unique_ptr<draco::Mesh> mesh;
    try {
        const RequestLimits limits(request);
        draco::DecoderBuffer buffer;
        buffer.Init(stream.data(), stream.size());
        auto decoded = draco::Decoder().DecodeMeshFromBuffer(&buffer);
        if (decoded.ok()) {
            mesh = std::move(decoded).value();
            status = Status::Decoded;
        }
    } catch (const std::bad_alloc&) {
        status = Status::OverMemory;
    }
    // Taken before the mesh is sent, so the time for sending is not charged to the stream.
    const Reply reply{status, static_cast<std::uint32_t>((processor_time() - started).count())};
    if (!write_all(output, &reply, sizeof(reply))) return false;
    // A stream that failed is answered by its reply alone, and the process goes on to the next
    // request.
    return status != Status::Decoded || send_mesh(output, *mesh);
}

}  // namespace

int serve_draco_requests(int input, int output) {
    // The application may have started this with the timer's signal ignored.
    std::signal(SIGPROF, SIG_DFL);
    for (;;) {
        Request request{};
        // Input that ends here is the normal way to finish, as the application closes the pipe
        // when it is done. Ending inside a stream gives 1 instead.
        if (!read_all(input, &request, sizeof(request))) return 0;
        // Loaded before the limits are set, so the stream's own bytes count as already mapped and
        // not against the request's memory.
        std::vector<char> stream(request.stream_bytes);
        if (!read_all(input, stream.data(), stream.size())) return 1;
        if (!answer(output, request, stream)) return 1;
    }
}

}  // namespace kestrune::bridge
