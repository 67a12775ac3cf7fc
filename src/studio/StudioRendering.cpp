// The current shot on screen: reading it into `source`, developing it into the
// preview and the before picture, measuring it, the look tiles, and clip playback.
// Every job gets its inputs by value and the counter it was started under; results
// that come back under an older counter are dropped on the main thread.
#include <cmath>

#include "engine/develop/Develop.h"
#include "engine/sources/PreviewRaster.h"
#include "records/FileKinds.h"
#include "engine/sources/Sizing.h"
#include "engine/develop/FramingApply.h"
#include "platform/dispatch/Cancellation.h"
#include "platform/pixel/RenderContext.h"
#include "studio/FirstBalance.h"
#include "studio/Studio.h"

namespace kelmo {

namespace {
// Reads the selected shot on a worker, develops it for the screen, then measures the result,
// returning to the main thread between stages. loadCurrent raises both readID_ and revision_, so a
// new read outdates reads and renders alike; renderCurrent raises only revision_ and draws again
// from the source already held. Look tiles are checked against readID_ and a counter of their own.
// During playback renderCurrent develops nothing, and the player asks for the grade through a
// callback.
constexpr const char* kRenderFailed = "Couldn’t render this frame.";
constexpr double kAnalysisDelay = 0.045;
constexpr double kTileLongEdge = 210;
constexpr double kSampleLongEdge = 260;
constexpr int kInstantPreviewSize = 900;

// error must not be null, as rethrowing a null pointer is undefined. sourceArrived calls this only
// when no source was stored, and then the read's catch block has stored an error.
std::string describe(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "This file could not be opened.";
    }
}
}  // namespace

// Filled on the reader queue, then handed to the main thread. source is stored last, so a throw
// from the read or from firstBalance leaves it empty with error set.
struct Studio::ReadOutcome {
    std::optional<Source> source;
    std::optional<Grade> balance;
    std::exception_ptr error;
};

// An empty result stands for an empty or infinite extent and for any exception, so callers cannot
// tell the causes apart and check the closing token themselves.
std::optional<Picture> Studio::renderForDisplay(const pixel::Image& image, const CancellationToken& cancel) {
    auto extent = image.extent();
    if (extent.isEmpty() || extent.isInfinite()) return std::nullopt;
    try {
        return pixel::RenderContext::shared().render(image, extent, pixel::PixelFormat::RGBA8,
                                                     pixel::ColorSpace::sRGB(), cancel);
    } catch (...) {
        return std::nullopt;
    }
}

// With keep, the preview, tiles, source and cursor stay while the same shot is read again, as
// after a cursor move. Without it they are reset for a newly selected shot. The before picture and
// the analysis go in both cases.
void Studio::loadCurrent(bool keep) {
    // Passing true here would go through setCursor, which calls loadCurrent again. This comes
    // first because it may set the preview and the cursor, which the reset below then replaces.
    stopPlayback(false);
    view_.setPicking(false);
    setAnalysis(std::nullopt);
    reading_.cancel();
    instantWork_.cancel();
    setCameraPreview(std::nullopt);
    pendingRender_.cancel();
    tiles_.cancel();
    diagnostics_.cancel();
    const std::uint64_t token = ++readID_;
    // A render already under way can still post its picture; the raised counter makes
    // publishRender drop it.
    ++revision_;
    setBefore(std::nullopt);
    beforeCrop_.reset();

    auto current = currentFrame();
    if (!keep) {
        setPreview(std::nullopt);
        setStyles({});
        setSource(std::nullopt);
        view_.setCursor(current ? current->position.value_or(0) : 0);
        view_.setComparing(false);
        auto custom = customLookNames();
        std::string look = current ? current->grade.look : "Clean";
        view_.setShowCustom(std::find(custom.begin(), custom.end(), look) != custom.end());
    }
    if (!current) {
        setLoading(false);
        return;
    }
    setLoading(true);
    // Read after the reset above: for a new shot this is its stored position, with keep it is the
    // cursor that setCursor has just moved.
    const double position = view_.cursor();
    const Frame frame = *current;
    auto alive = this->alive();

    if (!keep && !strip_.thumbs().contains(frame.url) && isRawFile(frame.url.path())) {
        auto rawPreview = environment_.rawPreview;
        instantWork_ = postCancellable(*instant_, [this, alive, token, frame, rawPreview] {
            std::optional<Picture> picture;
            try {
                picture = rawPreview(frame.url, kInstantPreviewSize);
            } catch (...) {
            }
            main().post([this, alive, token, picture = std::move(picture)]() mutable {
                // The quick camera picture only fills the wait, so it is ignored once a developed
                // preview is up or the read has ended. If it could not be read, it is simply
                // empty.
                if (alive.expired() || readID_ != token || preview_) return;
                if (loading_) setCameraPreview(std::move(picture));
            });
        });
    }

    PreviewCache* cache = cache_.get();
    auto& queue = isClipFile(frame.url.path()) ? *movieReader_ : *reader_;
    reading_ = postCancellable(queue, [this, alive, token, frame, position, cache] {
        auto outcome = std::make_shared<ReadOutcome>();
        try {
            Source source = cache->source(frame, position);
            outcome->balance = firstBalance(frame, source.image);
            outcome->source = std::move(source);
        } catch (...) {
            outcome->error = std::current_exception();
        }
        main().post([this, alive, token, frame, outcome] {
            if (!alive.expired()) sourceArrived(token, frame, outcome);
        });
    });
}

void Studio::sourceArrived(std::uint64_t token, Frame frame, std::shared_ptr<ReadOutcome> outcome) {
    if (readID_ != token) return;
    setLoading(false);
    const Url url = frame.url;
    if (!outcome->source) {
        auto failures = failures_;
        failures[url] = describe(outcome->error);
        setFailures(std::move(failures));
        setCameraPreview(std::nullopt);
        strip_.dropPlaceholder(url);
        setSource(std::nullopt);
        strip_.dropThumb(url);
        strip_.dropRendered(url);
        strip_.dropSample(url);
        setPreview(std::nullopt);
        setBefore(std::nullopt);
        return;
    }
    // The balance goes in before renderCurrent, which takes the shot from the document rather than
    // from the frame captured at the start of the read. The first render thus includes the balance
    // and any edit made meanwhile.
    applyBalance(url, outcome->balance);
    setSource(outcome->source);
    if (failures_.contains(url)) {
        auto failures = failures_;
        failures.erase(url);
        setFailures(std::move(failures));
    } else {
        // isPreparing caches an answer that depends on needsBalance, which applying the balance
        // may have changed.
        cachedPreparing_.reset();
    }
    renderCurrent();
    refreshLookTiles();

    // The current shot's sample, for its filmstrip thumbnail.
    const bool lacking = !strip_.hasSample(url);
    const pixel::Image image = outcome->source->image;
    const double time = outcome->source->time;
    auto alive = this->alive();
    auxiliary_->post([this, alive, token, frame, image, time, lacking] {
        std::optional<pixel::Image> sample;
        if (lacking) sample = Engine::flattenPreviewImage(image, kSampleLongEdge);
        main().post([this, alive, token, frame, sample, time] {
            // Checked again because a strip job may have stored a sample, or another read may have
            // begun, while this one was being made.
            if (alive.expired() || readID_ != token || !sample || strip_.hasSample(frame.url)) return;
            storeSample(frame, *sample, time);
        });
    });
}

void Studio::renderCurrent() {
    pendingRender_.cancel();
    diagnostics_.cancel();
    auto current = currentFrame();
    if (!source_ || !current) return;
    const std::uint64_t token = ++revision_;
    if (view_.playing()) {
        requestSample(*current);
        return;
    }
    // The source was read without its temporal part, so it is read again with the picture kept on
    // screen; sourceArrived then calls renderCurrent once more.
    if (isClipFile(current->url.path()) && current->grade.temporalAmount.value_or(0) > 0 && !source_->temporal) {
        loadCurrent(true);
        return;
    }
    // The before picture depends only on the source and the crop, so a change of look or mix
    // reuses the one already made.
    const bool makeBefore = !before_ || beforeCrop_ != current->grade.crop;
    const Source source = *source_;
    const Frame frame = *current;
    const auto library = library_;  // shared, not copied
    auto alive = this->alive();
    pendingRender_ = postCancellable(*renderQueue_, [this, alive, token, source, frame, library, makeBefore,
                                                     closing = closing_] {
        auto developed = Engine::develop(source.image, frame.grade, *library, source.frames, std::nullopt, source.time);
        auto picture = renderForDisplay(developed, closing);
        std::optional<Picture> beforePicture;
        if (makeBefore) {
            pixel::Image plain = source.image;
            if (frame.grade.crop) plain = applyFraming(plain, *frame.grade.crop);
            beforePicture = renderForDisplay(plain, closing);
        }
        // On closing, an empty picture means cancelled rather than failed, and publishRender would
        // report it as a failed render.
        if (closing.isCancelled()) return;
        main().post([=, this]() mutable {
            if (!alive.expired()) publishRender(token, std::move(picture), makeBefore, std::move(beforePicture), frame);
        });
    });
}

void Studio::publishRender(std::uint64_t token, std::optional<Picture> picture, bool makeBefore,
                           std::optional<Picture> beforePicture, const Frame& frame) {
    if (revision_ != token) return;
    setPreview(picture);
    if (makeBefore) {
        setBefore(std::move(beforePicture));
        // Remembers the crop this before picture was made with, for the makeBefore test in
        // renderCurrent.
        beforeCrop_ = frame.grade.crop;
    }
    setCameraPreview(std::nullopt);
    if (!picture) {
        setIssue(kRenderFailed);
        return;
    }
    auto alive = this->alive();
    WorkItem item(std::make_shared<std::atomic<bool>>(false));
    diagnostics_ = item;
    // The delay lets a following edit cancel the measurement: if a picture is published at 0 ms
    // and renderCurrent runs again at 30 ms, the 45 ms timer finds item cancelled and the first
    // picture is not measured. The filmstrip request waits behind the same checks.
    main().postAfter(seconds(kAnalysisDelay), [this, alive, item, token, frame, shown = std::move(*picture)] {
        if (alive.expired() || item.isCancelled()) return;
        auxiliary_->post([this, alive, item, token, frame, shown] {
            if (item.isCancelled()) return;
            ExposureAnalysis result = ExposureAnalysis::measurePreview(shown);
            main().post([this, alive, token, frame, result = std::move(result)]() mutable {
                if (alive.expired() || revision_ != token) return;
                setAnalysis(std::move(result));
                requestSample(frame);
            });
        });
    });
}

void Studio::refreshLookTiles() {
    if (!source_) return;
    tiles_.cancel();
    // Tiles can be asked for twice under one readID_, for instance with other looks shown, so a
    // second counter tells the newer set from the older.
    const std::uint64_t version = ++lookVersion_;
    std::vector<std::string> names;
    if (view_.showCustom()) names = customLookNames();
    if (names.empty()) names.assign(Engine::kBuiltInLookNames.begin(), Engine::kBuiltInLookNames.end());
    const auto library = library_;  // shared, not copied
    const std::uint64_t token = readID_;
    auto current = currentFrame();
    const Grade base = current ? current->grade : Grade{};
    const Source source = *source_;
    auto alive = this->alive();
    tiles_ = postCancellable(*auxiliary_, [this, alive, names, library, token, version, base, source,
                                           closing = closing_] {
        // Scaled down once before the loop, so each look is developed at tile size and not at the
        // size of the source.
        pixel::Image fitted = Engine::fitLongEdge(source.image, kTileLongEdge);
        std::unordered_map<std::string, Picture> tiles;
        for (const auto& name : names) {
            if (closing.isCancelled()) return;
            Grade grade = base;
            // Only the look and its mix change. The shot's other adjustments stay, so a tile shows
            // the look at full strength over the present edits.
            grade.look = name;
            grade.mix = 1;
            auto developed = Engine::develop(fitted, grade, *library, {}, std::nullopt, source.time);
            if (auto picture = renderForDisplay(developed, closing)) tiles.emplace(name, std::move(*picture));
        }
        if (closing.isCancelled()) return;
        main().post([this, alive, token, version, tiles = std::move(tiles)]() mutable {
            if (alive.expired() || readID_ != token || lookVersion_ != version) return;
            setStyles(std::move(tiles));
        });
    });
}

void Studio::togglePlayback() {
    if (view_.playing()) {
        stopPlayback(true);
        return;
    }
    auto current = currentFrame();
    if (!current || !isClipFile(current->url.path()) || !source_ || loading_ || busy_) return;
    if (!environment_.player) return;
    // Set before start, because stopPlayback returns at once unless playing is true, and a failure
    // reported during start has to get through it.
    view_.setPlaying(true);
    view_.setPicking(false);
    auto alive = this->alive();
    environment_.player->start(
        *current, *source_,
        [this, alive] {
            if (alive.expired()) return Playback::FrameGrade{};
            return playbackGrade();
        },
        [this, alive](std::optional<std::string> failure) {
            if (alive.expired()) return;
            stopPlayback(true);
            if (failure) setIssue(std::move(failure));
        },
        view_.cursor());
}

// Reads the grade at the moment of the call, so an edit made during playback reaches the player
// the next time it asks.
Playback::FrameGrade Studio::playbackGrade() const {
    auto current = currentFrame();
    return {current ? current->grade : Grade{}, library_, view_.comparing()};
}

// With keepPosition the stopped position is stored in the shot and read anew through setCursor;
// otherwise only the view's cursor moves. Position and picture are fetched before the player is
// stopped.
void Studio::stopPlayback(bool keepPosition) {
    if (!view_.playing()) return;
    double position = environment_.player ? environment_.player->displayPosition() : view_.cursor();
    // Until the frame at the stopped position is developed anew, the frame last played
    // (the one at that position) stands for it, not the still from before playback.
    if (environment_.player && environment_.player->display().image)
        setPreview(*environment_.player->display().image);
    // Must come before setCursor, which does nothing while playing is true.
    view_.setPlaying(false);
    if (environment_.player) environment_.player->stop();
    if (keepPosition) setCursor(position);
    else view_.setCursor(position);
}

void Studio::setCursor(double position) {
    auto current = currentFrame();
    if (!current || !isClipFile(current->url.path()) || view_.playing()) return;
    double next;
    if (current->trim && source_) {
        double rate = source_->frameRate;
        // A rate of 25 gives 0.04 s; a zero, negative or non-finite rate falls back to 1/30 s, so
        // the division stays valid.
        double frameDuration = rate > 0 && std::isfinite(rate) ? 1 / rate : 1.0 / 30;
        next = clampPosterPosition(position, source_->duration, frameDuration, current->trim);
    } else {
        // Positions are fractions of the clip, so 1.7 becomes 1. NaN is caught first, because
        // clamp would pass it through.
        next = std::isnan(position) ? 0 : std::clamp(position, 0.0, 1.0);
    }
    view_.setCursor(next);
    editShot(selectedIndex(), [&](Frame& frame) { frame.position = next; });
    // The strip's sample was taken at the old position and no longer shows this frame.
    strip_.dropSample(current->url);
    scheduleSaves();
    loadCurrent(true);
}

}  // namespace kelmo
