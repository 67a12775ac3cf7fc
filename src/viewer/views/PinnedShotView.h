#pragma once
// The pinned still beside the viewer: the frozen picture fitted into the space with
// rounded corners, a hairline and a soft shadow, under a header capsule with
// "Pinned · A" in the accent, the shot's name and the unpin button.
#include <QWidget>

#include <functional>

#include "viewer/views/ShotPin.h"

class QLabel;
class QToolButton;

namespace kelmo {

class ElidedLabel;

class PinnedShotView : public QWidget {
    Q_OBJECT

public:
    PinnedShotView(const ShotPin::Still& still, std::function<void()> unpin, QWidget* parent = nullptr);
    void setStill(const ShotPin::Still& still);

    // "Pinned · B" and "Pinned preview of Harbour.jpg, version B".
    static QString badgeText(const ShotPin::Still& still);
    static QString accessibleLabel(const ShotPin::Still& still);
    // The picture's rectangle in a space of `size`: fitted, aspect kept, centred.
    static QRectF fittedRect(QSizeF picture, QSizeF size);

    QLabel* badge() const { return badge_; }
    ElidedLabel* nameLabel() const { return name_; }
    QToolButton* unpinButton() const { return unpin_; }
    QRectF pictureRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void placeHeader();

    QImage image_;
    std::function<void()> unpinAction_;
    QWidget* header_;
    QLabel* badge_;
    ElidedLabel* name_;
    QToolButton* unpin_;
};

}  // namespace kelmo
