#pragma once
// The application: the one studio for the whole run, the little state the window
// keeps beside it (which studio sheet is open, the help assistant, a project file
// that arrived from outside and waits for "Open project?"), and the rules that
// decide when a sheet may open, what a project file opened from outside does, and
// when the document is flushed. Everything here runs on the main thread and touches
// no widget, so menus, screens and tests share one set of rules.
#include <QObject>

#include <memory>
#include <optional>

#include "app/Grading.h"
#include "app/ProjectActions.h"
#include "platform/core/Url.h"
#include "studio/Studio.h"
#include "viewer/views/ShotPin.h"

namespace kelmo {

class Kelmo : public QObject {
    Q_OBJECT

public:
    enum class Property { grading, showHelp, pendingProjectURL };
    Q_ENUM(Property)

    // Where the window stands: on screen and focused, on screen, or minimised (the
    // desktop reports no other background).
    enum class ScenePhase { active, inactive, background };

    // Makes the studio from the environment; `actions` replace the shell's operations
    // that tests replace (see ProjectActions).
    explicit Kelmo(StudioEnvironment environment, ProjectActions actions = {}, QObject* parent = nullptr);
    ~Kelmo() override;

    Studio& studio() { return *studio_; }
    const Studio& studio() const { return *studio_; }
    // The one pinned still, kept for the whole run. It lets go when another project is
    // installed, and follows the set whenever the number of shots changes.
    ShotPin& pin() { return *pin_; }
    const ShotPin& pin() const { return *pin_; }
    const ProjectActions& actions() const { return actions_; }
    // The panels and alerts the studio shows; none in a run without a screen.
    ProjectDialogs* dialogs() const { return dialogs_; }

    const std::optional<Grading>& grading() const { return grading_; }
    bool showHelp() const { return showHelp_; }
    const std::optional<Url>& pendingProjectURL() const { return pendingProjectURL_; }
    // Plain setters, also what a sheet's or alert's dismissal writes back.
    void setGrading(std::optional<Grading> grading);
    void setShowHelp(bool on);
    void setPendingProjectURL(std::optional<Url> url);

    // Something modal is shown or running: the "Open project?" alert, an open in
    // progress, the help assistant, a studio sheet, the export sheet or report, the
    // problem alert, the LUT browser or the timeline editor (tested in that order).
    bool isModalBusy() const;
    bool canRunProjectCommand() const { return studio_->canRunProjectCommand(); }
    std::string projectTitle() const { return studio_->projectTitle(); }

    // The openers of the sheets; each does nothing when it may not open now.
    void openStudio(Grading grading);
    void openHelp();
    void openVisualGrade();
    void openGradeShoot();

    // A project file handed over from outside (a launch argument, a second launch).
    void openURL(const Url& url);
    // The "Open project?" alert's Open.
    void openProjectFile(const Url& url);
    // Show in Files of one file, through the studio's file manager call.
    void revealFile(const Url& url);

    // The window moved to another phase; a background phase flushes the document.
    void sceneBecameBackground(ScenePhase phase);
    // The window's content went away (the window closed): the document flush.
    void rootDisappeared();
    // Writes what the autosave still owes and stores the working set, waiting for
    // both without a time limit.
    void flushDocument();

signals:
    void changed(kelmo::Kelmo::Property property);

private:
    std::unique_ptr<Studio> studio_;
    std::unique_ptr<ShotPin> pin_;
    const ProjectFile* pinnedProject_ = nullptr;
    std::size_t pinnedCount_ = 0;
    ProjectActions actions_;
    ProjectDialogs* dialogs_;
    std::function<void(const Url&)> reveal_;
    std::optional<Grading> grading_;
    bool showHelp_ = false;
    std::optional<Url> pendingProjectURL_;
};

// The sentence posted when a project arrives while it may not open.
inline constexpr const char* kFinishBeforeOpening = "Finish the current operation, then open the project.";

}  // namespace kelmo
