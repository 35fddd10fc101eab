/*
 * Decodes Draco streams through decode_draco_primitive and checks the limits that the streams of
 * one file share. A GltfSource holds the bytes with a view for each stream, a primitive names its
 * view, and a DracoStreams object carries the budget and the decoder from call to call, so each
 * test makes one per file it imitates. A refused stream gives an empty result, and the reason is
 * read from the log, which take_log empties.
 */
#include <draco/compression/encode.h>
#include <draco/mesh/triangle_soup_mesh_builder.h>
#include <gmock/gmock.h>

#include "base/parallel.hpp"
#include "loaders/gltf/draco.hpp"
#include "support/files.hpp"
#include "support/log.hpp"
#include "support/processes.hpp"

namespace kestrune {
namespace {

using namespace test;
using std::chrono::milliseconds;
using testing::HasSubstr;

// Only the position attribute is named, by its id 0; a test that wants more attributes adds their
// ids to the result.
gltf::Primitive compressed(std::size_t view) {
    return gltf::Primitive{.draco = gltf::DracoGeometry{view, {.position = 0}}};
}

/// The streams in one buffer, a view to each.
GltfSource source_of(const std::string& data, const std::vector<std::string>& streams) {
    GltfSource source{.buffers = {as_bytes(data)}};
    std::size_t offset = 0;
    for (const auto& stream : streams) {
        // Streams of 10 and 20 bytes get the views {0, 0, 10} and {0, 10, 20}: buffer, offset,
        // length.
        source.document.views.push_back({0, offset, stream.size()});
        offset += stream.size();
    }
    return source;
}

std::size_t count_of(std::string_view text, std::string_view part) {
    std::size_t count = 0;
    // The search goes on one character after each hit, so overlapping hits count too: "aaa" holds
    // "aa" twice.
    for (auto at = text.find(part); at != text.npos; at = text.find(part, at + 1)) ++count;
    return count;
}

TEST(GltfDraco, AFileOfCraftedStreamsIsDoneWithinOneAllowance) {
    // Draco spends seconds on the false count in the first stream, and would fill tables for the billion faces that
    // the second announces.
    const std::vector streams{file_text(project_path("fuzz/cases/draco/false-orientation-count")),
                              file_text(project_path("fuzz/cases/draco/announces-a-billion-faces"))};
    const auto data = streams[0] + streams[1];
    const auto source = source_of(data, streams);
    constexpr auto shared = milliseconds(300);
    constexpr std::size_t primitives = 8;
    // As many failures are allowed as there are primitives, so the limit on failures does not step
    // in and each stream is stopped by its own cause.
    gltf::DracoStreams file{bridge::DracoBudget({.shared_time = shared, .failures = primitives})};
    // The tasks run at the same time and charge one budget; the index alternates between the two
    // streams, so each is tried four times.
    parallel_tasks(primitives,
                   [&](std::size_t i) { EXPECT_FALSE(decode_draco_primitive(source, compressed(i % 2), file)); });

    const auto& budget = file.budget;
    EXPECT_LE(budget.charged(), budget.allowance());
    // The allowance may grow by a small time for each stream but no further, however the parallel
    // tasks interleave.
    EXPECT_LE(budget.allowance(), shared + primitives * bridge::DracoLimits().least_time);
    const auto log = take_log();
    EXPECT_EQ(count_of(log, "is left out: it took longer than it may"), primitives / 2);
    EXPECT_EQ(count_of(log, "is left out: it needed more memory than it may take"), primitives / 2);
}

TEST(GltfDraco, AStreamDecodesWithItsOwnTimeOnceTheSharedTimeIsSpent) {
    const std::vector streams{file_text(project_path("fuzz/cases/draco/false-orientation-count")),
                              file_text(project_path("fuzz/cases/draco/edgebreaker"))};
    const auto data = streams[0] + streams[1];
    const auto source = source_of(data, streams);
    gltf::DracoStreams file{bridge::DracoBudget({.shared_time = milliseconds(500)})};
    EXPECT_FALSE(decode_draco_primitive(source, compressed(0), file));
    // The first stream uses up the 500 ms that are shared and 20 ms of its own. With the shared
    // part gone, the second attempt adds just its own 20 ms, which makes 540.
    EXPECT_EQ(file.budget.charged(), milliseconds(520));
    EXPECT_FALSE(decode_draco_primitive(source, compressed(0), file));
    EXPECT_EQ(file.budget.charged(), milliseconds(540));

    // A sound stream after the slow ones still decodes, because its own time does not depend on
    // what they used.
    const auto decoded = decode_draco_primitive(source, compressed(1), file);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->positions.size(), 24u);
    // Three indices for each of 18 triangles, which share 24 positions.
    EXPECT_EQ(decoded->indices->size(), 18u * 3);
}

/// A triangle whose corners have the colour `color`, of as many components as it has.
std::string triangle_of_color(std::span<const float> color) {
    constexpr float corners[3][3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    draco::TriangleSoupMeshBuilder builder;
    builder.Start(1);
    // The position is added first and the colour second, which gives them the ids 0 and 1 that the
    // primitives refer to.
    const int position = builder.AddAttribute(draco::GeometryAttribute::POSITION, 3, draco::DT_FLOAT32);
    const auto components = static_cast<std::int8_t>(color.size());
    const int colors = builder.AddAttribute(draco::GeometryAttribute::COLOR, components, draco::DT_FLOAT32);
    builder.SetAttributeValuesForFace(position, draco::FaceIndex(0), corners[0], corners[1], corners[2]);
    // All three corners take the same colour, so each decoded vertex can be held against one
    // value.
    builder.SetAttributeValuesForFace(colors, draco::FaceIndex(0), color.data(), color.data(), color.data());
    // No quantization is set, so the floats are stored as they are and the test may compare them
    // exactly.
    draco::Encoder encoder;
    encoder.SetEncodingMethod(draco::MESH_SEQUENTIAL_ENCODING);
    draco::EncoderBuffer bytes;
    EXPECT_TRUE(encoder.EncodeMeshToBuffer(*builder.Finalize(), &bytes).ok());
    // The length is passed along because the encoded bytes may contain zeros, which would end a
    // string built from the pointer alone.
    return {bytes.data(), bytes.size()};
}

TEST(GltfDraco, ColoursKeepTheirAlphaAndThoseWithoutOneAreOpaque) {
    constexpr float translucent[] = {0.25f, 0.5f, 0.75f, 0.5f};
    // The second stream gets the first three components and so has no alpha at all.
    const std::vector streams{triangle_of_color(translucent), triangle_of_color(std::span(translucent).first(3))};
    const auto data = streams[0] + streams[1];
    const auto source = source_of(data, streams);
    gltf::DracoStreams file;
    // The alpha of 0.5 must survive, and the missing one must be filled in as 1.
    for (const auto& [stream, alpha] : {std::pair{0, 0.5f}, std::pair{1, 1.0f}}) {
        auto primitive = compressed(stream);
        primitive.draco->attribute_ids.color = 1;
        const auto decoded = decode_draco_primitive(source, primitive, file);
        ASSERT_TRUE(decoded);
        EXPECT_THAT(decoded->colors, testing::Each(Vec4(0.25f, 0.5f, 0.75f, alpha)));
    }
}

TEST(GltfDraco, AMissingDecoderIsSaidOncePerFile) {
    const std::vector streams{file_text(project_path("fuzz/cases/draco/edgebreaker"))};
    const auto source = source_of(streams[0], streams);
    for (int file_count = 0; file_count < 2; ++file_count) {
        // The empty second argument leaves the budget without a decoder to start.
        gltf::DracoStreams file{bridge::DracoBudget({}, std::nullopt)};
        for (int stream = 0; stream < 3; ++stream) EXPECT_FALSE(decode_draco_primitive(source, compressed(0), file));
    }
    // Six attempts fail, three for each file, but the message appears once for each DracoStreams
    // object, so twice.
    EXPECT_EQ(count_of(take_log(), "the decoder could not be started"), 2u);
}

#ifdef __linux__
TEST(GltfDraco, TheStreamsOfAFileAreDecodedInOneProcess) {
    const auto sound = file_text(project_path("fuzz/cases/draco/edgebreaker"));
    const GltfSource source{.document = {.views = {{0, 0, sound.size()}}}, .buffers = {as_bytes(sound)}};
    {
        // The inner block ends the life of `file` before the second count, which shows that its
        // destruction also ends the decoder process and collects it.
        gltf::DracoStreams file;
        for (int stream = 0; stream < 3; ++stream) EXPECT_TRUE(decode_draco_primitive(source, compressed(0), file));
        // Three streams have been decoded by now, so a process for each would show as more than
        // one child, unless it had already ended.
        EXPECT_EQ(live_children().size(), 1u);
    }
    EXPECT_TRUE(live_children().empty());
}
#endif

TEST(GltfDraco, AFileWhoseStreamsKeepFailingIsNotDecodedFurther) {
    // Each stream takes a process of its own, so many damaged ones would hold a load however quickly each fails.
    const auto sound = file_text(project_path("fuzz/cases/draco/edgebreaker"));
    // Half of a sound stream serves as the damaged one.
    const std::vector streams{sound.substr(0, sound.size() / 2), sound};
    const auto data = streams[0] + streams[1];
    const auto source = source_of(data, streams);

    gltf::DracoStreams file;
    // Shows that the sound stream decodes while failures remain, so its refusal further down is
    // due to the limit alone.
    EXPECT_TRUE(decode_draco_primitive(source, compressed(1), file));
    // Uses up exactly the number of failures allowed; reaching the limit is not yet announced.
    for (std::uint32_t failure = 0; failure < bridge::DracoLimits().failures; ++failure) {
        EXPECT_FALSE(decode_draco_primitive(source, compressed(0), file));
    }
    EXPECT_THAT(take_log(), testing::Not(HasSubstr("the rest of them are left out")));
    // From here on even a sound stream is refused. Two are tried to show that the message is given
    // once, and the log was emptied just before, so the count covers these two calls.
    EXPECT_FALSE(decode_draco_primitive(source, compressed(1), file));
    EXPECT_FALSE(decode_draco_primitive(source, compressed(1), file));
    EXPECT_EQ(count_of(take_log(), "the rest of them are left out"), 1u);
}

}  // namespace
}  // namespace kestrune
