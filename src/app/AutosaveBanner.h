#pragma once
// The band at the top of the window while autosave is paused: the warning symbol,
// "Autosave paused", the reason (two lines at most, whole in its tooltip) and
// "Save a Copy…".
#include <QWidget>

class QLabel;
class QPushButton;

namespace kelmo {

class AutosaveBanner : public QWidget {
    Q_OBJECT

public:
    explicit AutosaveBanner(QWidget* parent = nullptr);
    void setReason(const QString& reason);
    QString reason() const;
    QPushButton* saveCopyButton() const { return saveCopy_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QLabel* reason_;
    QPushButton* saveCopy_;
};

}  // namespace kelmo
