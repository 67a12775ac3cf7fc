/*
 * Runs a modal file dialog built from the studio's request and turns the accepted paths into Urls.
 * The dialog subclass changes only what accepting does, so that folders can be returned along with
 * files.
 */
#include "app/OpenPanel.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QStringList>

namespace kelmo {

namespace {
// Qt's own dialog, in which a folder may be chosen beside files: Add takes what is
// selected or typed, folders included, instead of stepping into a folder.
class ChoosePanel : public QFileDialog {
public:
    ChoosePanel(QWidget* parent, bool folders) : QFileDialog(parent), folders_(folders) {}

    void accept() override {
        const QStringList chosen = selectedFiles();
        const bool allExist = !chosen.isEmpty() && std::all_of(chosen.begin(), chosen.end(), [](const QString& path) {
            return QFileInfo::exists(path);
        });
        // QFileDialog's accept would open a selected folder rather than return it, so done() ends
        // the dialog directly. An empty selection or one missing path falls through to Qt's
        // handling, as does any request without folders.
        if (folders_ && allExist) {
            done(QDialog::Accepted);
            return;
        }
        QFileDialog::accept();
    }

private:
    bool folders_;
};
}  // namespace

std::vector<Url> runOpenPanel(QWidget* parent, const Studio::OpenPanelRequest& request) {
    ChoosePanel panel(parent, request.folders);
    panel.setOption(QFileDialog::DontUseNativeDialog);
    panel.setOption(QFileDialog::DontResolveSymlinks);
    panel.setWindowTitle(QString::fromStdString(request.title));
    panel.setFileMode(request.multiple ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
    if (request.prompt) panel.setLabelText(QFileDialog::Accept, QString::fromStdString(*request.prompt));
    if (!request.extensions.empty()) {
        QStringList patterns;
        for (const auto& extension : request.extensions) {
            const QString lower = QString::fromStdString(extension);
            // Both letter cases are listed for matching on case-sensitive names: "jpg" gives
            // "(*.jpg *.JPG)". With no extensions, no filter is set.
            patterns << QStringLiteral("*.") + lower << QStringLiteral("*.") + lower.toUpper();
        }
        panel.setNameFilter(QStringLiteral("(") + patterns.join(QLatin1Char(' ')) + QStringLiteral(")"));
    }
    if (panel.exec() != QDialog::Accepted) return {};
    std::vector<Url> urls;
    for (const QString& path : panel.selectedFiles()) {
        const QFileInfo info(path);
        // The Url is told whether the path is a folder, which the path text alone does not show.
        urls.push_back(Url::fromFilePath(info.absoluteFilePath().toStdString(), info.isDir()));
    }
    return urls;
}

}  // namespace kelmo
