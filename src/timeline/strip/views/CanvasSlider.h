#pragma once
// One labelled slider row of the timeline inspector: the label in a fixed column, the
// slider, a narrow numeric field and the unit. The panel updates a row in place
// after every edit (setRow), so a drag keeps its grab and its undo-step state.
#include <QWidget>

#include <functional>

#include "timeline/strip/CanvasSliderRule.h"
#include "timeline/strip/TimelinePanel.h"

class QLabel;
class QLineEdit;
class QSlider;

namespace kelmo {

class CanvasSlider : public QWidget {
    Q_OBJECT

public:
    // (value, new undo step)
    using Commit = std::function<void(double, bool)>;

    CanvasSlider(const TimelinePanel::SliderRow& row, Commit commit, QWidget* parent = nullptr);

    void setRow(const TimelinePanel::SliderRow& row);
    double value() const { return row_.value; }
    const CanvasSliderRule& rule() const { return rule_; }
    QSlider* slider() const { return slider_; }
    QLineEdit* field() const { return field_; }
    QString fieldText() const;

    // What the slider and the field report; public so the tests and accessibility
    // steps can drive them as the widgets do.
    void slideTo(double value);
    void setDragging(bool on);
    void commitField(const QString& text);

private:
    int toSteps(double value) const;
    double fromSteps(int steps) const;
    void show(double value);

    TimelinePanel::SliderRow row_;
    Commit commit_;
    CanvasSliderRule rule_;
    QLabel* label_;
    QSlider* slider_;
    QLineEdit* field_;
    QLabel* unit_;
};

}  // namespace kelmo
