/*
 * Runs the editor's two modal file panels and returns the picked files as Urls. Both start from
 * panel(), which builds the shared dialog with the sound filter; the caller then sets how many
 * files may be picked, blocks in exec() and reads the selection through chosen(). Cancelling gives
 * an empty result, not an error.
 */
#include "timeline/editor/views/TimelineOpenPanels.h"

#include <QFileDialog>
#include <QGridLayout>
#include <QLabel>

#include <algorithm>

#include "records/FileKinds.h"

namespace kelmo {

QString soundFileFilter() {
    std::vector<std::string> extensions(soundExtensions().begin(), soundExtensions().end());
    // Sorting gives the filter text a fixed order, whatever order the extension set yields.
    std::sort(extensions.begin(), extensions.end());
    QStringList patterns;
    for (const std::string& extension : extensions) {
        QString pattern = QStringLiteral("*.");
        // Only letters become a pair in brackets: "m4a" turns into "*.[mM]4[aA]".
        for (const char c : extension) {
            const QChar letter(c);
            if (letter.isLetter())
                pattern += QLatin1Char('[') + letter.toLower() + letter.toUpper() + QLatin1Char(']');
            else
                pattern += letter;
        }
        patterns << pattern;
    }
    return QStringLiteral("Audio (%1)").arg(patterns.join(QLatin1Char(' ')));
}

namespace {
QFileDialog* panel(QWidget* parent, const QString& title, const QString& message, const QString& prompt) {
    auto* dialog = new QFileDialog(parent, title);
    // The callers own the dialog through a unique_ptr and read its selection after exec() returns,
    // so it must not delete itself on closing.
    dialog->setAttribute(Qt::WA_DeleteOnClose, false);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setNameFilter(soundFileFilter());
    dialog->setLabelText(QFileDialog::Accept, prompt);
    // The message label below is inserted into the dialog's own grid layout, which a native panel
    // would not offer.
    dialog->setOption(QFileDialog::DontUseNativeDialog, true);
    dialog->setOption(QFileDialog::HideNameFilterDetails, true);
    // Qt's own panel has no message line; it goes under the file list.
    if (auto* grid = qobject_cast<QGridLayout*>(dialog->layout())) {
        // The label takes a new last row across all columns. If the layout were not a grid, the
        // panel would still work, just without the message.
        auto* label = new QLabel(message, dialog);
        label->setWordWrap(true);
        grid->addWidget(label, grid->rowCount(), 0, 1, grid->columnCount());
    }
    return dialog;
}

std::vector<Url> chosen(QFileDialog& dialog) {
    std::vector<Url> urls;
    for (const QString& file : dialog.selectedFiles()) urls.push_back(Url::fromFilePath(file.toStdString()));
    return urls;
}
}  // namespace

std::vector<Url> chooseAudioFiles(QWidget* parent) {
    std::unique_ptr<QFileDialog> dialog(panel(
        parent, QStringLiteral("Add audio at the playhead"),
        QStringLiteral("Choose music, voice recordings, effects or a video with sound. Each file gets its own track."),
        QStringLiteral("Add audio")));
    dialog->setFileMode(QFileDialog::ExistingFiles);
    if (dialog->exec() != QDialog::Accepted) return {};
    return chosen(*dialog);
}

std::optional<Url> locateRecording(QWidget* parent, const Url& recording) {
    std::unique_ptr<QFileDialog> dialog(
        panel(parent, QString::fromStdString("Locate " + recording.lastPathComponent()),
              QStringLiteral("Kelmo will reconnect all audio edits from this recording and keep their timing."),
              QStringLiteral("Reconnect")));
    dialog->setFileMode(QFileDialog::ExistingFile);
    if (dialog->exec() != QDialog::Accepted) return std::nullopt;
    const auto urls = chosen(*dialog);
    // An accepted panel without a selection counts as no choice, which also keeps front() off an
    // empty vector.
    if (urls.empty()) return std::nullopt;
    return urls.front();
}

}  // namespace kelmo
