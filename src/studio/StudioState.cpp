// Construction, the published bindings with side effects, and replacing the document
// with the caches derived from it.
#include <nlohmann/json.hpp>

#include <cstring>
#include <thread>

#include "platform/core/PhysicalMemory.h"
#include "engine/cameras/CameraConversion.h"
#include "engine/sources/RawDevelop.h"
#include "engine/sources/SourceLoading.h"
#include "projects/Recovery.h"
#include "platform/core/PhysicalMemory.h"
#include "studio/PreviewCache.h"
#include "studio/Studio.h"

namespace kelmo {

Studio::Studio(StudioEnvironment environment, QObject* parent)
    : QObject(parent), environment_(std::move(environment)) {
    for (const auto& [title, cube] : builtInCameraCubes()) library_->emplace(title, cube);

    queue_ = OperationQueue::make("Kelmo.strip", 1);
    placeholderQueue_ = OperationQueue::make("Kelmo.placeholders", 1);
    // The current shot's render and read run ahead of the filmstrip's background work.
    renderQueue_ = QueueExecutor::urgentSerial("Kelmo.render");
    auxiliary_ = QueueExecutor::serial("Kelmo.feedback");
    thumbsQueue_ = QueueExecutor::serial("Kelmo.tiles");
    instant_ = QueueExecutor::serial("Kelmo.camera");
    reader_ = QueueExecutor::urgentSerial("Kelmo.focus");
    movieReader_ = QueueExecutor::concurrent("Kelmo.poster");
    projectWriter_ = QueueExecutor::serial("Kelmo.projectWrite");
    recoveryQueue_ = QueueExecutor::serial("Kelmo.recovery");

    if (environment_.physicalMemory == 0) environment_.physicalMemory = physicalMemoryBytes();
    if (environment_.activeProcessors == 0) environment_.activeProcessors = std::thread::hardware_concurrency();
    if (!environment_.loader)
        environment_.loader = [](const Frame& item, double longEdge, double position) {
            return Engine::loadSource(item, longEdge, position);
        };
    if (!environment_.rawPreview)
        environment_.rawPreview = [](const Url& url, int maxPixelSize) -> std::optional<pixel::Bitmap> {
            auto preview = rawThumbnail(url, maxPixelSize);
            if (!preview || preview->width <= 0 || preview->height <= 0) return std::nullopt;
            pixel::Bitmap bitmap(preview->width, preview->height, pixel::PixelFormat::RGBA8);
            for (int y = 0; y < preview->height; ++y)
                std::memcpy(bitmap.row<std::uint8_t>(y), preview->pixel(0, y), std::size_t(preview->width) * 4);
            return bitmap;
        };
    cache_ = std::make_unique<PreviewCache>(previewCacheBudget(environment_.physicalMemory), environment_.loader);

    if (!environment_.persist || !environment_.defaults) return;
    // A stored Boolean is the setting; nothing stored, or anything else, means on.
    bool stored = true;
    if (auto raw = environment_.defaults->data(kAutoCameraKey); raw && (*raw == "true" || *raw == "false"))
        stored = *raw == "true";
    setAutoCamera(stored);
}

Studio::~Studio() {
    // Background jobs use the studio's queues and cache; let the ones that already run
    // finish before those go away (their results are dropped, the studio being gone).
    // Renders under way stop at their next strip or tile.
    closing_.cancel();
    life_.reset();
    queue_->cancelAll();
    placeholderQueue_->cancelAll();
    for (auto* serial : {renderQueue_.get(), auxiliary_.get(), thumbsQueue_.get(), instant_.get(), reader_.get(),
                         movieReader_.get(), recoveryQueue_.get()})
        serial->cancelPending();
    // A project write already handed over still goes to the disk.
    auto busy = [this] {
        if (queue_->operationCount() || placeholderQueue_->operationCount()) return true;
        for (auto* serial : {renderQueue_.get(), auxiliary_.get(), thumbsQueue_.get(), instant_.get(), reader_.get(),
                             movieReader_.get(), recoveryQueue_.get(), projectWriter_.get()})
            if (serial->pendingCount()) return true;
        return false;
    };
    while (busy()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    saveItem_.cancel();
    notice_.cancel();
    automaticSaves_.cancel();
}

Engine::CubeLibrary& Studio::editLibrary() {
    // Jobs only ever get their share on the main thread, so a count of one cannot be
    // stale: nobody else holds the table.
    if (library_.use_count() > 1) library_ = std::make_shared<Engine::CubeLibrary>(*library_);
    return *library_;
}

void Studio::setAutoCamera(bool on) {
    autoCamera_ = on;
    if (environment_.persist && environment_.defaults) environment_.defaults->setBool(kAutoCameraKey, on);
    emit changed(Property::autoCamera);
}

void Studio::setFailures(std::unordered_map<Url, std::string> failures) {
    failures_ = std::move(failures);
    cachedPreparing_.reset();
    emit changed(Property::failures);
}

void Studio::replaceSession(Session album) {
    album_ = std::move(album);
    documentReplaced();
}

void Studio::documentReplaced() {
    cachedDirty_.reset();
    cachedMissingLUT_.reset();
    cachedPickCount_.reset();
    cachedPreparing_.reset();
    fallbackMovies_.reset();
    emit changed(Property::album);
}

void Studio::replaceShots(const std::unordered_map<Url, Frame>& frames) {
    for (std::size_t i = 0; i < album_.items.size(); ++i)
        if (auto found = frames.find(album_.items[i].url); found != frames.end()) album_.items.set(i, found->second);
    documentReplaced();
}

void Studio::replaceShot(std::size_t index, Frame frame) {
    const Frame& old = album_.items[index];
    // The caches still answer for the other items: only this one's part can change.
    if (cachedPickCount_)
        *cachedPickCount_ = *cachedPickCount_ + (frame.flag == ShotFlag::pick) - (old.flag == ShotFlag::pick);
    if (old.needsBalance != frame.needsBalance) cachedPreparing_.reset();
    if (old.url != frame.url) {
        fallbackMovies_.reset();
        cachedPreparing_.reset();
    }
    if (cachedMissingLUT_ && cachedMissingLUT_->first == libraryRevision_) {
        // Another shot may still miss one when this one no longer does: then ask again.
        if (isMissingLUT(frame)) cachedMissingLUT_->second = true;
        else if (isMissingLUT(old)) cachedMissingLUT_.reset();
    }
    keepDirtyAnswer(index, frame);
    album_.items.set(index, std::move(frame));
    emit changed(Property::album);
}

bool Studio::isMissingLUT(const Frame& frame) const {
    const Grade& grade = frame.grade;
    if (grade.look == "Winter" && !library_->contains("Winter")) return true;
    if (grade.camera && !library_->contains(*grade.camera)) return true;
    if (Engine::isBuiltInLookName(grade.look)) return false;
    return !library_->contains(grade.look);
}

}  // namespace kelmo

namespace kelmo {

CancellationToken Studio::beginOperation(std::string title) {
    CancellationToken token;
    operation_ = token;
    setCancelling(false);
    setBusy(std::move(title));
    return token;
}

void Studio::endOperation() {
    operation_.reset();
    setBusy(std::nullopt);
    setCancelling(false);
}

void Studio::cancelOperation() {
    if (!operation_) return;
    setCancelling(true);
    operation_->cancel();
}

}  // namespace kelmo
