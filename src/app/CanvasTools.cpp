/*
 * Connects the canvas's pin button to the shot pin and adds the viewer tools to the control row.
 * Clicks go to the pin, and its change signal comes back to swap the pinned view and redraw the
 * button. Studio and view changes redraw the button too, since availability is asked of the pin
 * with the studio as argument.
 */
#include "app/CanvasTools.h"

#include <QHBoxLayout>

#include "ui/Appearance.h"
#include "app/CanvasView.h"
#include "ui/LensButton.h"
#include "studio/Studio.h"
#include "viewer/views/PinnedShotView.h"
#include "viewer/views/ShotPin.h"
#include "viewer/views/ViewerTools.h"

namespace kelmo {

PinButtonFace pinButtonFace(bool active, bool available) {
    if (active) return {"Unpin", "pin.fill", "Unpin preview  P", "Unpin Preview", available, true};
    return {"Pin", "pin", "Keep this graded frame beside other shots  P", "Pin Preview", available, false};
}

CanvasTools::CanvasTools(CanvasView& canvas, Studio& studio, ShotPin& pin)
    : QObject(&canvas), canvas_(canvas), studio_(studio), pin_(pin) {
    QWidget* row = canvas_.controlRow();
    // The cast relies on the control row having a QHBoxLayout, which CanvasView's constructor
    // gives it.
    auto* layout = static_cast<QHBoxLayout*>(row->layout());
    tools_ = new ViewerTools(studio_, row);
    // Last in the row, before its closing stretch.
    layout->insertWidget(layout->count() - 1, tools_);

    connect(canvas_.pinButton(), &QAbstractButton::clicked, this, [this] { pin_.toggle(studio_); });
    connect(&pin_, &ShotPin::changed, this, [this](ShotPin::Property property) {
        // Only a new or removed still replaces the widget; other pin changes just redraw the
        // button.
        if (property == ShotPin::Property::still) {
            if (const auto& still = pin_.still())
                canvas_.setPinnedView(new PinnedShotView(*still, [this] { pin_.unpin(); }));
            else canvas_.setPinnedView(nullptr);
        }
        refresh();
    });
    connect(&studio_, &Studio::changed, this, [this] { refresh(); });
    connect(&studio_.view(), &ViewState::changed, this, [this] { refresh(); });
    // The signals report later changes only, so the button's first state is set here.
    refresh();
}

void CanvasTools::refresh() {
    const PinButtonFace face = pinButtonFace(pin_.isActive(), pin_.isAvailable(studio_));
    LensButton* button = canvas_.pinButton();
    button->setText(QString::fromUtf8(face.title));
    button->setSymbol(QString::fromUtf8(face.symbol), face.accent ? lensCyan() : QColor(Qt::white));
    button->setToolTip(QString::fromUtf8(face.help));
    button->setAccessibleName(QString::fromUtf8(face.accessibleName));
    button->setEnabled(face.enabled);
}

}  // namespace kelmo
