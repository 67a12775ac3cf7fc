#pragma once
// The studio's panels and alerts on screen: Qt's own file dialog (so the folder panel
// can carry its "Project name" row) and message boxes, each modal over the window.
#include <QPointer>
#include <QString>
#include <QWidget>

#include "studio/ProjectDialogs.h"

namespace kelmo {

class QtProjectDialogs final : public ProjectDialogs {
public:
    explicit QtProjectDialogs(QWidget* parent = nullptr) : parent_(parent) {}
    // The window the dialogs are modal over.
    void setParent(QWidget* parent) { parent_ = parent; }

    std::vector<Url> choose(const OpenPanel& panel) override;
    Url chooseSaveLocation(const SavePanel& panel) override;
    FolderChoice chooseProjectFolder(const FolderPanel& panel) override;
    std::size_t ask(const Alert& alert) override;

private:
    std::size_t askWithDetails(const Alert& alert);

    QPointer<QWidget> parent_;
    QString lastFolder_;  // where the last panel was left, where the next one opens
    // The folder a panel opens in: the last one used, else the user's home folder
    // (not the folder the program happened to be started from).
    QString startFolder() const;
};

}  // namespace kelmo
