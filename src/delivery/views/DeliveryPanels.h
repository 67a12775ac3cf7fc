#pragma once
// Small pieces the export sheet and the export report share: a rounded translucent
// panel, a labelled row, a divider and plain buttons that never take Return.
#include <QColor>
#include <QPushButton>
#include <QWidget>

class QHBoxLayout;
class QLabel;

namespace kelmo {

// A rounded rectangle filled with `fill` behind its children.
class RoundedPanel : public QWidget {
public:
    RoundedPanel(QColor fill, qreal radius, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor fill_;
    qreal radius_;
};

// The labelled row: the label, a flexible space of at least 4, the content.
QWidget* exportRow(const QString& label, QWidget* content, QWidget* parent, QLabel** labelOut = nullptr);
QWidget* divider(QWidget* parent);
// A push button in the platform's style that Return does not press.
QPushButton* plainButton(const QString& text, QWidget* parent);
// Secondary text colour on a label.
void makeSecondary(QWidget* label);

}  // namespace kelmo
