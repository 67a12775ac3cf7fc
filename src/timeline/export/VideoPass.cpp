/*
 * Produces the movie's picture track by walking the cuts in order and pulling decoded pictures
 * through a small look-ahead window. For each output time the picture in force is graded, composed
 * if there is a plan, and handed to the renderer, which may give back a finished frame later than
 * it was asked for. Finished frames go to the encoder and its packets to the writer's input.
 * Output times only move forward, and at the end the renderer is drained before the encoder. The
 * decoder outlives a single cut when the next one continues in the same asset.
 */
#include "timeline/export/VideoPass.h"

#include "engine/develop/Develop.h"
#include "platform/core/Problem.h"
#include "timeline/export/TimelineExporter.h"
#include "timeline/export/LayerStreams.h"
#include "timeline/export/OutputRenderer.h"
#include "timeline/export/VideoStream.h"
#include "timeline/player/TimelineComposition.h"

#include <algorithm>
#include <memory>

namespace kelmo::timeline_export {

namespace {

constexpr double kProgressLimit = 0.98;
constexpr double kProgressStep = 0.005;

std::int64_t ticks(const MediaTime& time) { return time.convertScale(MediaTime::kDefaultTimescale).value(); }

// The length of the output frame that starts `remaining` before the cut's end.
MediaTime frameLength(const MediaTime& remaining, const MediaTime& frameDuration) {
    // With 20,000-tick frames, 20,005 remaining ticks become one frame of 20,005, not a full frame
    // and a 5-tick sliver; 8,000 remaining give a frame of 8,000.
    return remaining <= frameDuration + kWindowTolerance ? remaining : frameDuration;
}

// Needs at least one shot, since the constructor reads the first and the last. The first shot's
// frame duration sets the output rate for every cut. The VideoPass is held by reference and must
// outlive this object.
class Pass {
public:
    explicit Pass(const VideoPass& pass)
        : p_(pass),
          renderer_([&w = pass.writer] { return w.makePicture(); }, pass.width, pass.height),
          frameDuration_(pass.shots.front().frameDuration),
          total_(pass.shots.back().end().seconds()) {
        if (pass.plan) layers_ = std::make_unique<LayerStreams>(*pass.plan, pass.cancel);
    }

    void run() {
        const auto& shots = p_.shots;
        std::unique_ptr<VideoStream> stream;
        std::size_t runLast = 0;
        for (std::size_t i = 0; i < shots.size(); ++i) {
            throwIfCancelled(p_.cancel);
            if (!stream) {
                // Looks ahead to the last cut the same decoder can serve. Cuts 0–2 s and 2–5 s of
                // one asset followed by another file open one stream reading 0–5 s.
                runLast = i;
                while (runLast + 1 < shots.size() && continuesRun(shots[runLast], shots[runLast + 1])) ++runLast;
                stream = std::make_unique<VideoStream>(shots[i], shots[runLast].range.end(), p_.cancel);
            }
            renderFrames(i, *stream);
            if (i + 1 == shots.size()) break;
            if (i == runLast) {
                // The parked picture can serve the next cut only if it begins exactly where that
                // cut does. Otherwise the cut starts inside a picture already consumed, and going
                // on would open it with a later one, so a new decoder starts at the cut's own
                // beginning.
                stream.reset();
            } else if (!(stream->pendingCut && stream->pendingCut->pts == shots[i + 1].range.start)) {
                stream.reset();
                stream = std::make_unique<VideoStream>(shots[i + 1], shots[runLast].range.end(), p_.cancel);
            }
        }
        stream.reset();
        if (layers_) layers_->checkLayersSampled(total_);
        // The renderer can still hold the last frame. It must be encoded before finishVideo closes
        // the encoder and returns the remaining packets.
        if (std::optional<RenderedFrame> last = renderer_.finishPending()) {
            throwIfCancelled(p_.cancel);
            encode(std::move(*last));
        }
        append(p_.writer.finishVideo());
    }

private:
    void append(std::vector<MediaPacket> packets) {
        for (MediaPacket& packet : packets)
            Engine::offerUntilTaken([&] { return p_.writer.tryAppend(p_.input, packet); }, p_.activity, p_.cancel);
    }

    void encode(RenderedFrame frame) {
        append(p_.writer.encodeVideo(std::move(frame.picture), frame.pts, frame.duration));
    }

    // Each picture is held until the next one is due. With 25,000-tick source frames and
    // 20,000-tick output, times 0 and 20,000 show the first picture and 40,000 the second; a
    // faster source has pictures skipped instead.
    void renderFrames(std::size_t index, VideoStream& stream) {
        const TimelineShot& shot = p_.shots[index];
        const MediaTime cutEnd = shot.end(), sourceEnd = shot.range.end();
        const bool temporal = wantsTemporal(shot.frame);
        std::optional<Picture> previous, center, ahead;
        MediaTime t = shot.start;
        const auto onTimeline = [&](const Picture& picture) { return shot.start + (picture.pts - shot.range.start); };
        for (;;) {
            if (stream.pendingCut) {
                ahead = std::move(stream.pendingCut);
                stream.pendingCut.reset();
            } else {
                ahead = stream.read();
            }
            // A picture at or past the cut's end is parked for the next cut and treated here as
            // the end of input. Reading goes on until this happens or the stream ends, even when t
            // has already reached cutEnd.
            if (ahead && ahead->pts >= sourceEnd) {
                stream.pendingCut = std::move(ahead);
                ahead.reset();
            }
            if (center)
                while (t < cutEnd && !(ahead && onTimeline(*ahead) <= t + kWindowTolerance))
                    t = t + frame(index, shot, t, previous, *center, ahead);
            // With no picture ahead, the loop above has stretched the centre to cutEnd. Time is
            // left over only if the cut yielded no picture at all.
            if (!ahead) {
                if (t >= cutEnd) return;
                throw Problem("Couldn\u2019t read the selected frames from " + shot.name() + ".");
            }
            if (temporal) previous = std::move(center);
            center = std::move(ahead);
            ahead.reset();
        }
    }

    // One output frame at `t`; returns its duration.
    MediaTime frame(std::size_t index, const TimelineShot& shot, const MediaTime& t, const std::optional<Picture>& previous,
                    const Picture& center, const std::optional<Picture>& ahead) {
        throwIfCancelled(p_.cancel);
        const MediaTime duration = frameLength(shot.end() - t, frameDuration_);
        std::unordered_map<Uuid, pixel::Image> layers;
        if (layers_) layers = layers_->advance(p_.library, t.seconds());

        const pixel::Image upright = uprightImage(center, shot, buffers_);
        const std::vector<pixel::Image> neighbours = neighbourImages(previous, center, ahead, shot, buffers_);
        pixel::Image picture = Engine::develop(upright, shot.frame.grade, p_.library, neighbours, upright.colorSpace(),
                                               center.pts.seconds(), Engine::Folding::never);
        if (p_.plan) {
            // Timeline time mapped back to the source: a cut using the source from 4 s and placed
            // at 10 s gives 4.5 at t = 10.5.
            const double sourceTime = (shot.range.start + (t - shot.start)).seconds();
            // The player's composition, so that a frame of the movie is the player's still.
            picture = composeCanvas(*p_.plan, index, picture, sourceTime, layers, t.seconds(),
                                    MediaSize{double(p_.width), double(p_.height)});
            if (picture.extent() != pixel::Rect{0, 0, double(p_.width), double(p_.height)})
                throw Problem(TimelineExporter::kCanvasChangedMessage);
        }
        // The length is the difference of two converted end points, so each frame ends on the tick
        // where the next begins and rounding cannot open gaps.
        if (std::optional<RenderedFrame> done = renderer_.render(picture, ticks(t), ticks(t + duration) - ticks(t)))
            encode(std::move(*done));
        reportProgress((t + duration).seconds(), total_, lastReported_, p_.progress);
        return duration;
    }

    const VideoPass& p_;
    OutputRenderer renderer_;
    MediaTime frameDuration_;
    double total_;
    std::unique_ptr<LayerStreams> layers_;
    PictureBuffers buffers_;  // V1's pictures
    double lastReported_ = 0;
};

}  // namespace

// Comparing pointers is enough because openShot shares one asset per path through its table.
bool continuesRun(const TimelineShot& shot, const TimelineShot& next) {
    return shot.asset.get() == next.asset.get() && shot.range.end() == next.range.start;
}

// A length of 50,000 at 20,000 gives starts 0, 20,000 and 40,000, the last lasting 10,000. A zero
// length gives an empty list; frameDuration must be positive or t would not advance.
std::vector<std::pair<MediaTime, MediaTime>> outputFrames(const MediaTime& length, const MediaTime& frameDuration) {
    std::vector<std::pair<MediaTime, MediaTime>> frames;
    MediaTime t = MediaTime::zero();
    while (t < length) {
        const MediaTime d = frameLength(length - t, frameDuration);
        frames.emplace_back(t, d);
        t = t + d;
    }
    return frames;
}

void reportProgress(double upTo, double total, double& last, const std::function<void(double)>& report) {
    double fraction = upTo / total;
    // The negated test also catches the NaN of 0 / 0. From a last value of 0.500, 0.503 stays
    // silent and 0.506 is reported.
    if (!(fraction >= 0)) fraction = 0;
    fraction = std::min(fraction, kProgressLimit);
    if (fraction - last >= kProgressStep) {
        last = fraction;
        if (report) report(fraction);
    }
}

// The Pass is a temporary, so its decoders are gone before the input is finished on either path.
void encodeVideo(const VideoPass& pass) {
    try {
        Pass(pass).run();
    } catch (...) {
        pass.writer.finishInput(pass.input);
        throw;
    }
    pass.writer.finishInput(pass.input);
}

}  // namespace kelmo::timeline_export
