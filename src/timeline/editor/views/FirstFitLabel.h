#pragma once
// One line that shows the first of its candidate texts that fits its width whole,
// never an elided one; nothing when none fits. It takes only the width left over by
// its neighbours.
#include <QStringList>
#include <QWidget>

namespace kelmo {

class FirstFitLabel : public QWidget {
    Q_OBJECT

public:
    explicit FirstFitLabel(QWidget* parent = nullptr);
    void setCandidates(const QStringList& candidates);
    void setColor(const QColor& color);
    // The candidate shown at the current width; empty when none fits.
    QString shownText() const;
    // The first candidate that fits `width` in `metrics`, or empty.
    static QString firstFit(const QStringList& candidates, const QFontMetrics& metrics, int width);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QStringList candidates_;
    QColor color_;
};

}  // namespace kelmo
