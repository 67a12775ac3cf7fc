/*
 * Keeps one rendered detail tile in step with what the viewer shows. `update` turns the inputs
 * into a job, and `run` then either waits and renders or drops the tile and releases the reader's
 * source. `render` works on the queue and posts its tile or failure back to the main thread, where
 * it is stored only if its token still holds. Tile and failure sit in the shared state that
 * `shownTile` and `badge` read.
 */
#include "viewer/ViewerDetailTask.h"

#include "platform/core/Problem.h"

namespace kelmo {

ViewerDetailTask::ViewerDetailTask(MainExecutor& main, Host host, std::shared_ptr<ViewerReader> reader,
                                   std::shared_ptr<Executor> queue)
    : main_(main),
      state_(std::make_shared<State>(State{std::nullopt, std::nullopt, std::move(host)})),
      reader_(reader ? std::move(reader) : std::make_shared<ViewerReader>()),
      queue_(queue ? std::move(queue) : QueueExecutor::urgentSerial("Kelmo.viewer.detail")),
      task_(main) {}

ViewerDetailTask::~ViewerDetailTask() {
    // Cancel before close, so that a render under way can stop at its next check while the scope
    // waits for it.
    task_.cancel();
    renders_.close();
}

std::optional<ViewerRequest> ViewerDetailTask::makeRequest(const ViewerZoom& zoom, const ViewerLayout& layout,
                                                           bool playing, const ViewerSnapshot* snapshot,
                                                           bool comparing) {
    // A zoom without a scale means fit, which needs no detail.
    if (!zoom.scale || playing || !snapshot) return std::nullopt;
    return ViewerRequest{ViewerDetailID::make(*snapshot, comparing), layout.pixelSize, layout.visibleRegion()};
}

// The pointer leads into the shared state and is good only until the tile is next replaced or
// dropped.
const ViewerTile* ViewerDetailTask::shownTile(const std::optional<ViewerRequest>& request) const {
    const auto& tile = state_->tile;
    if (!request || !tile) return nullptr;
    if (!(tile->request.id == request->id) || !(tile->request.pixelSize == request->pixelSize)) return nullptr;
    return &*tile;
}

ViewerDetailTask::Badge ViewerDetailTask::badge(const std::optional<ViewerRequest>& request, bool fit,
                                                bool playing) const {
    if (fit || playing) return Badge::none;
    // Failure is tested before loading: a failed render leaves no matching tile, so the badge
    // would otherwise go on saying loading.
    if (state_->failure) return Badge::retry;
    if (request && !shownTile(request)) return Badge::loading;
    return Badge::none;
}

void ViewerDetailTask::update(ViewerDetailInputs inputs) {
    last_ = inputs;
    // The shot is left out while playing, so playback moving from shot to shot does not by itself
    // make a new job.
    ViewerDetailJob job{inputs.request, attempt_, inputs.playing ? std::nullopt : inputs.shot};
    task_.update(job, [this, inputs = std::move(inputs)](const CancellationToken& token) { run(inputs, token); });
}

void ViewerDetailTask::retry() {
    // The raised count makes the job differ from the last one even though the inputs are the same;
    // without it there would be nothing new to run.
    ++attempt_;
    update(last_);
}

void ViewerDetailTask::run(const ViewerDetailInputs& inputs, const CancellationToken& token) {
    if (state_->failure) {
        state_->failure.reset();
        state_->changed();
    }
    if (inputs.request && inputs.snapshot) {
        // The whole request is compared here, region included, unlike in `shownTile`. Panning back
        // to the region already rendered needs no new render.
        if (state_->tile && state_->tile->request == *inputs.request) return;
        // Each new job cancels this wait: with steps at 0, 10 and 20 ms, only the last one
        // renders, at about 52 ms.
        task_.sleep(kDetailDelay, token,
                    [this, request = *inputs.request, snapshot = inputs.snapshot, token] {
                        render(request, snapshot, token);
                    });
        return;
    }
    const bool hadTile = state_->tile.has_value();
    if (!inputs.playing && inputs.fit) {
        std::optional<Url> shown;
        // Read before the reset below, which would lose the address.
        if (state_->tile) shown = state_->tile->request.id.url;
        state_->tile.reset();
        // The source is kept for a while only if the dropped tile came from the current shot; with
        // a shot but no tile it is released at once. Two empty values also count as equal.
        if (shown == inputs.shot)
            task_.sleep(kDetailKeep, token, [this, token] { emptyReader(token); });
        else
            emptyReader(token);
    } else {
        state_->tile.reset();
        emptyReader(token);
    }
    if (hadTile) state_->changed();
}

void ViewerDetailTask::emptyReader(const CancellationToken& token) {
    // Zooming in again during the wait cancels the token, and the decoded source is then kept for
    // the new render.
    if (token.isCancelled()) return;
    // Posted to the render queue so that the release takes its turn with the renders. The closure
    // owns a share of the reader and does not need the task.
    queue_->post([reader = reader_] { reader->empty(); });
}

void ViewerDetailTask::render(const ViewerRequest& request, std::shared_ptr<const ViewerSnapshot> snapshot,
                              const CancellationToken& token) {
    std::weak_ptr<State> weak = state_;
    MainExecutor* main = &main_;
    renders_.post(*queue_, [reader = reader_, weak, main, request, snapshot = std::move(snapshot), token] {
        if (token.isCancelled()) return;
        std::optional<ViewerTile> tile;
        std::optional<std::string> failure;
        try {
            tile = reader->detail(request, *snapshot, token);
        } catch (const Cancelled&) {
            // Caught ahead of the general handler, so that a replaced render leaves no failure
            // message.
            return;
        } catch (const std::exception& e) {
            failure = e.what();
        }
        main->post([weak, token, tile = std::move(tile), failure = std::move(failure), id = request.id]() mutable {
            auto state = weak.lock();
            if (!state || token.isCancelled()) return;
            if (failure) {
                // The earlier tile stays in place; only the message is added.
                state->failure = std::move(failure);
                state->changed();
                return;
            }
            auto current = state->host.currentIdentity ? state->host.currentIdentity() : std::nullopt;
            // The grade or comparison may have changed before a new job cancelled this one, so the
            // identity is asked for again. Without a callback no tile is published.
            if (!current || !(*current == id)) return;
            state->tile = std::move(tile);
            state->changed();
        });
    });
}

}  // namespace kelmo
