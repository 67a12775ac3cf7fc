#pragma once
// The strength control of the grading sheets: a "Strength" heading with the value as
// a whole percentage in the user's locale, and a slider over 0…1 in the accent colour.
// A press or drag anywhere on the slider goes to the host as a position on the
// control (its own coordinates and width), so a click on the track jumps there; the
// keyboard moves the slider through its value. The host owns the strength.
#include <QSlider>
#include <QWidget>

#include <functional>

class QLabel;

namespace kelmo {

// The slider, whose pointer presses and drags go to `onDrag` instead of its knob.
class StrengthSlider : public QSlider {
    Q_OBJECT

public:
    explicit StrengthSlider(QWidget* parent = nullptr);
    std::function<void(double x, double width)> onDrag;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
};

class StrengthControl : public QWidget {
    Q_OBJECT

public:
    explicit StrengthControl(QWidget* parent = nullptr);

    // `set` receives the keyboard's values (0…1); `drag` the pointer's.
    void setHandlers(std::function<void(double)> set, std::function<void(double x, double width)> drag);
    // Shows the strength; disabled controls take no input.
    void show(double strength, bool enabled);

    StrengthSlider& slider() const { return *slider_; }
    QString percentText() const;

    // The strength as a whole percentage in the user's locale ("100%").
    static QString percent(double strength);

private:
    StrengthSlider* slider_ = nullptr;
    QLabel* value_ = nullptr;
    std::function<void(double)> set_;
    bool showing_ = false;
};

}  // namespace kelmo
