#pragma once
// The viewer's row of small tools, placed last in the canvas's tool row: the switch
// between versions A and B, the still's pixel size and file type, and, while no clip
// plays, the luminance histogram and a capsule with the clipping-stripe toggle and
// the white-balance picker. It keeps no state: it reads the studio on every change
// (ViewerToolsState says what shows) and acts only through the studio. The keys J
// and W in its help texts belong to the menu commands.
#include <QAbstractButton>
#include <QWidget>

#include "viewer/ViewerToolsState.h"

class QLabel;

namespace kelmo {

class HistogramView;
class Studio;

// The inputs of the row as the studio stands now.
ViewerToolsInputs viewerToolsInputs(const Studio& studio);

// One letter of the version switch: a 30 × 23 capsule, filled with the accent while
// its version is shown (its checked state).
class VersionButton : public QAbstractButton {
    Q_OBJECT

public:
    VersionButton(const QString& letter, QWidget* parent = nullptr);
    QSize sizeHint() const override { return {30, 23}; }

protected:
    void paintEvent(QPaintEvent* event) override;
};

// The clipping toggle: the warning symbol and, while the stripes are on and measured,
// the near-black and near-white figures, worded when the width it was given holds
// them, else with arrows.
class ClippingToggle : public QAbstractButton {
    Q_OBJECT

public:
    explicit ClippingToggle(QWidget* parent = nullptr);
    void setState(const ViewerToolsState& state);
    // The figures as drawn at the present width: worded or with arrows.
    bool showsWords() const;
    bool showsFigures() const { return state_.figures; }
    const QString& accessibleValue() const { return value_; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // The width of the two figures side by side, worded or with arrows.
    int figuresWidth(bool words) const;
    ViewerToolsState state_;
    QString value_;
};

// The white-balance picker: the eyedropper, in the accent while the pick is armed.
class PickerButton : public QAbstractButton {
    Q_OBJECT

public:
    explicit PickerButton(QWidget* parent = nullptr);
    QSize sizeHint() const override { return {23, 24}; }

protected:
    void paintEvent(QPaintEvent* event) override;
};

class ViewerTools : public QWidget {
    Q_OBJECT

public:
    static constexpr int kHeight = 31;
    explicit ViewerTools(Studio& studio, QWidget* parent = nullptr);

    // Reads the studio again (the row does so on every change it observes).
    void refresh();
    const ViewerToolsState& state() const { return state_; }

    // The parts, for the canvas and for tests.
    QWidget* versionSwitch() const { return versions_; }
    VersionButton* versionButton(bool b) const { return b ? versionB_ : versionA_; }
    QWidget* stillInfo() const { return still_; }
    QLabel* sizeLabel() const { return size_; }
    QLabel* extensionLabel() const { return extension_; }
    HistogramView* histogram() const { return histogram_; }
    QWidget* capsule() const { return capsule_; }
    ClippingToggle* clippingToggle() const { return clipping_; }
    PickerButton* picker() const { return picker_; }

private:
    Studio& studio_;
    ViewerToolsState state_;
    QWidget* versions_;
    VersionButton *versionA_, *versionB_;
    QWidget* still_;
    QLabel *size_, *extension_;
    HistogramView* histogram_;
    QWidget* capsule_;
    ClippingToggle* clipping_;
    PickerButton* picker_;
};

}  // namespace kelmo
