/*
 * Steps the thumbnail board and scheduler by hand, without threads or a GPU. The test holds the
 * far ends of four channels and so answers for the cache and the worker. A card's request becomes
 * a lookup, a miss makes it ready for dispatch, the worker's model is taken for rendering, and the
 * picture read back is stored and uploaded by the next board update. Each path has a state with a
 * status and a generation, and answers must carry the current generation to count.
 */
#include <gmock/gmock.h>

#include <algorithm>

#include "model/thumbnail_scheduler.hpp"
#include "support/files.hpp"

namespace kestrune {
namespace {

using namespace std::chrono_literals;
using namespace thumbnail_io;
using Status = ThumbnailStatus;

/// The board and the scheduler, with the test in the place of both threads.
class ThumbnailSchedule : public testing::Test {
protected:
    // Moves the near ends into the board and the scheduler. The update then gives the board a size
    // before any card asks.
    ThumbnailSchedule() {
        board.cache = ThumbnailCacheIo{dir.path(), std::move(requests.sender), std::move(answers.receiver)};
        scheduler.worker = ThumbnailWorker{std::move(jobs.sender), std::move(results.receiver)};
        update_thumbnail_board(board, 1.0f);
    }

    static Image picture(std::uint32_t size) { return {size, size, Bulk<std::uint8_t>(size * size * 4, 255)}; }

    /// A card asks, and the cache has nothing.
    void miss(const std::string& path) {
        // Uses the generation that the request returned, so the answer is current. The 42 is a
        // fingerprint that should come back with the finished picture.
        answers.sender.send(Miss{path, request_card_thumbnail(board, path).generation, 42});
        update_thumbnail_board(board, 1.0f);
    }

    // Three seconds is past the pause after the start, during which nothing is dispatched, as the
    // call with 2s shows.
    std::optional<ThumbnailJob> dispatch(Clock::duration since_start = 3s) {
        dispatch_thumbnail_job(scheduler, board, true, board.started + since_start);
        return jobs.receiver.try_receive();
    }

    void answer(const ThumbnailJob& job, ThumbnailOutcome outcome) {
        results.sender.send({job, std::move(outcome)});
        accept_thumbnail_job_result(scheduler, board);
    }

    void render() {
        // value() throws when no render is waiting, so this also checks that there is one.
        const auto request = take_thumbnail_render(scheduler, board).value().request;
        accept_thumbnail_readback(board, {request, picture(request.size)});
    }

    Status status(const std::string& path) const { return board.states.at(path).status; }
    auto texture_count() const {
        return std::ranges::count_if(board.states, [](const auto& slot) { return bool(slot.second.texture); });
    }

    const test::TempDir dir;
    const ThumbnailRenderInput model = std::make_shared<RuntimeModel>(RuntimeModel{.sub_meshes = {{}}});
    Channel<ThumbnailIoRequest> requests = make_channel<ThumbnailIoRequest>();
    Channel<ThumbnailIoResult> answers = make_channel<ThumbnailIoResult>();
    Channel<ThumbnailJob> jobs = make_channel<ThumbnailJob>();
    Channel<ThumbnailJobResult> results = make_channel<ThumbnailJobResult>();
    ThumbnailBoard board;
    ThumbnailScheduler scheduler;
};

TEST_F(ThumbnailSchedule, TheSizeFollowsTheDisplay) {
    // Sizes stay within 48 and 256. NAN falls to the lower bound, and 1e30 must be limited before
    // it is converted to an integer.
    for (const auto& [scale, size] : {std::pair{0.25f, 48u}, {NAN, 48u}, {1.5f, 112u}, {2.0f, 144u}, {1e30f, 256u}}) {
        update_thumbnail_board(board, scale);
        EXPECT_EQ(board.size, size) << scale;
    }
}

TEST_F(ThumbnailSchedule, RendersOneModelAtATimeAndTheLatestSeenFirst) {
    miss("/out of sight");
    // Leaves the first card 120 frames behind the others, which counts as out of sight.
    board.frame += 120;
    miss("/earlier");
    miss("/later");
    EXPECT_FALSE(dispatch(2s));

    const auto later = dispatch().value();
    EXPECT_EQ(later.path, "/later");
    // The job is still with the worker. After its answer the model waits to be rendered, and that
    // holds back the next job as well.
    EXPECT_FALSE(dispatch());
    answer(later, model);
    EXPECT_FALSE(dispatch());
    // Clears the lookups from the queue, so that the next request is the one that the render
    // causes.
    while (requests.receiver.try_receive()) {
    }
    render();
    EXPECT_EQ(std::get<Store>(requests.receiver.try_receive().value()).fingerprint, 42u);
    // The picture only becomes a texture, and the status Ready, in a board update.
    update_thumbnail_board(board, 1.0f);
    EXPECT_EQ(status("/later"), Status::Ready);

    answer(dispatch().value(), fail_with(ThumbnailFailure::NoMesh));
    EXPECT_EQ(status("/earlier"), Status::NoMesh);
    // Only "/out of sight" is left, and a card that is no longer seen gets no job.
    EXPECT_FALSE(dispatch());
}

TEST_F(ThumbnailSchedule, UploadsSixAFrameAndKeepsTheSixtyFourLatest) {
    for (int i = 0; i < 70; ++i) {
        const auto path = std::to_string(i);
        answers.sender.send(Hit{path, request_card_thumbnail(board, path).generation, 42, picture(80)});
        // Gives each card a frame of its own, so "0" is the one seen longest ago.
        ++board.frame;
    }
    update_thumbnail_board(board, 1.0f);
    EXPECT_EQ(texture_count(), 6);

    // A card being rendered keeps its texture. Of 70 cards 6 must give theirs up, and with "0"
    // spared these are "1" to "6", so "7" is the oldest of the others to stay.
    board.states.at("0").status = Status::Rendering;
    while (!board.uploads.empty()) update_thumbnail_board(board, 1.0f);
    EXPECT_EQ(texture_count(), 64);
    EXPECT_TRUE(board.states.at("0").texture);
    EXPECT_EQ(status("6"), Status::NeedsLookup);
    EXPECT_EQ(status("7"), Status::Ready);
}

TEST_F(ThumbnailSchedule, NothingStaysRenderingForEver) {
    miss("/resized");
    answer(dispatch().value(), model);
    render();
    // The size changes after the render. The old picture stays on show while a new one is wanted.
    update_thumbnail_board(board, 2.0f);
    EXPECT_TRUE(board.states.at("/resized").texture);
    EXPECT_EQ(status("/resized"), Status::NeedsRender);

    // The old channel is returned and destroyed at once, so the worker's receiving end is gone and
    // the next job cannot be sent. The card must then go back to waiting.
    std::exchange(jobs, make_channel<ThumbnailJob>());
    dispatch();
    EXPECT_EQ(status("/resized"), Status::NeedsRender);

    const auto first = library_path_of(dir.write("first.usd", ""));
    refresh_loaded_model_thumbnail(scheduler, board, first, model);
    // Takes the place of the first model before that was drawn, so the first has to start again
    // with a lookup.
    refresh_loaded_model_thumbnail(scheduler, board, dir.write("second.usd", ""), model);
    EXPECT_EQ(status(first), Status::NeedsLookup);
}

TEST_F(ThumbnailSchedule, TheLoadedModelIsDrawnForItsEntryAFrameLaterAndOnlyOnce) {
    const auto path = library_path_of(dir.write("a.usd", ""));
    // Spelled with "./", yet the state is kept under the path that the library uses.
    refresh_loaded_model_thumbnail(scheduler, board, dir / "./a.usd", model);
    // The first attempt yields nothing, and the one inside render() succeeds.
    EXPECT_FALSE(take_thumbnail_render(scheduler, board));
    render();
    update_thumbnail_board(board, 1.0f);
    // The picture is already there, so the same model is not queued again.
    refresh_loaded_model_thumbnail(scheduler, board, path, model);
    EXPECT_EQ(status(path), Status::Ready);
    EXPECT_FALSE(scheduler.of_loaded_model);
}

TEST_F(ThumbnailSchedule, ModelsAreRenderedWithoutACacheToo) {
    // Without a cache no lookup can supply the fingerprint, so the job's must come from the file
    // itself.
    board.cache.reset();
    const auto path = dir.write("a.obj", "");
    request_card_thumbnail(board, path);
    EXPECT_EQ(dispatch().value().fingerprint, thumbnail_fingerprint(path));
}

TEST_F(ThumbnailSchedule, ForgettingOutdatesAnswersAndThePruneComesOnce) {
    // Taken before the rename event makes the board forget this path.
    const auto outdated = thumbnail_state(board, "/a").generation;
    ModelLibrary library;
    library.entries = {{"/b"}};
    library.thumbnail_events = {thumbnail_event::Rename{"/a", "/b"}};
    // Three passes over the same event may send one rename and one prune, which the empty queue
    // below confirms.
    for (const auto since_start : {4s, 5s, 6s})
        process_thumbnail_forget_events(board, library, board.started + since_start);
    EXPECT_EQ(std::get<RenameKey>(requests.receiver.try_receive().value()).new_key, thumbnail_cache_key("/b"));
    EXPECT_THAT(std::get<Prune>(requests.receiver.try_receive().value()).keep,
                testing::ElementsAre(thumbnail_cache_key("/b")));
    EXPECT_FALSE(requests.receiver.try_receive());

    request_card_thumbnail(board, "/a");
    // The path is known again, but under a new generation, so this late answer must not give it a
    // picture.
    answers.sender.send(Hit{"/a", outdated, 42, picture(80)});
    update_thumbnail_board(board, 1.0f);
    EXPECT_EQ(texture_count(), 0);
}

}  // namespace
}  // namespace kestrune
