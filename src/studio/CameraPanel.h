#pragma once
// The camera conversion panel's state and actions, apart from its widgets: whether the
// chooser shows, whether a detection from the clip's metadata runs, the note it may
// leave, and what each button asks of the studio. The panel keeps no document state:
// every label comes from the studio's current shot (CameraChooser.h), and every change
// goes through Studio::setCameraInput. Going, the panel cancels a detection under way
// and waits for it to stop, so none reports to a main executor that is gone. Main
// thread only.
#include <QObject>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "inspector/CameraChooser.h"
#include "platform/dispatch/Cancellation.h"
#include "platform/dispatch/Executor.h"
#include "platform/dispatch/TaskScope.h"

namespace kelmo {

class Studio;

class CameraPanel : public QObject {
    Q_OBJECT

public:
    // `browseLUTs` opens the LUT browser for the camera input (the host's action);
    // detections run on `detections` (a queue of the panel's own when none).
    CameraPanel(Studio& studio, std::function<void()> browseLUTs, std::shared_ptr<Executor> detections = nullptr,
                QObject* parent = nullptr);
    ~CameraPanel() override;

    Studio& studio() const { return studio_; }
    bool showingChooser() const { return showingChooser_; }
    bool detecting() const { return detecting_; }
    const std::optional<std::string>& detectionNote() const { return detectionNote_; }

    // The summary button: clears the note and shows the chooser.
    void openChooser();
    // The user dismissed the chooser.
    void closeChooser();
    // A button of the chooser or of its menus.
    void choose(const CameraChoice& choice);
    // "Detect from clip": reads the current clip's metadata off the main thread with
    // the studio's detector; the result counts only while the chooser still shows and
    // the current shot still equals the one captured.
    void detect();
    // "Browse local LUTs…" and "Choose file…": the chooser closes first.
    void browseLUTs();
    void chooseLUTFile();
    // The toggle "Convert detected log clips on import".
    void setAutoCamera(bool on);

signals:
    // The panel's own state changed (the studio announces its own changes).
    void changed();

private:
    void studioChanged();
    void setShowing(bool on);

    Studio& studio_;
    std::function<void()> browse_;
    std::shared_ptr<Executor> detections_;
    bool showingChooser_ = false, detecting_ = false;
    std::optional<std::string> detectionNote_;
    std::optional<Url> shownURL_;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
    CancellationToken gone_;  // cancelled by the destructor; the detections read it
    TaskScope detectionWork_;
};

}  // namespace kelmo
