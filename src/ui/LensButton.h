#pragma once
// The program's one button style: a capsule of tinted glass with a white label, for
// the main actions of the windows and sheets. Prominent buttons fill with the blue
// gradient, the others with a dark translucent navy. A framed button pads its label
// and fixes its height by control size; an icon-only one is a 30-point circle. The
// press darkens and shrinks the button a little, eased over 0.12 s; with reduced
// motion it only darkens, at once. Disabled buttons are drawn at 0.55 opacity.
#include <QAbstractButton>
#include <QColor>
#include <QGradientStops>
#include <QSize>

#include <optional>

class QPainter;
class QRectF;
class QVariantAnimation;

namespace kelmo {

enum class ControlSize { mini, small, regular, large, extraLarge };

// Geometry of the style for a label of the given size (icon and text together).
struct LensMetrics {
    QSize size;                 // the whole button
    int horizontalPadding = 0;  // what the style adds on each side of the label
};
LensMetrics lensMetrics(ControlSize size, bool framed, bool iconOnly, QSize label);

// What the press, the enabled state and reduced motion do to the whole button.
struct LensLook {
    qreal opacity = 1;
    qreal brightness = 0;  // added to every colour channel
    qreal scale = 1;
};
// `press` runs from 0 (released) to 1 (pressed) while the press animates.
LensLook lensLook(bool enabled, qreal press, bool reduceMotion);
// How long the press animates, in milliseconds; 0 with reduced motion.
int lensPressDuration(bool reduceMotion);

// The fill, top-leading to bottom-trailing, and the hairline's white opacity.
QGradientStops lensFill(bool prominent, bool highVisibility);
qreal lensBorderOpacity(bool highVisibility);

class LensButton : public QAbstractButton {
    Q_OBJECT

public:
    explicit LensButton(QWidget* parent = nullptr);
    explicit LensButton(const QString& text, QWidget* parent = nullptr);

    void setProminent(bool on);
    bool prominent() const { return prominent_; }
    void setFramed(bool on);
    bool framed() const { return framed_; }
    void setIconOnly(bool on);
    bool iconOnly() const { return iconOnly_; }
    void setControlSize(ControlSize size);
    ControlSize controlSize() const { return controlSize_; }
    // The label's own frame, as a label padded and framed by its view: horizontal
    // padding on each side and, when given, a fixed height.
    void setLabelFrame(int horizontalPadding, std::optional<int> height = std::nullopt);
    // A symbol of the program drawn before the title, in the label's white unless a
    // colour is given (the accent of an active state, say).
    void setSymbol(const QString& name, const QColor& color = Qt::white);
    QColor symbolColor() const { return symbolColor_; }
    // A tinted button (a bordered one that stands out by colour): its capsule washed
    // with the colour and its label in it; an invalid colour is the plain style.
    void setTint(const QColor& color);
    QColor tint() const { return tint_; }

    // The label's own size: symbol, spacing and title in the button's font, with the
    // label frame.
    QSize labelSize() const;
    // Whether the press currently animates (for tests).
    bool pressAnimating() const;
    qreal pressAmount() const { return press_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& pos) const override;
    void changeEvent(QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void pressChanged(bool down);
    void restyle();

    bool prominent_ = false, framed_ = false, iconOnly_ = false;
    ControlSize controlSize_ = ControlSize::regular;
    int labelPadding_ = 0;
    std::optional<int> labelHeight_;
    QString symbol_;
    QColor symbolColor_ = Qt::white;
    QColor tint_;
    qreal press_ = 0;
    bool keyboardFocus_ = false;  // the focus ring shows only for focus moved by keyboard
    QVariantAnimation* animation_ = nullptr;
};

// The style's capsule (fill and hairline) over `bounds`, for controls that group
// several plain buttons in one capsule.
void paintLensCapsule(QPainter& painter, const QRectF& bounds, bool prominent);

// The style with the prominent fill and the frame, as the toolbar's Export button and
// the grading sheets' image buttons use it.
void applyLensButtonStyle(LensButton& button, bool iconOnly);

}  // namespace kelmo
