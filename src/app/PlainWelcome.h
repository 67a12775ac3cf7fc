#pragma once
// The start screen until the painted welcome arrives: the application's icon and
// name, one line, and the buttons to continue the open set, start a project, open
// one or add files.
#include <QWidget>

class QLabel;

namespace kelmo {

class LensButton;

class PlainWelcome : public QWidget {
    Q_OBJECT

public:
    explicit PlainWelcome(QWidget* parent = nullptr);
    // With a set open the line names it and Continue leads; otherwise New does.
    void setOpenSet(bool hasContent, const QString& description);

    LensButton* continueButton() const { return continue_; }
    LensButton* newButton() const { return new_; }
    LensButton* openButton() const { return open_; }
    LensButton* addButton() const { return add_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QLabel* description_;
    LensButton *continue_, *new_, *open_, *add_;
};

}  // namespace kelmo
