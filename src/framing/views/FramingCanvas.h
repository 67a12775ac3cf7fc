#pragma once
// The picture of the crop and masks sheet: the last preview of the draft fitted (and
// possibly enlarged) into the canvas, the thirds in the Crop tool or the selected
// mask's ring in the Masks tool, a spinner while a frame is on its way and the
// failure text after a failed render. A press, its moves and its release are one drag
// in the displayed rectangle's coordinates; a click is a drag of length zero.
#include <QImage>
#include <QWidget>

#include "framing/FramingSheetRules.h"

namespace kelmo {

class FramingStudio;
class Spinner;

class FramingCanvas : public QWidget {
    Q_OBJECT

public:
    static constexpr const char* kRenderFailed = "Couldn’t render this edit. Try a different setting.";

    explicit FramingCanvas(FramingStudio& model, QWidget* parent = nullptr);

    // Reads the model again (the picture, the overlay, the spinner).
    void refresh();
    // The preview's rectangle in the canvas (empty without a preview).
    DisplayedRect displayed() const;
    // Forgets a drag in progress (the tool changed).
    void forgetDrag() { grip_ = {}; }
    // The drag's steps, in canvas coordinates, for the mouse and for tests.
    void dragTo(QPointF position, bool ended);
    bool spinnerShown() const;
    bool failureShown() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    DragContext context() const;
    void placeSpinner();

    FramingStudio& model_;
    QImage image_;
    const void* imageSource_ = nullptr;
    DragGrip grip_;
    std::optional<QPointF> pressedAt_;
    Spinner* spinner_;
};

}  // namespace kelmo
