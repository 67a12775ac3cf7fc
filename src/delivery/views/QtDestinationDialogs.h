#pragma once
// The destination panel and its alert with Qt: a non-native folder dialog titled
// "Export destination", application-modal, with the panel's message above the folder
// view (the file dialog has no message line of its own) and its prompt on the accept
// button; a failed writable test shows a message box.
#include <QPointer>
#include <QWidget>

#include <functional>

#include "delivery/ExportDestination.h"

class QDialog;
class QFileDialog;

namespace kelmo {

class QtDestinationDialogs final : public DestinationDialogs {
public:
    // `remember` keeps a writable grant for a folder; empty keeps nothing.
    QtDestinationDialogs(QWidget* parent, std::function<void(const Url&)> remember);

    std::optional<Url> chooseFolder(const DestinationPanel& panel) override;
    void alert(const std::string& sentence) override;
    void rememberWritableFolder(const Url& folder) override;

    // For tests: called with the panel's dialogs once they are built, before they run.
    std::function<void(QDialog& panel, QFileDialog& files)> onPanel;

private:
    QPointer<QWidget> parent_;
    std::function<void(const Url&)> remember_;
};

}  // namespace kelmo
