/*
 * Tests the C interface around the Draco decoder with streams encoded here and with stored ones
 * that are damaged or ask for too much. A draco_decoder, like a DracoBudget, decodes in a child
 * process that it keeps for the next stream and replaces when that process has ended. The tests
 * therefore check a stream's own result and also what it leaves behind: the status, the outcome of
 * later streams and the child processes. `Decoded` frees each mesh.
 */
#include "bridge/draco_wrapper.hpp"

#include "bridge/draco_budget.hpp"

#include <draco/compression/encode.h>
#include <draco/mesh/triangle_soup_mesh_builder.h>
#include <fcntl.h>
#include <gmock/gmock.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <csignal>

#include "base/function.hpp"
#include "support/files.hpp"
#include "support/processes.hpp"

namespace kestrune {
namespace {

using testing::Each;
using testing::ElementsAre;
using Decoded = Owned<draco_mesh, draco_mesh_free>;

std::unique_ptr<draco::Mesh> triangle() {
    // The x values 1, 4 and 7 tell the corners apart, which a later test uses to match points that
    // the encoding may reorder.
    constexpr float corners[3][3] = {{1, 2, 3}, {4, 5, 6}, {7, 8, 0}};
    draco::TriangleSoupMeshBuilder builder;
    builder.Start(1);
    const int position = builder.AddAttribute(draco::GeometryAttribute::POSITION, 3, draco::DT_FLOAT32);
    builder.SetAttributeValuesForFace(position, draco::FaceIndex(0), corners[0], corners[1], corners[2]);
    return builder.Finalize();
}

TEST(DracoWrapper, CopiesWhatFitsAndPadsMissingComponents) {
    draco::Encoder encoder;
    draco::EncoderBuffer bytes;
    // Sequential encoding keeps the order of the points, and without quantization the floats come
    // back exactly, so values can be compared in place.
    encoder.SetEncodingMethod(draco::MESH_SEQUENTIAL_ENCODING);
    ASSERT_TRUE(encoder.EncodeMeshToBuffer(*triangle(), &bytes).ok());
    const Decoded mesh(draco_decode_mesh(bytes.data(), bytes.size()));
    ASSERT_TRUE(mesh);

    std::vector<float> values(12, -1);
    // Three points of four components need 12 values, so room for 11 is refused. The -1 filling
    // shows that a refused copy writes nothing.
    EXPECT_EQ(draco_mesh_copy_attribute_f32(mesh.get(), 0, 4, values.data(), 11), 0);
    EXPECT_EQ(draco_mesh_copy_attribute_f32(mesh.get(), 1, 4, values.data(), 12), 0);
    EXPECT_THAT(values, Each(-1));
    EXPECT_EQ(draco_mesh_copy_attribute_f32(mesh.get(), 0, 4, values.data(), 12), 1);
    EXPECT_THAT(values, ElementsAre(1, 2, 3, 0, 4, 5, 6, 0, 7, 8, 0, 0));

    std::uint32_t indices[3];
    EXPECT_EQ(draco_mesh_copy_indices(mesh.get(), indices, 2), 0u);
    ASSERT_EQ(draco_mesh_copy_indices(mesh.get(), indices, 3), 3u);
    EXPECT_THAT(indices, ElementsAre(0, 1, 2));
    EXPECT_FALSE(Decoded(draco_decode_mesh(bytes.data(), bytes.size() / 2)));
}

TEST(DracoWrapper, StopsADecodingThatOutrunsItsTime) {
    using std::chrono::milliseconds;
    // Draco believes the count of texture coordinate orientations in this stream, 2^31 - 1, and reads as many bits.
    const auto stream = test::file_text(test::project_path("fuzz/cases/draco/false-orientation-count"));
    bridge::DracoBudget budget({.shared_time = milliseconds(100)});
    draco_status stopped = DRACO_DECODED;
    EXPECT_FALSE(Decoded(budget.decode(stream, stopped)));
    EXPECT_EQ(stopped, DRACO_TIMED_OUT);
    // The 120 ms are the 100 shared and 20 of the stream's own. A measured time would not come out
    // exact, so the charge is bounded by the allowance.
    EXPECT_EQ(budget.charged(), milliseconds(120)) << "its own time and all that the file shares";
    EXPECT_EQ(budget.allowance(), milliseconds(120));

    // The process that it ended is replaced for the next stream. A stream that announces more than it could hold is
    // refused for the memory that it would take, not as damaged.
    const auto sound = test::file_text(test::project_path("fuzz/cases/draco/edgebreaker"));
    const auto hoarding = test::file_text(test::project_path("fuzz/cases/draco/announces-a-billion-faces"));
    // The order matters, since all rows use one budget: a sound stream still decodes after one
    // that timed out and after a damaged one, but is left out after one that went over memory.
    const std::pair<std::string, draco_status> outcomes[] = {
        {stream, DRACO_TIMED_OUT}, {sound, DRACO_DECODED},        {sound.substr(0, sound.size() / 2), DRACO_MALFORMED},
        {sound, DRACO_DECODED},    {hoarding, DRACO_OVER_MEMORY}, {sound, DRACO_LEFT_OUT},
    };
    for (const auto& [bytes, expected] : outcomes) {
        draco_status status = DRACO_DECODED;
        const Decoded mesh(budget.decode(bytes, status));
        EXPECT_EQ(status, expected);
        EXPECT_EQ(mesh != nullptr, expected == DRACO_DECODED);
    }

    // The same prediction in a sound stream, decoded with no more than a stream's own time.
    auto mesh = triangle();
    constexpr float corners[3][2] = {{0, 0}, {1, 0}, {0, 1}};
    draco::GeometryAttribute texcoords;
    texcoords.Init(draco::GeometryAttribute::TEX_COORD, nullptr, 2, draco::DT_FLOAT32, false, 8, 0);
    // The identity mapping gives point i the value i, so the three values line up with the corners
    // of the triangle.
    const int id = mesh->AddAttribute(texcoords, true, 3);
    for (int corner = 0; corner < 3; ++corner)
        mesh->attribute(id)->SetAttributeValue(draco::AttributeValueIndex(corner), corners[corner]);
    draco::Encoder encoder;
    encoder.SetEncodingMethod(draco::MESH_EDGEBREAKER_ENCODING);
    // The portable scheme predicts texture coordinates from integers, so positions and coordinates
    // are both quantized.
    encoder.SetAttributeQuantization(draco::GeometryAttribute::POSITION, 11);
    encoder.SetAttributeQuantization(draco::GeometryAttribute::TEX_COORD, 10);
    encoder.SetAttributePredictionScheme(draco::GeometryAttribute::TEX_COORD,
                                         draco::MESH_PREDICTION_TEX_COORDS_PORTABLE);
    draco::EncoderBuffer bytes;
    ASSERT_TRUE(encoder.EncodeMeshToBuffer(*mesh, &bytes).ok());
    draco_status status = DRACO_MALFORMED;
    const Decoded decoded(bridge::DracoBudget({.shared_time = {}}).decode({bytes.data(), bytes.size()}, status));
    ASSERT_TRUE(decoded);

    std::vector<float> positions(9), values(6);
    ASSERT_EQ(draco_mesh_copy_attribute_f32(decoded.get(), 0, 3, positions.data(), 9), 1);
    ASSERT_EQ(draco_mesh_copy_attribute_f32(decoded.get(), mesh->attribute(id)->unique_id(), 2, values.data(), 6), 1);
    for (int point = 0; point < 3; ++point) {
        // Edgebreaker may reorder the points, so the corner is found from x: 4 gives 3, then 1.
        // Rounding comes before the division because quantized values are not exact.
        const auto corner = std::lround(positions[point * 3] - 1) / 3;  // x is 1, 4 or 7
        // Ten bits over a range of 1 make steps of 1/1023, about 0.00098, which the tolerance just
        // covers.
        EXPECT_NEAR(values[point * 2], corners[corner][0], 1e-3) << point;
        EXPECT_NEAR(values[point * 2 + 1], corners[corner][1], 1e-3) << point;
    }
}

#ifdef __linux__
/// Whether a child has been reaped, by the processor time that reaped children took.
bool has_reaped_a_child() {
    // RUSAGE_CHILDREN counts only children that have ended and been waited for, so a nonzero time
    // shows that one was reaped.
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    return usage.ru_utime.tv_sec > 0 || usage.ru_utime.tv_usec > 0;
}

/// Leaves the process `room` bytes of memory: the address space is limited to what is mapped, and what the heap holds
/// free is taken. Its children may raise the limit again.
void leave_memory(std::size_t room) {
    constexpr std::size_t block = 64 << 10;
    std::vector<void*> taken;
    // Reserved before the limit falls, so that push_back needs no memory later. The capacity also
    // bounds the loop, at 16384 blocks of 64 KiB or 1 GiB.
    taken.reserve(1 << 14);

    char text[64] = {};
    const int file = open("/proc/self/statm", O_RDONLY);
    const auto size = read(file, text, sizeof(text) - 1);
    close(file);
    std::uint64_t pages = 0;
    // from_chars stops at the first space, so `pages` is the first field, the total size.
    std::from_chars(text, text + std::max<ssize_t>(size, 0), pages);
    rlimit memory{};
    getrlimit(RLIMIT_AS, &memory);
    // Only the soft limit falls; the hard one stays, which is what lets a child raise its own
    // again.
    memory.rlim_cur = pages * static_cast<std::uint64_t>(sysconf(_SC_PAGESIZE));
    setrlimit(RLIMIT_AS, &memory);

    while (taken.size() < taken.capacity()) {
        void* taken_block = std::malloc(block);
        if (!taken_block) break;
        taken.push_back(taken_block);
    }
    // Rounds up to whole blocks: 512 KiB frees eight. The blocks still in `taken` stay allocated
    // after the return, since the vector drops only the pointers.
    for (std::size_t freed = 0; freed < room && !taken.empty(); freed += block) {
        std::free(taken.back());
        taken.pop_back();
    }
}

TEST(DracoWrapperDeathTest, AMeshThatDoesNotFitHereLeavesNoChildBehind) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "a sanitiser's heap does not keep to the limit on the address space";
#endif
    // As 32-bit numbers the 600,000 corner indices alone take 2.4 MB, far more than the 512 KiB
    // left to the process below.
    constexpr int faces = 200'000;
    draco::TriangleSoupMeshBuilder builder;
    builder.Start(faces);
    const int position = builder.AddAttribute(draco::GeometryAttribute::POSITION, 3, draco::DT_FLOAT32);
    for (int face = 0; face < faces; ++face) {
        const float x = static_cast<float>(face);
        const float corners[3][3] = {{x, 0, 0}, {x + 1, 0, 0}, {x, 1, 0}};
        builder.SetAttributeValuesForFace(position, draco::FaceIndex(face), corners[0], corners[1], corners[2]);
    }
    draco::Encoder encoder;
    encoder.SetEncodingMethod(draco::MESH_SEQUENTIAL_ENCODING);
    draco::EncoderBuffer bytes;
    ASSERT_TRUE(encoder.EncodeMeshToBuffer(*builder.Finalize(), &bytes).ok());

    draco::EncoderBuffer small;
    encoder.EncodeMeshToBuffer(*triangle(), &small);
    // The block runs in a forked process, so its memory limit and waitpid call do not touch the
    // other tests. Exit code 0 needs the small mesh decoded, the large one refused for memory and
    // ECHILD, meaning no child is left. The reaped child's processor time rules out that none was
    // ever started.
    EXPECT_EXIT(
        {
            // The decoder's process, started for a small mesh, may take what the large one needs; this process cannot
            // hold what it sends back.
            auto* decoder = draco_decoder_new();
            const bool is_started =
                Decoded(draco_decoder_decode(decoder, small.data(), small.size(), nullptr)) != nullptr;
            leave_memory(512 << 10);
            int status = DRACO_DECODED;
            const bool is_decoded =
                Decoded(draco_decoder_decode(decoder, bytes.data(), bytes.size(), &status)) != nullptr;
            draco_decoder_free(decoder);
            const bool is_reaped = waitpid(-1, nullptr, WNOHANG) < 0 && errno == ECHILD;
            _exit(is_started && !is_decoded && status == DRACO_OVER_MEMORY && is_reaped && has_reaped_a_child() ? 0
                                                                                                                : 1);
        },
        testing::ExitedWithCode(0), "");
}

TEST(DracoWrapper, AProcessThatEndedBetweenStreamsIsReplaced) {
    const std::unique_ptr<draco_decoder, decltype(&draco_decoder_free)> decoder(draco_decoder_new(),
                                                                                draco_decoder_free);
    const auto sound = test::file_text(test::project_path("fuzz/cases/draco/edgebreaker"));
    const auto decode = [&] {
        int status = -1;
        Decoded(draco_decoder_decode(decoder.get(), sound.data(), sound.size(), &status));
        return status;
    };
    ASSERT_EQ(decode(), DRACO_DECODED);
    const auto children = test::live_children();
    // One child is still alive after the stream is done, which shows that the process is kept.
    ASSERT_EQ(children.size(), 1u);
    // Ended, and left for the decoder to reap.
    kill(children.front(), SIGKILL);
    siginfo_t end{};
    // WNOWAIT waits for the end without reaping, so the child stays a zombie for the decoder to
    // find. Without this wait the next decode could begin before the kill had taken effect.
    waitid(P_PID, static_cast<id_t>(children.front()), &end, WEXITED | WNOWAIT);
    EXPECT_EQ(decode(), DRACO_DECODED);
}
#endif

TEST(DracoWrapper, RefusesPointCloudsAndNull) {
    draco::EncoderBuffer bytes;
    // A mesh is also a point cloud to Draco, so this is a well-formed stream that holds no faces.
    ASSERT_TRUE(draco::Encoder().EncodePointCloudToBuffer(*triangle(), &bytes).ok());
    EXPECT_FALSE(Decoded(draco_decode_mesh(bytes.data(), bytes.size())));
    // The size is nonzero, so a check for empty input alone would not catch the null pointer.
    EXPECT_FALSE(Decoded(draco_decode_mesh(nullptr, 8)));

    float value = 0;
    std::uint32_t index = 0;
    EXPECT_EQ(draco_mesh_copy_attribute_f32(nullptr, 0, 1, &value, 1), 0);
    EXPECT_EQ(draco_mesh_copy_indices(nullptr, &index, 1), 0u);
}

}  // namespace
}  // namespace kestrune
