#pragma once
// The before/after comparison of two renderings of one frame: the before picture, the
// after picture, or both split by a divider the user drags, with a handle and two
// chips ("Before · <label>", "After"). The pictures fit the widget, centred, in a
// rounded frame. Only the divider's position is the widget's own state; the host owns
// the mode and the pictures.
#include <QImage>
#include <QWidget>

#include <optional>

#include "assist/GradeWipeLayout.h"

class QPainter;

namespace kelmo {

class GradeWipe : public QWidget {
    Q_OBJECT

public:
    explicit GradeWipe(QWidget* parent = nullptr);

    // `after` may be null while nothing has been rendered.
    void setPictures(QImage before, QImage after);
    void setMode(GradeViewMode mode);
    void setBeforeLabel(const QString& label);
    void setPosition(double position);

    GradeViewMode mode() const { return mode_; }
    double position() const { return position_; }
    const QImage& before() const { return before_; }
    const QImage& after() const { return after_; }
    // The layout for the widget's current size.
    GradeWipeLayout layout() const;
    // The chip texts as drawn now (empty when hidden).
    QString beforeChip() const;
    QString afterChip() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void drag(double x);
    void announce();

    struct Framed {
        qint64 key = 0;
        QRectF place;
        qreal ratio = 0;
        QImage image;
    };
    static void drawFramed(QPainter& painter, Framed& framed, const QImage& picture, const QRectF& place,
                           qreal ratio);
    Framed framed_[2];  // the picture under the divider, and the before picture left of it

    QImage before_, after_;
    GradeViewMode mode_ = GradeViewMode::split;
    QString beforeLabel_;
    double position_ = 0.45;
};

}  // namespace kelmo
