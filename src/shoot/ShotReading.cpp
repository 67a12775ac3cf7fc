// Measuring one photo or clip.
#include "shoot/ShotReading.h"

#include "engine/cameras/CameraInput.h"
#include "engine/cameras/CameraTransform.h"
#include "engine/develop/Develop.h"
#include "engine/sources/PreviewRaster.h"
#include "engine/sources/Sizing.h"
#include "engine/sources/SourceLoading.h"
#include "platform/core/Problem.h"
#include "platform/media/ClipPictures.h"
#include "platform/media/MediaAsset.h"
#include "records/FileKinds.h"
#include "shoot/ClipSampling.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <mutex>

namespace kelmo::shoot {
namespace {

// Only mix changes, on a copy, so the meter still sees the camera, exposure and warmth settings of
// the caller's grade.
Grade lookFree(Grade grade) {
    grade.mix = 0;
    return grade;
}

// Cancels the clip's reader from the token's callback for as long as the reader
// lives; the callback may outlive it.
struct ReaderCancel {
    // Held over both the pointer test and the cancel() call, so the reader can't be destroyed
    // while the callback is using it.
    std::mutex lock;
    // Points at a local of readClip and goes back to null once sampling has returned or thrown.
    ClipPictureReader* reader = nullptr;
};

ShotResult readClip(const Frame& frame, const CubeLibrary& library, bool wantsPreview,
                    const MeasureServices& services, const CancellationToken& cancel) {
    MediaReadOptions options;
    options.cancellation = cancel;
    const MediaAsset asset = MediaAsset::open(frame.url, options);
    const MediaTrack* track = asset.firstVideoTrack();
    const double duration = asset.duration().seconds();
    // The negated test also catches a NaN duration, which a plain "duration <= 0" would let
    // through. The Problem ends up as the shot's error in readShot.
    if (!(std::isfinite(duration) && duration > 0) || !track) throw Problem(kUnreadableMovieMessage);
    const SamplePlan plan = planClipSamples(duration, track->nominalFrameRate, frame.trim, frame.position, wantsPreview);
    throwIfCancelled(cancel);

    ClipPictureReader pictures(asset, *track, 512, options);
    auto hook = std::make_shared<ReaderCancel>();
    // The callback holds only a weak pointer, so a token that outlives this call keeps neither the
    // hook nor the reader alive.
    hook->reader = &pictures;
    cancel.onCancel([weak = std::weak_ptr<ReaderCancel>(hook)] {
        if (auto h = weak.lock()) {
            std::lock_guard guard(h->lock);
            if (h->reader) h->reader->cancel();
        }
    });
    ClipSamples samples;
    try {
        samples = sampleClip(
            plan, wantsPreview,
            [&](const MediaTime& t, const MediaTime& before, const MediaTime& after) {
                ClipPicture p = pictures.pictureAt(t, before, after);
                return SampledPicture{std::move(p.image), p.seconds};
            },
            services.tilePreview, cancel);
    } catch (...) {
        // A callback may already have turned its weak pointer into a shared one, so expiry alone
        // isn't enough. Taking the lock waits for a cancel() in progress, and a later callback
        // finds null before unwinding destroys the reader.
        std::lock_guard guard(hook->lock);
        hook->reader = nullptr;
        throw;
    }
    {
        std::lock_guard guard(hook->lock);
        hook->reader = nullptr;
    }

    Grade grade = frame.grade;
    // A missing log exposure is worked out once from all the kept pictures, so every reading uses
    // the same one. The shot then carries this completed grade and not frame.grade.
    if (!grade.logExposure) {
        if (auto profile = cameraProfileFromConversionTitle(grade.camera)) {
            std::vector<pixel::Image> pictures;
            for (const SampledPicture& s : samples.kept) pictures.push_back(s.image);
            if (!pictures.empty()) grade.logExposure = CameraInput::suggestedLogExposure(pictures, *profile);
        }
    }
    std::vector<Reading> readings;
    for (const SampledPicture& s : samples.kept) {
        throwIfCancelled(cancel);
        VisualGrade analysis;
        try {
            // Cancellation has to be caught ahead of the catch-all, which would otherwise take it
            // for one unreadable frame and carry on with the next.
            analysis = services.analyze(s.image, grade, library, s.seconds, cancel);
        } catch (const Cancelled&) {
            throw;
        } catch (...) {
            // A frame whose analysis fails is dropped and the clip goes on with the others. The
            // count below turns the loss into an incomplete scan.
            continue;
        }
        readings.push_back(readPicture(analysis, s.image, grade, library, s.seconds, services));
    }
    throwIfCancelled(cancel);
    if (readings.empty()) throw Problem(kNoSampledFramesMessage);
    // Taken before readings is moved from. With 5 expected pictures and 4 readings the clip is
    // incomplete, which makeShot turns into a warning.
    const bool incomplete = static_cast<int>(readings.size()) < plan.expectedCount;
    ShotResult result;
    result.url = frame.url;
    result.shot = makeShot(grade, std::move(readings), incomplete, true);
    result.preview = std::move(samples.preview);
    result.previewTime = result.preview ? samples.previewTime : 0;
    return result;
}

// A photo is a single reading at time 0, so it can't be incomplete, and an analysis that fails
// here fails the whole shot.
ShotResult readPhoto(const Frame& frame, const CubeLibrary& library, bool wantsPreview,
                     const MeasureServices& services, const CancellationToken& cancel) {
    ShotResult result;
    result.url = frame.url;
    // The decoded picture lives only in this scope; the preview is its own raster.
    {
        const pixel::Image picture = services.loadPhoto(frame, 512, cancel);
        throwIfCancelled(cancel);
        const VisualGrade analysis = services.analyze(picture, frame.grade, library, 0, cancel);
        Reading reading = readPicture(analysis, picture, frame.grade, library, 0, services);
        result.shot = makeShot(frame.grade, {std::move(reading)}, false, false);
        if (wantsPreview) result.preview = services.tilePreview(picture);
    }
    return result;
}

}  // namespace

MeasureServices MeasureServices::standard() {
    MeasureServices s;
    s.analyze = [](const pixel::Image& picture, const Grade& grade, const CubeLibrary& library, double time,
                   const CancellationToken& cancel) { return VisualGrade::analyze(picture, grade, library, time, cancel); };
    s.meterDeveloped = [](const pixel::Image& picture, const Grade& grade, const CubeLibrary& library, double time) {
        return Engine::meter(Engine::develop(picture, grade, library, {}, std::nullopt, time));
    };
    s.loadPhoto = [](const Frame& frame, double longEdge, const CancellationToken& cancel) {
        return Engine::loadSource(frame, longEdge, 0.15, cancel).image;
    };
    // Qualified because inside MeasureServices the plain name would find the member of the same
    // name.
    s.tilePreview = shoot::tilePreview;
    return s;
}

std::optional<pixel::Image> tilePreview(const pixel::Image& picture) {
    return Engine::rasterizeHalfFloat(Engine::fitLongEdge(picture, 200));
}

Reading readPicture(const VisualGrade& analysis, const pixel::Image& picture, const Grade& grade,
                    const CubeLibrary& library, double time, const MeasureServices& services) {
    const Grade plain = lookFree(grade);
    Reading reading;
    reading.analysis = analysis;
    reading.meter = services.meterDeveloped(picture, plain, library, time);
    // A small cast isn't probed, and warmthResponds then keeps the default that Reading gives it.
    if (reading.meter.reliable && std::abs(reading.meter.warmth) > 0.55) {
        // The probe steps against the cast: a warm reading is cooled by 8, a cool one warmed by 8.
        const double step = reading.meter.warmth > 0 ? -8 : 8;
        Grade probe = plain;
        probe.warmth += step;
        const Engine::Meter second = services.meterDeveloped(picture, probe, library, time);
        // Dividing by the signed step makes a reading that follows the slider positive in both
        // directions. From 0.80 to 0.64 at step -8 gives 0.02, which passes; an unmoved reading
        // gives 0 and fails, as does one that moves the wrong way.
        const double response = (second.warmth - reading.meter.warmth) / step;
        reading.warmthResponds = response >= 0.004 && response <= 0.031 && second.reliable;
    }
    return reading;
}

std::optional<std::string> missingLibraryEntry(const Grade& grade, const CubeLibrary& library) {
    // The camera is looked up first, so its message wins when both entries are missing.
    if (grade.camera && !library.count(*grade.camera)) return kMissingCameraLUTMessage;
    // A built-in look needs no library entry, except "Winter", which has to be in the library like
    // a creative LUT.
    if ((!Engine::isBuiltInLookName(grade.look) || grade.look == "Winter") && !library.count(grade.look)) return kMissingCreativeLUTMessage;
    return std::nullopt;
}

ShotResult readShot(const Frame& frame, const CubeLibrary& library, bool wantsPreview,
                    const MeasureServices& services, const CancellationToken& cancel) {
    try {
        // Thrown inside the try so that a missing entry takes the same path to the result's error
        // as a failed load.
        if (auto missing = missingLibraryEntry(frame.grade, library)) throw Problem(*missing);
        if (isClipFile(frame.url.path())) return readClip(frame, library, wantsPreview, services, cancel);
        return readPhoto(frame, library, wantsPreview, services, cancel);
    } catch (...) {
        // A cancelled read can surface as some other exception. Asking the token first reports it
        // as cancellation and not as a broken shot.
        throwIfCancelled(cancel);
        ShotResult failed;
        failed.url = frame.url;
        try {
            // Rethrows the exception still being handled, only to sort it by type. One without a
            // text leaves error unset, and ShootGrade::add then supplies its general sentence.
            throw;
        } catch (const Problem& p) {
            if (p.message()) failed.error = *p.message();
        } catch (const std::exception& e) {
            if (*e.what()) failed.error = e.what();
        } catch (...) {
        }
        return failed;
    }
}

}  // namespace kelmo::shoot
