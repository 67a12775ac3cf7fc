#pragma once
// The layers the main window lays over its content: the dimming behind the progress
// panel, the indicator of an open or a look import, the status message at the bottom
// and the highlight of a drag over the window. Only the dimming takes clicks.
#include <QWidget>

class QLabel;

namespace kelmo {

// Black at 0.52 over the whole content area; it swallows clicks.
class DimLayer : public QWidget {
    Q_OBJECT
public:
    explicit DimLayer(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

// A standard indicator with its label ("Opening project…", "Loading looks…") on glass.
class ActivityPanel : public QWidget {
    Q_OBJECT
public:
    explicit ActivityPanel(QWidget* parent = nullptr);
    void setText(const QString& text);
    QString text() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QLabel* label_;
};

// The status message in a glass capsule, 168 points above the bottom edge.
class StatusMessage : public QWidget {
    Q_OBJECT
public:
    explicit StatusMessage(QWidget* parent = nullptr);
    void setText(const QString& text);
    const QString& text() const { return text_; }
    // The capsule's rectangle in this widget.
    QRect capsule() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString text_;
};

// The dashed cyan outline shown while a drag is over the window.
class DropHighlight : public QWidget {
    Q_OBJECT
public:
    explicit DropHighlight(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace kelmo
