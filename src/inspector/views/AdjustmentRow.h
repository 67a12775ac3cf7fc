#pragma once
// One slider row of the inspector: the label line (symbol, label, value) over a
// 17-point track. A press on the track sets the value and every move writes it
// through the studio under the row's label, so a drag is one undo step; the look
// tiles are rendered again when the drag ends, after a double-click (which resets
// the row) and after an accessibility step. The row stores no value: it reads the
// current shot's grade whenever it paints.
#include <QWidget>

#include <string>

#include "inspector/Adjustments.h"

namespace kelmo {

class Studio;

class AdjustmentRow : public QWidget {
    Q_OBJECT

public:
    AdjustmentRow(Studio& studio, AdjustmentSpec spec, QWidget* parent = nullptr);

    // The strength row changes its label with the look.
    void setLabel(const std::string& label);
    const AdjustmentSpec& spec() const { return spec_; }
    QString label() const { return QString::fromStdString(label_); }
    double value() const;
    QString valueText() const;
    // The track's rectangle inside the row.
    QRect trackRect() const;

    // What the row's accessibility element runs.
    void step(bool increment);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    void commitAt(double x);

    Studio& studio_;
    std::string label_;  // owns the text the spec's label views
    AdjustmentSpec spec_;
    bool dragging_ = false;
};

}  // namespace kelmo
