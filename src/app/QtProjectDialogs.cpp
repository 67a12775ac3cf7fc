#include "app/QtProjectDialogs.h"

#include "ui/Appearance.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "platform/dispatch/Cancellation.h"

namespace kelmo {

namespace {

QString text(const std::string& value) { return QString::fromStdString(value); }

// A file dialog that may also accept the folders selected in it: the Open button
// takes every selected item that exists, where Qt's own dialog would enter a folder.
class FilesAndFoldersDialog final : public QFileDialog {
public:
    using QFileDialog::QFileDialog;
    bool foldersToo = false;

protected:
    void accept() override {
        if (foldersToo) {
            const QStringList chosen = selectedFiles();
            const bool allExist = !chosen.isEmpty() && std::all_of(chosen.begin(), chosen.end(), [](const QString& path) {
                return QFileInfo::exists(path);
            });
            if (allExist) {
                QDialog::accept();
                return;
            }
        }
        QFileDialog::accept();
    }
};

// Keeps the accept button's word: Qt's dialog says "Open" whenever a folder is selected
// or typed, but a panel that takes folders takes them with its own word. The word is
// put back after each change that makes the dialog set it, once its own handlers ran.
void keepAcceptLabel(QFileDialog& dialog, const QString& label) {
    auto* box = dialog.findChild<QDialogButtonBox*>();
    QPushButton* button = box ? box->button(QDialogButtonBox::Open) : nullptr;
    if (!button) return;
    const QPointer<QPushButton> guarded(button);
    const auto relabel = [guarded, label] {
        if (guarded && guarded->text() != label) guarded->setText(label);
        QTimer::singleShot(0, guarded, [guarded, label] {
            if (guarded && guarded->text() != label) guarded->setText(label);
        });
    };
    QObject::connect(&dialog, &QFileDialog::currentChanged, button, relabel);
    QObject::connect(&dialog, &QFileDialog::directoryEntered, button, relabel);
    if (auto* field = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
        QObject::connect(field, &QLineEdit::textChanged, button, relabel);
    for (auto* view : dialog.findChildren<QAbstractItemView*>())
        if (view->selectionModel())
            QObject::connect(view->selectionModel(), &QItemSelectionModel::selectionChanged, button, relabel);
}

// The filter for files of these extensions, in either letter case. A panel without a
// file-type filter still names what it lists, so its type row is not left empty.
QStringList nameFilters(const std::vector<std::string>& extensions) {
    if (extensions.empty()) return {"All files (*)"};
    QStringList patterns;
    for (const auto& extension : extensions) {
        patterns << "*." + text(extension);
        patterns << "*." + text(extension).toUpper();
    }
    return {"Kelmo files (" + patterns.join(' ') + ")"};
}

// A row added below the dialog's own controls.
void addRow(QFileDialog& dialog, QWidget* row) {
    if (auto* grid = qobject_cast<QGridLayout*>(dialog.layout()))
        grid->addWidget(row, grid->rowCount(), 0, 1, grid->columnCount());
}

void addMessage(QFileDialog& dialog, const std::optional<std::string>& message) {
    if (!message || message->empty()) return;
    auto* label = new QLabel(text(*message));
    label->setWordWrap(true);
    addRow(dialog, label);
}

// The folder holding what was chosen, where the next panel opens: the chosen item may
// have been typed as a path far from the folder the panel was showing.
QString folderOf(const QString& chosen) { return QFileInfo(chosen).absolutePath(); }

std::vector<Url> urlsOf(const QStringList& paths) {
    std::vector<Url> urls;
    for (const auto& path : paths) {
        const bool folder = QFileInfo(path).isDir();
        urls.push_back(Url::fromFilePath(path.toStdString(), folder));
    }
    return urls;
}

}  // namespace

QString QtProjectDialogs::startFolder() const { return lastFolder_.isEmpty() ? QDir::homePath() : lastFolder_; }

std::vector<Url> QtProjectDialogs::choose(const OpenPanel& panel) {
    FilesAndFoldersDialog dialog(parent_, text(panel.title));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    if (panel.files) {
        dialog.setFileMode(panel.multiple ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
        dialog.foldersToo = panel.folders;
        dialog.setNameFilters(nameFilters(panel.extensions));
    } else {
        dialog.setFileMode(QFileDialog::Directory);
        dialog.setOption(QFileDialog::ShowDirsOnly);
    }
    dialog.setOption(QFileDialog::ReadOnly, !panel.createFolders);  // no new folder either
    dialog.setOption(QFileDialog::DontResolveSymlinks, !panel.resolvesLinks);
    if (panel.prompt) dialog.setLabelText(QFileDialog::Accept, text(*panel.prompt));
    dialog.setDirectory(startFolder());
    if (panel.prompt && panel.files && panel.folders) keepAcceptLabel(dialog, text(*panel.prompt));
    addMessage(dialog, panel.message);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) throw Cancelled{};
    lastFolder_ = folderOf(dialog.selectedFiles().front());
    return urlsOf(dialog.selectedFiles());
}

Url QtProjectDialogs::chooseSaveLocation(const SavePanel& panel) {
    QFileDialog dialog(parent_, text(panel.title));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilters(nameFilters(panel.extensions));
    if (!panel.extensions.empty()) dialog.setDefaultSuffix(text(panel.extensions.front()));
    dialog.setDirectory(startFolder());
    dialog.selectFile(text(panel.suggestedName));
    addMessage(dialog, panel.message);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) throw Cancelled{};
    lastFolder_ = folderOf(dialog.selectedFiles().front());
    return Url::fromFilePath(dialog.selectedFiles().front().toStdString());
}

FolderChoice QtProjectDialogs::chooseProjectFolder(const FolderPanel& panel) {
    QFileDialog dialog(parent_, text(panel.title));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    dialog.setLabelText(QFileDialog::Accept, text(panel.prompt));
    dialog.setDirectory(startFolder());
    addMessage(dialog, panel.message);

    // The name row: a label and a 280-point field, 10 points apart, inset 8 points
    // above and below and 12 at the sides.
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(12, 8, 12, 8);
    layout->setSpacing(10);
    auto* label = new QLabel("Project name");
    auto* field = new QLineEdit(text(panel.name));
    field->setObjectName("projectName");
    field->setPlaceholderText("Project name");
    field->setAccessibleName("Project name");
    field->setFixedWidth(280);
    label->setBuddy(field);
    layout->addWidget(label);
    layout->addWidget(field);
    layout->addStretch();
    row->setFixedHeight(row->sizeHint().height());
    addRow(dialog, row);
    QTimer::singleShot(0, field, [field] { field->setFocus(Qt::OtherFocusReason); });

    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) throw Cancelled{};
    lastFolder_ = QFileInfo(dialog.selectedFiles().front()).absoluteFilePath();  // the project goes inside it
    return {Url::fromFilePath(dialog.selectedFiles().front().toStdString(), true), field->text().toStdString()};
}

std::size_t QtProjectDialogs::ask(const Alert& alert) {
    if (alert.details) return askWithDetails(alert);
    QMessageBox box(parent_);
    box.setIcon(QMessageBox::Warning);
    box.setText(text(alert.message));
    box.setInformativeText(text(alert.informative));
    std::vector<QPushButton*> buttons;
    for (std::size_t i = 0; i < alert.buttons.size(); ++i) {
        const auto role = alert.cancelButton == i          ? QMessageBox::RejectRole
                          : alert.destructiveButton == i    ? QMessageBox::DestructiveRole
                                                            : QMessageBox::AcceptRole;
        buttons.push_back(box.addButton(text(alert.buttons[i]), role));
    }
    if (!buttons.empty()) box.setDefaultButton(buttons.front());
    if (alert.cancelButton && *alert.cancelButton < buttons.size()) box.setEscapeButton(buttons[*alert.cancelButton]);
    box.exec();
    for (std::size_t i = 0; i < buttons.size(); ++i)
        if (box.clickedButton() == buttons[i]) return i;
    return alert.cancelButton.value_or(buttons.empty() ? 0 : buttons.size() - 1);
}

std::size_t QtProjectDialogs::askWithDetails(const Alert& alert) {
    // A message box has no place for a scrolling text of a fixed size, so this alert
    // is a dialog of its own with the same parts: message, information, the text and
    // the buttons, the first the default and the cancel button Escape's.
    QDialog dialog(parent_);
    dialog.setWindowTitle(QApplication::applicationName());
    auto* layout = new QVBoxLayout(&dialog);
    auto* message = new QLabel(text(alert.message));
    message->setObjectName("message");
    QFont bold = message->font();
    bold.setBold(true);
    message->setFont(bold);
    message->setWordWrap(true);
    layout->addWidget(message);
    auto* information = new QLabel(text(alert.informative));
    information->setObjectName("information");
    information->setWordWrap(true);
    layout->addWidget(information);
    auto* details = new QPlainTextEdit(text(*alert.details));
    details->setObjectName("details");
    details->setReadOnly(true);
    details->setFixedSize(380, 154);
    details->setAccessibleName(text(alert.detailsLabel));
    details->setFont(textFont(TextStyle::caption));  // the small system size
    layout->addWidget(details);

    auto* row = new QDialogButtonBox;
    std::optional<std::size_t> pressed;
    for (std::size_t i = 0; i < alert.buttons.size(); ++i) {
        const auto role = alert.cancelButton == i ? QDialogButtonBox::RejectRole : QDialogButtonBox::AcceptRole;
        QPushButton* button = row->addButton(text(alert.buttons[i]), role);
        if (i == 0) button->setDefault(true);
        QObject::connect(button, &QPushButton::clicked, &dialog, [&dialog, &pressed, i] {
            pressed = i;
            dialog.done(QDialog::Accepted);
        });
    }
    layout->addWidget(row);
    dialog.exec();  // Escape rejects: the cancel button's answer
    return pressed.value_or(alert.cancelButton.value_or(alert.buttons.empty() ? 0 : alert.buttons.size() - 1));
}

}  // namespace kelmo
