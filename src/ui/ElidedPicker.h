#pragma once
// A menu picker's title, shortened in the middle to the room its style leaves beside
// the menu's arrow at whatever width the picker is laid out, and again whenever it is
// resized; the whole title is its tooltip.
#include <QObject>
#include <QString>

class QPushButton;

namespace kelmo {

class ElidedPicker : public QObject {
public:
    // Owned by `button`, whose resizes it follows.
    explicit ElidedPicker(QPushButton* button);
    void setText(const QString& text);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void fit();

    QPushButton* button_;
    QString text_;
};

}  // namespace kelmo
