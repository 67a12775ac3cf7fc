#pragma once
// The capsule of three buttons that steps the viewer's zoom: zoom out, the percentage
// (fit ↔ actual pixels) and zoom in, with a context menu of "Fit Image" and fixed
// percentages, and the keys Ctrl+-, Ctrl+= (and the desktop's own zoom keys) and Z.
// It keeps no state: the canvas hands it the layout and zoom on every change, and every
// action hands the new zoom back. Titles, help, enabled and accent states come from
// the zoom commands' pure functions. Its keys act only while it is shown and enabled;
// the single key Z stays with a text field that has focus.
#include <QWidget>

#include <functional>

#include "viewer/ViewerZoomCommands.h"

class QAbstractButton;
class QMenu;
class QShortcut;

namespace kelmo {

class ViewerZoomControls : public QWidget {
    Q_OBJECT

public:
    explicit ViewerZoomControls(std::function<void(const ViewerZoom&)> zoom, QWidget* parent = nullptr);

    void setInputs(const ViewerZoomInputs& inputs);
    const ViewerZoomInputs& inputs() const { return inputs_; }
    // Runs a command as its button, menu entry or key would, when it is enabled.
    void run(ViewerZoomCommand command);
    // The context menu as it stands now (made afresh each time).
    QMenu* makeMenu(QWidget* parent);

    QAbstractButton* zoomOutButton() const { return out_; }
    QAbstractButton* percentageButton() const { return percentage_; }
    QAbstractButton* zoomInButton() const { return in_; }

    static constexpr int kHeight = 30;

protected:
    void paintEvent(QPaintEvent*) override;
    void contextMenuEvent(QContextMenuEvent*) override;

private:
    void refresh();

    std::function<void(const ViewerZoom&)> zoom_;
    ViewerZoomInputs inputs_;
    QAbstractButton *out_, *percentage_, *in_;
};

}  // namespace kelmo
