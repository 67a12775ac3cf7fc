#pragma once
// The mixer panel of the timeline editor, 277 points wide: the header with the peak
// check and the close button, the track of the selected sound (or of the camera
// sound of the cut under the playhead) with its levels, mute, solo, role, ducking,
// beat and timing controls, and the master level. The editor calls rebuild() after
// every edit and playhead move; the panel updates its controls in place, so that a
// slider drag keeps its grab, its undo step and the cut it began on. Every edit goes
// to the host; the panel never changes the draft itself.
#include <QWidget>

#include <array>
#include <memory>

#include "platform/dispatch/Executor.h"
#include "timeline/player/MixPeakCheck.h"
#include "timeline/player/TimelineMixerEdits.h"
#include "timeline/player/TimelineMixerHost.h"
#include "timeline/player/TimelineMixerModel.h"

class QButtonGroup;
class QCheckBox;
class QLabel;
class QMenu;
class QScrollArea;
class QSlider;

namespace kelmo {

class ElidedLabel;
class PanelButton;
class SamplePeakButton;

class TimelineMixer : public QWidget {
    Q_OBJECT

public:
    static constexpr int kWidth = 277;
    // Slider positions per full range: fine enough to read as continuous.
    static constexpr int kSliderSteps = 10000;

    // `pool` and `measure` reach the peak check (none: the shared pool and the real
    // measurement).
    TimelineMixer(MainExecutor& main, TimelineMixerHost& host, QWidget* parent = nullptr,
                  std::shared_ptr<Executor> pool = nullptr, MixPeakCheck::Measure measure = {});
    ~TimelineMixer() override;

    void rebuild(TimelineMixerSnapshot snapshot);

    const TimelineMixerModel& model() const { return *model_; }
    const TimelineMixerDrag& drag() const { return drag_; }

    // The controls, for tests and the editor's focus handling.
    QSlider* levelSlider(MixerLevelField field) const { return levelSliders_[std::size_t(field)]; }
    QLabel* levelValue(MixerLevelField field) const { return levelValues_[std::size_t(field)]; }
    QSlider* masterSlider() const { return masterSlider_; }
    QLabel* masterValue() const { return masterValue_; }
    SamplePeakButton* peakButton() const { return peak_; }
    PanelButton* muteButton() const { return mute_; }
    PanelButton* soloButton() const { return solo_; }
    PanelButton* detachButton() const { return detach_; }
    PanelButton* cutToBeatButton() const { return cutToBeat_; }
    PanelButton* timingButton() const { return timing_; }
    QMenu* timingMenu() const { return timingMenu_; }
    QButtonGroup* roleGroup() const { return roles_; }
    QCheckBox* duckingSwitch() const { return ducking_; }
    ElidedLabel* title() const { return title_; }
    QLabel* noSoundText() const { return noSound_; }
    QLabel* beatText() const { return beat_; }
    QLabel* timingText() const { return timingText_; }

    // The percentage of the volume and master values, in the user's locale.
    static QString percentText(double value);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void build();
    void present();
    void setSlider(QSlider* slider, double value, double maximum, bool enabled);
    double sliderValue(const QSlider* slider, double maximum) const;
    void levelChanged(MixerLevelField field, int position);
    void masterChanged(int position);
    void pinDrag(bool master);
    void endDrag();
    void fillTimingMenu();

    MainExecutor& main_;
    TimelineMixerHost& host_;
    std::shared_ptr<Executor> pool_;
    MixPeakCheck::Measure measure_;
    std::unique_ptr<TimelineMixerModel> model_;
    TimelineMixerDrag drag_;
    std::array<double, 3> levelMaxima_{1, 0.001, 0.001};
    bool showing_ = false;  // controls are being set from the model: no edits

    QLabel* trackIcon_ = nullptr;
    ElidedLabel* title_ = nullptr;
    SamplePeakButton* peak_ = nullptr;
    PanelButton* solo_ = nullptr;
    PanelButton* mute_ = nullptr;
    PanelButton* reconnect_ = nullptr;
    QWidget* levels_ = nullptr;
    QWidget* levelsDivider_ = nullptr;
    std::array<QSlider*, 3> levelSliders_{};
    std::array<QLabel*, 3> levelValues_{};
    QWidget* soundOptions_ = nullptr;
    QButtonGroup* roles_ = nullptr;
    QCheckBox* ducking_ = nullptr;
    QWidget* beatRow_ = nullptr;
    PanelButton* cutToBeat_ = nullptr;
    QLabel* beat_ = nullptr;
    QLabel* timingText_ = nullptr;
    PanelButton* timing_ = nullptr;
    QMenu* timingMenu_ = nullptr;
    QLabel* cameraText_ = nullptr;
    PanelButton* detach_ = nullptr;
    QLabel* noSound_ = nullptr;
    QSlider* masterSlider_ = nullptr;
    QLabel* masterValue_ = nullptr;
};

}  // namespace kelmo
