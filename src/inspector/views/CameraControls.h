#pragma once
// The camera conversion panel as the inspector shows it for clips: one bordered
// button that sums up the current shot's camera entry (symbol, title, badge, chevron)
// and opens the chooser popup at its leading edge. The panel's state and actions are
// CameraPanel's; this widget only draws them.
#include <QAbstractButton>
#include <QPointer>

#include <functional>
#include <memory>

#include "inspector/views/CameraChooserPopup.h"
#include "studio/CameraPanel.h"

namespace kelmo {


class CameraControls : public QAbstractButton {
    Q_OBJECT

public:
    // `browseLUTs` opens the LUT browser for the camera input.
    CameraControls(Studio& studio, std::function<void()> browseLUTs, QWidget* parent = nullptr,
                   std::shared_ptr<Executor> detections = nullptr);
    ~CameraControls() override;

    CameraPanel& panel() { return panel_; }
    // The chooser while it is shown, else null.
    CameraChooserPopup* chooser() const { return chooser_; }
    // What the button draws now.
    CameraSummary summary() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void panelChanged();
    void showChooser();

    CameraPanel panel_;
    QPointer<CameraChooserPopup> chooser_;
};

}  // namespace kelmo
