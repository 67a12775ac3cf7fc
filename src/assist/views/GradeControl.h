#pragma once
// One labelled amount slider of the grading sheets: the label and the value as a
// percentage of the user's locale above a track tinted with the accent. A press
// anywhere on the track jumps the value there in whole percents (10 points at
// each end give 0 and 1); drags follow the pointer the same way.
#include <QWidget>

namespace kelmo {

class GradeControl : public QWidget {
    Q_OBJECT

public:
    GradeControl(const QString& label, const QString& help, QWidget* parent = nullptr);

    void setValue(double value);
    double value() const { return value_; }
    // "80 %" in the locale's percent format.
    QString percentText() const;
    // The track's rectangle, in which presses are measured.
    QRect trackRect() const;

    QSize sizeHint() const override;

signals:
    void valueChanged(double value);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void pointer(double x);

    QString label_;
    double value_ = 0;
};

// The percent text of a value 0..1 in `locale`'s format, no fraction digits.
QString gradePercentText(double value, const QLocale& locale);

}  // namespace kelmo
