#pragma once
// The Denoise sheet's navigator: the shot's preview fitted into 236 × 138 points with
// the detail patch drawn over it; dragging anywhere on it moves the patch centre.
#include <QImage>
#include <QWidget>

#include <functional>

#include "inspector/DetailPatch.h"

namespace kelmo {

class NoiseNavigator : public QWidget {
    Q_OBJECT

public:
    static constexpr int kWidth = 236, kHeight = 138;

    explicit NoiseNavigator(QWidget* parent = nullptr);

    // The preview, the whole developed picture's size (W × H) and the current patch.
    void show(QImage preview, pixel::Size whole, const DetailPatch& patch);
    // The patch rectangle in the navigator's points, as drawn.
    QRectF patchFrame() const;
    // The picture in the navigator's points.
    QRectF pictureFrame() const;

signals:
    // A drag asks for a new centre (fractions, origin top left, clamped to 0..1).
    void centerRequested(double x, double y);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    void drag(QPointF point);
    double scale() const;

    QImage preview_;
    pixel::Size whole_;
    DetailPatch patch_;
};

}  // namespace kelmo
