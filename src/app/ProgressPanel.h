#pragma once
// The panel of a long task over the dimmed window: its title ("Cancelling…" once
// cancelled), a spinner or the current file with a bar and its percentage, and
// Cancel, which Escape also presses.
#include <QWidget>

class QLabel;
class QProgressBar;
class QPushButton;

namespace kelmo {

class ElidedLabel;
class Spinner;
class Studio;

class ProgressPanel : public QWidget {
    Q_OBJECT

public:
    explicit ProgressPanel(Studio& studio, QWidget* parent = nullptr);
    // Reads the studio's task state again.
    void refresh();

    QPushButton* cancelButton() const { return cancel_; }
    QString titleText() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Studio& studio_;
    QLabel* title_;
    Spinner* spinner_;
    QWidget* fileRow_;
    ElidedLabel* fileName_;
    QProgressBar* bar_;
    QLabel* percent_;
    QPushButton* cancel_;
};

// "42 %" or "42%", as the user's locale writes a whole percentage.
QString percentText(double fraction);

}  // namespace kelmo
