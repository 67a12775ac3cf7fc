/*
 * Draws one canvas frame in which layers lie over the main picture. render() grades V1 through the
 * caller's window, hands it to readLayers(), and composes the returned pictures into a bitmap.
 * readLayers() sorts the active layers into those that reuse V1, those that share another layer's
 * picture and those that need a read; the last go to runReads(), which spreads them over the
 * thread pool and waits. Streams carry over in streams_ between calls, so small steps forward
 * reuse open decoders, while a jump or a changed record opens new ones.
 */
#include "timeline/player/TimelineLiveComposite.h"

#include "engine/develop/Develop.h"
#include "platform/core/Problem.h"
#include "platform/dispatch/ThreadPool.h"
#include "timeline/player/LayerSamples.h"
#include "timeline/player/TimelineComposition.h"

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <set>

namespace kelmo {

namespace {

// One layer's picture to fetch. While its job runs, only that job touches `stream` and `image`;
// the calling thread looks at them again once the batch has ended.
struct Read {
    Uuid id;
    Frame file;
    double time = 0;
    int edge = 0;
    std::unique_ptr<TimelineLayerStream> stream;  // to reuse, or none to open
    std::optional<pixel::Image> image;            // the result
};

// Runs the reads on the shared pool, at most `limit` at once, each under a child of
// `cancel`; the first failure cancels the rest. Every read is done when it returns;
// the first error is rethrown after the streams are back in `reads`.
int runReads(std::vector<Read>& reads, std::size_t limit, const Engine::CubeLibrary& library,
             const CancellationToken& cancel, int& opened) {
    const CancellationToken tick = cancel.child();
    std::mutex mutex;
    std::condition_variable done;
    std::size_t running = 0, next = 0, widest = 0;
    std::exception_ptr error;
    std::unique_lock lock(mutex);
    while (next < reads.size() || running > 0) {
        while (next < reads.size() && running < limit && !error) {
            Read& read = reads[next++];
            ++running;
            widest = std::max(widest, running);
            if (!read.stream) ++opened;
            // The job refers to this function's locals and to one element of `reads`. That holds
            // because the loop does not end while a job is running and the vector is not resized
            // meanwhile.
            ThreadPool::shared().submit(
                [&, &read = read] {
                    std::exception_ptr failure;
                    try {
                        throwIfCancelled(tick);
                        if (!read.stream) read.stream = TimelineLayerStream::open(read.file, read.edge, read.time, tick);
                        read.image = read.stream->read(read.time, library, tick);
                    } catch (...) {
                        failure = std::current_exception();
                    }
                    std::lock_guard guard(mutex);
                    // Only the first failure is kept; the cancellations it sets off in the other
                    // reads must not hide the cause.
                    if (failure && !error) {
                        error = failure;
                        tick.cancel();
                    }
                    --running;
                    // Notified with the mutex held, so the waiting thread cannot return and
                    // destroy `done` during the call.
                    done.notify_all();
                },
                true);
        }
        if (error && next < reads.size()) next = reads.size();  // the rest never start
        if (running > 0) done.wait(lock);
    }
    if (error) std::rethrow_exception(error);
    return int(widest);
}

}  // namespace

TimelineLiveComposite::TimelineLiveComposite() : strand_(QueueExecutor::urgentSerial("Kelmo.timeline.layers")) {}

TimelineLiveComposite::~TimelineLiveComposite() = default;

const TimelineLayerStream* TimelineLiveComposite::stream(const Uuid& id) const {
    const auto found = streams_.find(id);
    return found == streams_.end() ? nullptr : found->second.get();
}

std::unordered_map<Uuid, pixel::Image> TimelineLiveComposite::readLayers(const TimelineProgram::Shot& shot,
                                                                         const std::optional<pixel::Image>& v1,
                                                                         const Engine::CubeLibrary& library,
                                                                         const TimelinePlan& plan, double time,
                                                                         const CancellationToken& cancel) {
    std::vector<const VideoLayer*> active;
    std::set<Uuid> ids;
    for (const VideoLayer& layer : plan.canvas.layers)
        if (isLayerActive(layer, time)) {
            active.push_back(&layer);
            ids.insert(layer.id);
        }
    // A layer that is no longer active gives up its decoder; when it shows again, a new stream is
    // opened.
    std::erase_if(streams_, [&](const auto& entry) { return !ids.count(entry.first); });

    const auto samples = planLayerSamples(plan, kLayeredEdge, time);
    // For a shot from 10 to 14 with sourceStart 3, time 12 gives 5 and time 15 is held at 7.
    // render() computes its source time the same way, and the comparison with a layer's time below
    // relies on that.
    const double v1Time = shot.sourceStart + std::clamp(time - shot.start, 0.0, shot.end - shot.start);
    std::unordered_map<Uuid, pixel::Image> images;
    std::unordered_map<LayerSample, Uuid> firstReaders;
    std::vector<std::pair<Uuid, Uuid>> aliases;
    std::vector<Read> reads;
    for (const VideoLayer* layer : active) {
        throwIfCancelled(cancel);
        const std::optional<Frame> record = layerRecord(plan, *layer);
        if (!record) throw Problem("Reconnect " + layer->source.lastPathComponent() + " to preview this layer.");
        const double w = layerSourceTime(*layer, time);
        const LayerSample sample = layerSample(*record, *layer, time);
        const bool temporal = isTemporal(record->grade);
        // A temporal grade also draws on neighbouring frames, which the trim bounds, so such a
        // layer must match V1's trim as well.
        if (record->url == shot.file.url && record->grade == shot.file.grade && std::abs(w - v1Time) < 1e-5 &&
            (!temporal || record->trim == shot.file.trim)) {
            // The layer shows V1's own frame.
            if (v1) images[layer->id] = *v1;
            else images.erase(layer->id);
            streams_.erase(layer->id);
            continue;
        }
        // An equal sample is already being read for an earlier layer, so this one needs no decoder
        // and gets its picture after the reads.
        if (const auto reader = firstReaders.find(sample); reader != firstReaders.end()) {
            aliases.emplace_back(layer->id, reader->second);
            streams_.erase(layer->id);
            continue;
        }
        const auto planned = samples.find(sample);
        const int edge = planned == samples.end() ? kLayeredEdge : planned->second;
        std::unique_ptr<TimelineLayerStream> kept;
        if (auto found = streams_.find(layer->id); found != streams_.end()) {
            const TimelineLayerStream& s = *found->second;
            // Streams only go forward, so a time before lastTime() needs a new one. A stream with
            // a larger edge than planned will do, a smaller one will not.
            if (s.file() == *record && s.edge() >= edge && s.lastTime() <= w && w < s.lastTime() + kReuseSpan)
                kept = std::move(found->second);
            streams_.erase(found);
        }
        reads.push_back({layer->id, *record, w, edge, std::move(kept), std::nullopt});
        firstReaders.emplace(sample, layer->id);
    }

    // A single stream to open puts the whole batch under the kOpeningReads limit; with reused
    // streams alone, all reads may run at once.
    const bool opening = std::any_of(reads.begin(), reads.end(), [](const Read& r) { return !r.stream; });
    const std::size_t limit = opening ? kOpeningReads : std::max<std::size_t>(1, reads.size());
    std::exception_ptr error;
    try {
        widest_ = std::max(widest_, runReads(reads, limit, library, cancel, opens_));
    } catch (...) {
        // Held back so that the streams return to streams_ first; otherwise one failed layer would
        // cost the others their open decoders.
        error = std::current_exception();
    }
    for (Read& read : reads) {
        if (read.stream) streams_[read.id] = std::move(read.stream);
        if (read.image) {
            images[read.id] = *read.image;
            ++reads_;
        }
    }
    if (error) std::rethrow_exception(error);
    // Shared pictures can be filled in only now, when the readers' images exist.
    for (const auto& [alias, reader] : aliases) {
        if (const auto found = images.find(reader); found != images.end()) images[alias] = found->second;
        else images.erase(alias);
    }
    return images;
}

pixel::Bitmap TimelineLiveComposite::render(const TimelineProgram::Shot& shot, std::size_t index,
                                            const pixel::Image& pixels, LiveWindow& history,
                                            const Engine::CubeLibrary& library, const TimelinePlan& plan, double time,
                                            const CancellationToken& cancel) {
    throwIfCancelled(cancel);
    const double source = shot.sourceStart + std::clamp(time - shot.start, 0.0, shot.end - shot.start);
    // Shrunk before it enters the window, so the window and the grade work on the reduced picture.
    const pixel::Image frame = shrinkToEdge(pixels, kLayeredEdge);
    const LiveWindow::Pushed pushed = history.push(frame, isTemporal(shot.file.grade), source, shot.interval);
    const pixel::Image v1 = Engine::develop(pushed.frame, shot.file.grade, library, pushed.neighbours,
                                            pixels.colorSpace(), source, Engine::Folding::automatic);
    const auto layers = readLayers(shot, v1, library, plan, time, cancel);
    throwIfCancelled(cancel);
    const pixel::Rect e = v1.extent();
    const MediaSize size = canvasSize(plan, kLayeredEdge, {e.width, e.height});
    std::optional<pixel::Bitmap> picture;
    // An empty canvas skips the render and ends in the same Problem as a failed one.
    if (size.width > 0 && size.height > 0)
        picture = renderDisplay(composeCanvas(plan, index, v1, source, layers, time, size));
    if (!picture) throw Problem("Cannot render " + shot.file.url.lastPathComponent() + ".");
    return std::move(*picture);
}

}  // namespace kelmo
