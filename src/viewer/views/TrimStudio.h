#pragma once
// The trim sheet: sets the in and out points of the current clip on the snapshot and
// decoded source it opened with. It shows the clip's name and kept length, the exact
// frame at the playhead, the filmstrip with its handles, the in and out controls, play
// and sound, and the final actions; it plays the kept range through a player of its
// own and reads its frames through TrimTasks. Nothing in the document changes until
// "Apply trim", which hands the range to the studio as one undo step. I, O and Space
// belong to this sheet only; Return applies, Escape cancels. Closing stops the player
// and cancels both reading tasks.
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "engine/sources/Source.h"
#include "projects/GradeSnapshot.h"
#include "viewer/TrimEdits.h"
#include "viewer/TrimTasks.h"

class QDialog;
class QLabel;
class QMessageBox;
class QToolButton;

namespace kelmo {

class ElidedLabel;
class LensButton;
class Playback;
class Studio;
class TrimFilmstrip;
class TrimPreviewPane;

class TrimStudio : public QWidget {
    Q_OBJECT

public:
    static constexpr int kMinimumWidth = 725, kMinimumHeight = 540;
    static constexpr int kIdealWidth = 850, kIdealHeight = 590;

    struct Options {
        // The sheet's own player; required.
        std::shared_ptr<Playback> playback;
        // Makes the frame readers; empty: readers over the clip file.
        std::function<std::shared_ptr<TrimReader>()> makeReader;
    };

    // The content of `sheet` for the current clip; `source` has a duration above 0.
    TrimStudio(Studio& studio, GradeSnapshot snapshot, Source source, QDialog& sheet, Options options);
    ~TrimStudio() override;

    // Builds the sheet's content when the studio has a snapshot and a clip source, else none.
    static TrimStudio* make(Studio& studio, QDialog& sheet, Options options);

    const TrimEdits& edits() const { return edits_; }
    const TrimPictures& pictures() const { return tasks_->pictures(); }
    const std::optional<std::string>& failure() const { return failure_; }
    bool canApply() const;

    // The actions of the controls, for the shortcuts and for tests.
    void markPoint(TrimEdits::Point which);
    void stepPoint(TrimEdits::Point which, int direction);
    void togglePlay();
    void fullClip();
    void applyTrim();

    // The parts, for tests.
    TrimFilmstrip* filmstrip() const { return filmstrip_; }
    LensButton* applyButton() const { return apply_; }
    LensButton* cancelButton() const { return cancel_; }
    LensButton* playButton() const { return play_; }
    QToolButton* soundButton() const { return sound_; }
    QLabel* keptLabel() const { return kept_; }
    QLabel* currentLabel() const { return current_; }
    QLabel* pointLabel(TrimEdits::Point which) const { return which == TrimEdits::Point::in ? inTime_ : outTime_; }
    QWidget* stepper(TrimEdits::Point which) const { return which == TrimEdits::Point::in ? inStepper_ : outStepper_; }
    QMessageBox* alert() const { return alert_; }
    TrimPreviewPane* previewPane() const { return pane_; }

    // Reads everything it shows again.
    void refresh();

private:
    double displayFraction() const;
    // Runs an edit, stopping the player when the edit stopped playing.
    template <class Edit>
    void edit(Edit&& change);
    void stopPlaying();
    void showFailure(std::optional<std::string> text);
    void closing();

    Studio& studio_;
    QDialog& sheet_;
    const GradeSnapshot snapshot_;
    const Source source_;
    std::shared_ptr<Playback> playback_;
    TrimEdits edits_;
    std::unique_ptr<TrimTasks> tasks_;
    std::optional<std::string> failure_;
    bool closed_ = false;

    QLabel* kept_;
    ElidedLabel* name_;
    TrimPreviewPane* pane_;
    TrimFilmstrip* filmstrip_;
    LensButton* setIn_;
    LensButton* setOut_;
    QLabel* inTime_;
    QLabel* outTime_;
    QWidget* inStepper_;
    QWidget* outStepper_;
    LensButton* play_;
    QLabel* current_;
    QToolButton* sound_;
    LensButton* fullClip_;
    LensButton* cancel_;
    LensButton* apply_;
    QMessageBox* alert_ = nullptr;
};

// The large frame: the player's picture while it has one, else the last preview,
// fitted in a rounded pane, with "Frame unavailable" over it when asked.
class TrimPreviewPane : public QWidget {
    Q_OBJECT

public:
    static constexpr const char* kUnavailable = "Frame unavailable";
    explicit TrimPreviewPane(QWidget* parent = nullptr);
    void setPicture(const QImage& image, bool unavailable);
    bool showsUnavailable() const { return unavailable_; }
    const QImage& picture() const { return image_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage image_;
    bool unavailable_ = false;
};

}  // namespace kelmo
