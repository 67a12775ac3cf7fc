/*
 * Keeps the state behind the camera chooser and passes its choices to the studio. Detection
 * crosses threads: detect captures the current shot on the main thread, the detector runs on the
 * detections executor, and the result is posted back to main, where it is checked against the
 * present state before use. Studio and view changes pass through studioChanged, which closes the
 * chooser when the current shot's URL changes.
 */
#include "studio/CameraPanel.h"

#include "platform/dispatch/QueueExecutor.h"
#include "studio/Studio.h"

namespace kelmo {

CameraPanel::CameraPanel(Studio& studio, std::function<void()> browseLUTs, std::shared_ptr<Executor> detections,
                         QObject* parent)
    : QObject(parent),
      studio_(studio),
      browse_(std::move(browseLUTs)),
      detections_(detections ? std::move(detections) : QueueExecutor::serial("Kelmo.camera.detect")) {
    // Without this starting value the first studio change would look like a switch to another
    // shot.
    if (auto current = studio_.currentFrame()) shownURL_ = current->url;
    connect(&studio_, &Studio::changed, this, [this](Studio::Property) { studioChanged(); });
    connect(&studio_.view(), &ViewState::changed, this, [this] { studioChanged(); });
}

CameraPanel::~CameraPanel() {
    // Cancelling first means close waits for a detector already told to stop. A result already
    // posted to main finds alive_ expired and does nothing.
    gone_.cancel();
    detectionWork_.close();
}

void CameraPanel::studioChanged() {
    auto current = studio_.currentFrame();
    std::optional<Url> url;
    if (current) url = current->url;
    if (url == shownURL_) return;
    shownURL_ = url;
    setShowing(false);  // another shot became current, or the last one went
}

void CameraPanel::setShowing(bool on) {
    if (showingChooser_ == on) return;
    showingChooser_ = on;
    emit changed();
}

void CameraPanel::openChooser() {
    detectionNote_.reset();
    // Emits even when the chooser is already open, as the note may have just gone; setShowing
    // would stay silent.
    showingChooser_ = true;
    emit changed();
}

void CameraPanel::closeChooser() { setShowing(false); }

void CameraPanel::choose(const CameraChoice& choice) {
    const CameraChoiceOutcome outcome = cameraChoiceOutcome(choice, studio_.currentFrame());
    if (outcome.call) studio_.setCameraInput(outcome.call->profile, outcome.call->camera);
    if (outcome.clearsNote && detectionNote_) {
        detectionNote_.reset();
        emit changed();
    }
}

void CameraPanel::detect() {
    auto captured = studio_.currentFrame();
    if (!captured || detecting_) return;
    detecting_ = true;
    detectionNote_.reset();
    emit changed();
    std::weak_ptr<int> alive = alive_;
    // The detector and the executor pointer are taken here so that the worker does not read the
    // studio.
    CameraInput::Detector detector = studio_.cameraDetector();
    MainExecutor* main = &studio_.main();
    detectionWork_.post(*detections_, [this, alive, main, detector, shot = *captured, cancel = gone_] {
        std::optional<CameraProfile> found;
        try {
            found = detector(shot.url, cancel);
        } catch (...) {
            found.reset();  // whatever cannot be read counts as no profile
        }
        main->post([this, alive, shot, found] {
            if (alive.expired()) return;
            // Cleared even when the result is dropped, or detect would refuse to run again.
            detecting_ = false;
            auto current = studio_.currentFrame();
            if (showingChooser_ && current && *current == shot) {
                if (found) {
                    const CameraInputCall call = detectedCall(*found);
                    studio_.setCameraInput(call.profile, call.camera);
                    detectionNote_.reset();
                } else {
                    detectionNote_ = kNoProfileNote;
                }
            }
            emit changed();
        });
    });
}

void CameraPanel::browseLUTs() {
    setShowing(false);
    if (browse_) browse_();
}

void CameraPanel::chooseLUTFile() {
    setShowing(false);
    studio_.importLUTsFromPanel(true);
}

void CameraPanel::setAutoCamera(bool on) { studio_.setAutoCamera(on); }

}  // namespace kelmo
