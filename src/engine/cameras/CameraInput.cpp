#include "engine/cameras/CameraInput.h"

#include "engine/cameras/CameraCurves.h"
#include "engine/cameras/CameraGamut.h"
#include "engine/cameras/CameraMetadata.h"
#include "engine/cameras/CameraTransform.h"
#include "engine/cameras/ClipFactsFromAsset.h"
#include "records/FileKinds.h"
#include "records/Grade.h"
#include "engine/sources/Sizing.h"
#include "platform/pixel/RenderContext.h"

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <exception>
#include <map>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

namespace kelmo::CameraInput {

// ---- Preparation ------------------------------------------------------------------

std::optional<CameraProfile> detectProfile(const Url& clip, const CancellationToken& cancel) {
    // A clip the media layer cannot open has nothing to detect from.
    const std::optional<ClipFacts> facts = clipFacts(clip, cancel);
    if (!facts) return std::nullopt;
    return CameraMetadata::detect(clip, *facts, cancel);
}

bool isCandidate(const Frame& frame) {
    if (!isClipFile(frame.url.path())) return false;
    // Cropping, masks and noise reduction do not count as grading.
    Grade graded = frame.grade;
    graded.crop.reset();
    graded.masks.reset();
    graded.reduction.reset();
    graded.retainedDetail.reset();
    graded.temporalAmount.reset();
    return graded == Grade{};
}

namespace {

// What one detection gave: the candidate's frame index and its profile, or the
// error that stopped it (the cancellation, or whatever a detector threw).
struct Outcome {
    std::size_t index = 0;
    std::optional<CameraProfile> profile;
    std::exception_ptr error;
};

// The detections of one preparation, each on a thread of its own: detection blocks
// on disk reads, and a clip on a stalled drive must not hold a worker of the shared
// pool that pixel work needs. Outcomes are handed to the preparing thread in the
// order they finish. Leaving the group cancels the detections still running and
// waits for them.
class DetectionGroup {
public:
    DetectionGroup(const Detector& detect, CancellationToken cancel)
        : detect_(detect), cancel_(std::move(cancel)), inbox_(std::make_shared<Inbox>()) {}

    ~DetectionGroup() {
        cancel_.cancel();
        for (auto& [index, thread] : threads_) thread.join();
    }

    DetectionGroup(const DetectionGroup&) = delete;
    DetectionGroup& operator=(const DetectionGroup&) = delete;

    void start(std::size_t index, const Frame& frame) {
        auto run = [inbox = inbox_, detect = detect_, cancel = cancel_, index, url = frame.url,
                    known = frame.detectedCamera] {
            Outcome outcome;
            outcome.index = index;
            try {
                throwIfCancelled(cancel);
                // A profile recorded earlier is kept without reading the file.
                outcome.profile = known ? known : detect(url, cancel);
            } catch (...) {
                outcome.error = std::current_exception();
            }
            {
                std::lock_guard lock(inbox->mutex);
                inbox->outcomes.push_back(std::move(outcome));
            }
            inbox->arrived.notify_all();
        };
        try {
            threads_.emplace(index, std::thread(run));
        } catch (const std::system_error&) {
            // No thread to be had: the preparing thread detects this clip itself.
            run();
        }
    }

    // The next outcome to finish, waiting for it.
    Outcome next() {
        std::unique_lock lock(inbox_->mutex);
        inbox_->arrived.wait(lock, [&] { return !inbox_->outcomes.empty(); });
        Outcome outcome = std::move(inbox_->outcomes.front());
        inbox_->outcomes.pop_front();
        lock.unlock();
        if (auto thread = threads_.find(outcome.index); thread != threads_.end()) {
            thread->second.join();  // it has handed in its outcome and is ending
            threads_.erase(thread);
        }
        return outcome;
    }

private:
    struct Inbox {
        std::mutex mutex;
        std::condition_variable arrived;
        std::deque<Outcome> outcomes;
    };

    Detector detect_;
    CancellationToken cancel_;  // the detections' own, cancelled with the caller's
    std::shared_ptr<Inbox> inbox_;
    std::map<std::size_t, std::thread> threads_;  // by frame index
};

}  // namespace

Prepared prepare(const std::vector<Frame>& frames, bool convert, const CancellationToken& cancel,
                 const Detector& detect) {
    Prepared prepared{frames, {}};
    if (!convert) return prepared;
    std::vector<std::size_t> candidates;
    for (std::size_t i = 0; i < frames.size(); ++i)
        if (isCandidate(frames[i])) candidates.push_back(i);
    if (candidates.empty()) return prepared;

    DetectionGroup group(detect, cancel.child());
    std::size_t started = 0;
    const auto startNext = [&] {
        const std::size_t index = candidates[started++];
        group.start(index, frames[index]);
    };
    while (started < std::min(kMaxConcurrentDetections, candidates.size())) startNext();

    for (std::size_t received = 0; received < candidates.size(); ++received) {
        Outcome outcome = group.next();
        // Leaving by a throw cancels the detections still running and awaits them;
        // the result being built is dropped, so no frame of the batch changes.
        if (outcome.error) std::rethrow_exception(outcome.error);
        throwIfCancelled(cancel);
        if (outcome.profile) {
            Frame& frame = prepared.frames[outcome.index];
            frame.detectedCamera = *outcome.profile;
            frame.grade.camera = conversionTitle(*outcome.profile);
            prepared.converted.insert(frame.url);
        }
        if (started < candidates.size()) startNext();
    }
    return prepared;
}

// ---- Log exposure suggestion --------------------------------------------------------

pixel::ColorSpace measurementSpace(const pixel::Image& frame, CameraProfile profile) {
    const bool apple = profile == CameraProfile::appleLog || profile == CameraProfile::appleLog2;
    const pixel::ColorSpace& fallback = apple ? pixel::ColorSpace::sRGB() : pixel::ColorSpace::rec709();
    // Working-space values carry no code values of their own.
    const std::optional<pixel::ColorSpace>& own = frame.colorSpace();
    if (!own || own->isWorkingSpace()) return fallback;
    return *own;
}

std::optional<pixel::Image> measuredPicture(const pixel::Image& frame) {
    const pixel::Rect extent = frame.extent();
    if (extent.isEmpty() || extent.isInfinite()) return std::nullopt;
    pixel::Image picture = Engine::fitLongEdge(frame, kMeasureLongEdge);
    const pixel::Rect fitted = picture.extent();
    if (!(fitted.width >= 1) || !(fitted.height >= 1)) return std::nullopt;
    return picture;
}

std::optional<double> frameLevel(const pixel::Image& frame, CameraProfile profile) {
    const std::optional<pixel::Image> picture = measuredPicture(frame);
    if (!picture) return std::nullopt;
    const pixel::Rect extent = picture->extent();
    const int width = static_cast<int>(extent.width);
    const int height = static_cast<int>(extent.height);

    std::vector<float> raster(static_cast<std::size_t>(width) * height * 4, 0.0f);
    pixel::RenderContext::shared().render(*picture, {extent.x, extent.y, double(width), double(height)},
                                          raster.data(), static_cast<std::ptrdiff_t>(width) * 4 * sizeof(float),
                                          pixel::PixelFormat::RGBAf, measurementSpace(frame, profile));

    const CameraCurve& curve = cameraCurve(profile);
    const CameraGamut::Matrix& toRec709 = gamutMatrix(profile).forward;
    std::vector<double> luminances;
    luminances.reserve(raster.size() / 4);
    for (std::size_t i = 0; i < raster.size(); i += 4) {
        const double alpha = raster[i + 3];
        if (!(alpha > 0.5)) continue;
        CameraGamut::Vector decoded;
        for (int c = 0; c < 3; ++c) decoded[c] = curve.decode(std::clamp(raster[i + c] / alpha, 0.0, 1.0));
        const CameraGamut::Vector linear = CameraGamut::apply(toRec709, decoded);
        const double luminance = 0.2126 * linear[0] + 0.7152 * linear[1] + 0.0722 * linear[2];
        if (std::isfinite(luminance)) luminances.push_back(luminance);
    }
    if (luminances.empty()) return std::nullopt;

    std::sort(luminances.begin(), luminances.end());
    const std::size_t n = luminances.size();
    const double p55 = luminances[n * 55 / 100];
    const double p78 = luminances[n * 78 / 100];
    return 0.62 * std::log2(std::max(p55, 0.001)) + 0.38 * std::log2(std::max(p78, 0.001));
}

double logExposureForLevels(std::vector<double> levels) {
    if (levels.empty()) return 0;
    std::sort(levels.begin(), levels.end());
    const double median = levels[levels.size() / 2];
    double target;
    if (median > kBrightestLevel) target = kBrightestLevel;
    else if (median < kDarkestLevel) target = kDarkestLevel;
    else return 0;
    const double offset = std::clamp(target - median, kLowestSuggestion, kHighestSuggestion);
    // std::round sends halves away from zero; adding 0 turns a −0 into 0.
    return std::round(2 * offset) / 2 + 0.0;
}

double suggestedLogExposure(const std::vector<pixel::Image>& frames, CameraProfile profile) {
    std::vector<double> levels;
    levels.reserve(frames.size());
    for (const auto& frame : frames)
        if (const std::optional<double> level = frameLevel(frame, profile)) levels.push_back(*level);
    return logExposureForLevels(std::move(levels));
}

}  // namespace kelmo::CameraInput
