// Construction, the published bindings with side effects, and the document plumbing
// every edit goes through: replacing the document, undo snapshots and saves.
#include <nlohmann/json.hpp>

#include <cstring>
#include <thread>

#include "engine/cameras/CameraConversion.h"
#include "engine/sources/RawDevelop.h"
#include "engine/sources/SourceLoading.h"
#include "projects/Recovery.h"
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
    life_.reset();
    queue_->cancelAll();
    placeholderQueue_->cancelAll();
    for (auto* serial : {renderQueue_.get(), auxiliary_.get(), thumbsQueue_.get(), instant_.get(), reader_.get(),
                         movieReader_.get()})
        serial->cancelPending();
    auto busy = [this] {
        if (queue_->operationCount() || placeholderQueue_->operationCount()) return true;
        for (auto* serial : {renderQueue_.get(), auxiliary_.get(), thumbsQueue_.get(), instant_.get(), reader_.get(),
                             movieReader_.get()})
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
    cachedDirty_.reset();
    album_.items.set(index, std::move(frame));
    emit changed(Property::album);
}

void Studio::recordUndo(const std::optional<std::string>& key) {
    const auto now = main().clock().now();
    bool continues = key && watchKey_ == key && lastTouch_ && toSeconds(now - *lastTouch_) <= kCoalesceSeconds;
    if (!continues) {
        undoStack_.emplace_back(album_, project_);
        if (undoStack_.size() > kUndoLimit) undoStack_.erase(undoStack_.begin());
    }
    watchKey_ = key;
    lastTouch_ = now;
    redoStack_.clear();
    assign(canUndo_, true, Property::canUndo);
    assign(canRedo_, false, Property::canRedo);
}

void Studio::scheduleSaves() {
    if (!environment_.persist) return;
    automaticSaves_.schedule(
        main(), project_, [this] { return project_; }, [this] { writeAutosave(); });
    saveItem_.cancel();
    saveItem_ = main().postAfter(seconds(kWorkingSetDelay), [this] { persistWorkingSet(false, true); });
}

void Studio::writeAutosave() {
    // The background project write belongs to the project layer; until a project has
    // been saved or opened there is no file to write, so there is nothing to do here.
    if (!project_->url || !project_->modified || project_->saveFailure || project_->needsResume) return;
}

void Studio::flushProjectWrite() {
    // No background write is made yet (writeAutosave above), so none is ever in flight.
}

void Studio::flushAutosave() {
    const bool pending = automaticSaves_.isPending();
    automaticSaves_.cancel();
    flushProjectWrite();
    if (pending) {
        writeAutosave();
        flushProjectWrite();
    }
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

void Studio::stepHistory(bool forward) {
    auto& from = forward ? redoStack_ : undoStack_;
    auto& to = forward ? undoStack_ : redoStack_;
    if (from.empty() || busy_) return;
    auto [session, file] = std::move(from.back());
    from.pop_back();
    to.emplace_back(album_, project_);
    // A step never continues the edit before it.
    watchKey_.reset();
    stopPlayback(false);
    if (file != project_) setProject(std::move(file));
    replaceSession(std::move(session));
    assign(canUndo_, !undoStack_.empty(), Property::canUndo);
    assign(canRedo_, !redoStack_.empty(), Property::canRedo);
    scheduleSaves();
    resetViewState();
    // A restored document may link a LUT whose cube the library now holds from
    // another file; load its own before anything renders with the other one.
    if (!loadUnloadedLinks()) reconcilePreviews();
    renderCurrent();
    if (auto current = currentFrame()) requestSample(*current);
    refreshLookTiles();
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
