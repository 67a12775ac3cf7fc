#pragma once
// The screen of a project file without shots: the folder symbol, the project's
// title, the invitation to drop files, "Add photos or clips" and, for a saved
// project, "Show in Files".
#include <QWidget>

class QLabel;
class QPushButton;

namespace kelmo {

class ElidedLabel;
class LensButton;

class EmptySetScreen : public QWidget {
    Q_OBJECT

public:
    explicit EmptySetScreen(QWidget* parent = nullptr);
    void setTitle(const QString& title);
    // The project file's path, shown as the link's tooltip; empty hides the link.
    void setProjectPath(const QString& path);

    LensButton* addButton() const { return add_; }
    QPushButton* revealButton() const { return reveal_; }
    QString title() const;

private:
    ElidedLabel* title_;
    LensButton* add_;
    QPushButton* reveal_;
};

}  // namespace kelmo
