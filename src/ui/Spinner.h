#pragma once
// The indeterminate progress indicator: twelve ticks that fade around a circle,
// turning while the spinner is shown.
#include <QTimer>
#include <QWidget>

class QPainter;

namespace kelmo {

// The ticks of a spinner of diameter `side` centred at `centre`, `step` of twelve.
void paintSpinner(QPainter& painter, QPointF centre, qreal side, int step);
inline constexpr int kSpinnerSteps = 12;

class Spinner : public QWidget {
    Q_OBJECT

public:
    // `side`: 16 for the small indicator, 32 for the standard one.
    explicit Spinner(int side = 16, QWidget* parent = nullptr);
    QSize sizeHint() const override { return {side_, side_}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    int side_;
    int step_ = 0;
    QTimer timer_;
};

}  // namespace kelmo
