#pragma once
// The picture area of the timeline editor: the canvas fitted into the viewer with the
// timeline's aspect, the preview picture (or the poster of a trimmed edge) inside it,
// the empty state of a timeline without clips, the issue panel with its recovery
// button, and the source time of a trimmed edge.
#include <QImage>
#include <QWidget>

#include <functional>

class QLabel;
class QPushButton;

namespace kelmo {

class Spinner;
class TimelineStudio;

class TimelineViewer : public QWidget {
    Q_OBJECT

public:
    // `picture` gives the player's current frame (none while it has none).
    TimelineViewer(TimelineStudio& editor, std::function<QImage()> picture, QWidget* parent = nullptr);

    // Reads the editor and the player again.
    void refresh();
    // The canvas rectangle inside the viewer, for overlays such as the handles.
    QRectF canvasRect() const;
    QSize minimumSizeHint() const override { return {200, 150}; }

signals:
    void locateRequested();
    // The viewer changed size, so the canvas moved within it.
    void resized();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void placeChildren();
    TimelineStudio& editor_;
    std::function<QImage()> picture_;
    QWidget* empty_;
    QWidget* issue_;
    QLabel* issueText_;
    QPushButton* issueButton_;
    QLabel* source_;
    Spinner* spinner_;
};

}  // namespace kelmo
