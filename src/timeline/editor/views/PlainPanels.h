#pragma once
// Plain stand-ins for the editor's strip and inspector: enough to see the cuts and
// sounds, move the playhead, select a sound and pick a canvas size, until the full
// views take their places in the window.
#include <QFrame>
#include <QWidget>

class QLabel;
class QListWidget;
class QPushButton;
class QComboBox;

namespace kelmo {

class TimelineStudio;

// The cuts as boxes over the timeline's width, the sounds as lanes under them and the
// playhead; a click or drag moves the playhead, a click on a sound selects it.
class PlainStrip : public QWidget {
    Q_OBJECT

public:
    explicit PlainStrip(TimelineStudio& editor, QWidget* parent = nullptr);
    QSize sizeHint() const override { return {600, 150}; }
    QSize minimumSizeHint() const override { return {200, 120}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    double timeAt(double x) const;
    double scale() const;
    TimelineStudio& editor_;
};

// The canvas size of the timeline, chosen from a few presets.
class PlainInspector : public QWidget {
    Q_OBJECT

public:
    explicit PlainInspector(TimelineStudio& editor, QWidget* parent = nullptr);
    void refresh();

private:
    TimelineStudio& editor_;
    QComboBox* size_;
    QLabel* target_;
};

// The project clips as a list in a popup; choosing one adds it as a cut.
class ClipChooserPopup : public QFrame {
    Q_OBJECT

public:
    explicit ClipChooserPopup(TimelineStudio& editor, QWidget* parent = nullptr);
    void popUp(QWidget* anchor);

protected:
    void hideEvent(QHideEvent* event) override;

private:
    TimelineStudio& editor_;
    QListWidget* list_;
};

}  // namespace kelmo
