/*
 * Owns the studio and the pinned still, and decides which sheet or project may open at a given
 * moment. The openers first ask isModalBusy, then the studio, and change state only through the
 * setters, whose changed signal tells the window what to show. Studio changes flow the other way,
 * keeping the pin in step with the project and the set.
 */
#include "app/Kelmo.h"

#include "records/FileKinds.h"

namespace kelmo {

Kelmo::Kelmo(StudioEnvironment environment, ProjectActions actions, QObject* parent)
    : QObject(parent), actions_(std::move(actions)), dialogs_(environment.dialogs), reveal_(environment.revealInFiles) {
    // The executor is fetched before the environment is moved into the studio, because the pin
    // needs it afterwards.
    MainExecutor& main = *environment.main;
    studio_ = std::make_unique<Studio>(std::move(environment));
    pin_ = std::make_unique<ShotPin>(main);
    pinnedProject_ = studio_->project().get();
    pinnedCount_ = studio_->album().items.size();
    connect(studio_.get(), &Studio::changed, this, [this](Studio::Property property) {
        // The signal alone is not enough: the pin is dropped only when the project pointer differs
        // from the last one seen.
        if (property == Studio::Property::project && studio_->project().get() != pinnedProject_) {
            pinnedProject_ = studio_->project().get();
            pin_->unpin();
        }
        if (property == Studio::Property::album && studio_->album().items.size() != pinnedCount_) {
            pinnedCount_ = studio_->album().items.size();
            pin_->follow(studio_->album().items);
        }
    });
    // Only an empty action gets this default, so one passed in by the caller stays.
    if (!actions_.returnHome) actions_.returnHome = [this] { studio_->returnHome(); };
}

Kelmo::~Kelmo() {
    // The studio may still announce changes while it goes; the pin is gone by then.
    if (studio_) studio_->disconnect(this);
}

void Kelmo::setGrading(std::optional<Grading> grading) {
    grading_ = grading;
    emit changed(Property::grading);
}

void Kelmo::setShowHelp(bool on) {
    showHelp_ = on;
    emit changed(Property::showHelp);
}

void Kelmo::setPendingProjectURL(std::optional<Url> url) {
    pendingProjectURL_ = std::move(url);
    emit changed(Property::pendingProjectURL);
}

bool Kelmo::isModalBusy() const {
    const ViewState& view = studio_->view();
    return pendingProjectURL_ || studio_->openingProject() || showHelp_ || grading_ || view.presentExport() ||
           studio_->receipt() || studio_->issue() || view.lutBrowser() || view.timelineOpen();
}

void Kelmo::openStudio(Grading grading) {
    if (isModalBusy() || !studio_->canGradeCurrentShot()) return;
    if (grading == Grading::trim) {
        auto current = studio_->currentFrame();
        if (!current || !isClipFile(current->url.path())) return;
    }
    setGrading(grading);
}

void Kelmo::openVisualGrade() {
    if (isModalBusy()) return;
    if (studio_->canGradeCurrentShot()) setGrading(Grading::shot);
}

void Kelmo::openGradeShoot() {
    if (isModalBusy()) return;
    // Grading a shoot needs at least two shots and a studio that has finished preparing.
    if (studio_->album().items.size() > 1 && studio_->canGradeCurrentShot() && !studio_->isPreparing())
        setGrading(Grading::shoot);
}

void Kelmo::openHelp() {
    if (isModalBusy() || studio_->busy() || studio_->importingLooks() || studio_->view().presentExport()) return;
    studio_->stopPlayback(true);
    setShowHelp(true);
}

void Kelmo::openURL(const Url& url) {
    if (!url.isFileURL() || lowercaseExtension(url.path()) != "kelmo") return;
    if (isModalBusy() || !canRunProjectCommand()) {
        studio_->showMessage(kFinishBeforeOpening);
        return;
    }
    // Reached only after the checks above, so a file that is turned away is not remembered.
    studio_->rememberFileAccess({url}, true);
    // With a set open and home not requested, the project goes straight to the studio; otherwise
    // it waits in pendingProjectURL_ for an answer.
    if (!studio_->homeRequested() && studio_->hasContent()) {
        openProjectFile(url);
        return;
    }
    setPendingProjectURL(url);
}

void Kelmo::openProjectFile(const Url& url) { studio_->openProject(url); }

void Kelmo::revealFile(const Url& url) {
    if (reveal_) reveal_(url);
}

void Kelmo::sceneBecameBackground(ScenePhase phase) {
    if (phase == ScenePhase::background) flushDocument();
}

void Kelmo::rootDisappeared() { flushDocument(); }

void Kelmo::flushDocument() {
    studio_->flushAutosave();
    studio_->persistWorkingSet(false, false);
}

}  // namespace kelmo
