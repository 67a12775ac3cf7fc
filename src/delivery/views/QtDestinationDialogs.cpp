/*
 * Runs the folder panel and the alert as blocking dialogs, so each call returns only once the user
 * has answered. Remembering a folder is passed to the callback given at construction.
 */
#include "delivery/views/QtDestinationDialogs.h"

#include <QDialog>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QVBoxLayout>

namespace kelmo {

QtDestinationDialogs::QtDestinationDialogs(QWidget* parent, std::function<void(const Url&)> remember)
    : parent_(parent), remember_(std::move(remember)) {}

std::optional<Url> QtDestinationDialogs::chooseFolder(const DestinationPanel& panel) {
    // If the parent widget is already gone, parent_ reads as null and the panel opens without a
    // parent.
    QDialog outer(parent_);
    outer.setWindowTitle(QString::fromStdString(panel.title));
    outer.setWindowModality(Qt::ApplicationModal);
    auto* column = new QVBoxLayout(&outer);
    column->setContentsMargins(12, 12, 12, 6);
    auto* message = new QLabel(QString::fromStdString(panel.message), &outer);
    message->setObjectName(QStringLiteral("destinationMessage"));
    message->setWordWrap(true);
    column->addWidget(message);
    // The file dialog sits inside as a plain widget, under the message.
    auto* files = new QFileDialog(&outer);
    // A QFileDialog is a window of its own by default; the Widget flag makes it a child in the
    // layout. That only works with Qt's own dialog, hence DontUseNativeDialog.
    files->setWindowFlags(Qt::Widget);
    files->setOption(QFileDialog::DontUseNativeDialog);
    files->setOption(QFileDialog::ShowDirsOnly);
    files->setFileMode(QFileDialog::Directory);
    files->setAcceptMode(QFileDialog::AcceptOpen);
    files->setLabelText(QFileDialog::Accept, QString::fromStdString(panel.prompt));
    if (panel.startIn) files->setDirectory(QString::fromStdString(panel.startIn->path()));
    column->addWidget(files);
    // The buttons belong to the inner dialog, so its result has to be forwarded, or exec() on the
    // outer one would not end with it.
    QObject::connect(files, &QFileDialog::accepted, &outer, &QDialog::accept);
    QObject::connect(files, &QFileDialog::rejected, &outer, &QDialog::reject);
    outer.resize(720, 480);
    if (onPanel) onPanel(outer, *files);
    if (outer.exec() != QDialog::Accepted) return std::nullopt;
    const QStringList picked = files->selectedFiles();
    if (picked.isEmpty()) return std::nullopt;
    // Tidies the path before it becomes a Url: "/a/b/../c/" turns into "/a/c".
    QString path = QDir::cleanPath(picked.front());
    return Url::fromFilePath(path.toStdString());
}

void QtDestinationDialogs::alert(const std::string& sentence) {
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Kelmo"), QString::fromStdString(sentence), QMessageBox::Ok,
                    parent_);
    box.setWindowModality(Qt::ApplicationModal);
    box.exec();
}

void QtDestinationDialogs::rememberWritableFolder(const Url& folder) {
    if (remember_) remember_(folder);
}

}  // namespace kelmo
