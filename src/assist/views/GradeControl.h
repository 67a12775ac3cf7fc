#pragma once
// The labelled amount slider of the grading sheets (the Visual Grade sheet's
// Strength, the Grade Shoot sheet's Strength and Consistency): the label and the
// value as a whole percentage in the user's locale above a slider over 0…1 tinted
// with the accent. A press anywhere on the track jumps the value there in whole
// percents, 10 points at each end giving 0 and 1, and drags follow the pointer the
// same way; the keyboard steps the slider by one percent. Nothing changes while the
// control is disabled. The caller owns the value: setValue shows it, valueChanged
// reports the user's changes.
#include <QLocale>
#include <QSlider>
#include <QWidget>

#include <functional>

class QLabel;
class QVBoxLayout;

namespace kelmo {

// The slider, whose pointer presses and drags go to `onPointer` (its own
// coordinates and width) in place of its knob.
class AmountSlider : public QSlider {
    Q_OBJECT

public:
    explicit AmountSlider(QWidget* parent = nullptr);
    std::function<void(double x, double width)> onPointer;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
};

class GradeControl : public QWidget {
    Q_OBJECT

public:
    // `help` is the tooltip and the slider's accessible description.
    GradeControl(const QString& label, const QString& help, QWidget* parent = nullptr);

    // Shows `value` (0…1) without reporting it.
    void setValue(double value);
    double value() const { return value_; }
    // The space between the label row and the slider.
    void setRowSpacing(int spacing);

    // "80%" in the locale's percent format.
    QString percentText() const;
    AmountSlider& slider() const { return *slider_; }
    // The slider's rectangle in the control, in which presses are measured.
    QRect trackRect() const;

signals:
    void valueChanged(double value);

private:
    void userValue(double value);

    QVBoxLayout* column_ = nullptr;
    QLabel* percent_ = nullptr;
    AmountSlider* slider_ = nullptr;
    double value_ = 0;
    bool showing_ = false;
};

// The percent text of a value 0…1 in `locale`'s format, no fraction digits.
QString gradePercentText(double value, const QLocale& locale = QLocale());

}  // namespace kelmo
