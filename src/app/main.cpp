// Kelmo's entry: one application model for the whole run, restored from the last
// session. Until the main window lands, a single window shows the product's name and
// the studio's status line.
#include <QApplication>
#include <QLabel>
#include <QPalette>
#include <QStyleFactory>
#include <QVBoxLayout>
#include <QWidget>

#include "app/QtProjectDialogs.h"
#include "app/RevealInFiles.h"
#include "platform/core/Product.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/qt/QtMainExecutor.h"
#include "studio/Studio.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QString::fromStdString(kelmo::kProductName));
    QApplication::setStyle(QStyleFactory::create("Fusion"));
    QPalette dark;
    dark.setColor(QPalette::Window, QColor(28, 28, 30));
    dark.setColor(QPalette::WindowText, QColor(235, 235, 240));
    QApplication::setPalette(dark);

    kelmo::QtMainExecutor main;
    kelmo::FileUserDefaults defaults(kelmo::FileUserDefaults::standardFolder());
    kelmo::QtProjectDialogs dialogs;
    kelmo::StudioEnvironment environment{&main, true, &defaults, 0};
    environment.resources = KELMO_RESOURCES;
    environment.dialogs = &dialogs;
    environment.revealInFiles = kelmo::revealInFiles;
    kelmo::Studio studio(environment);

    QWidget window;
    dialogs.setParent(&window);
    window.setWindowTitle(QString::fromStdString(kelmo::kProductName));
    auto* layout = new QVBoxLayout(&window);
    auto* title = new QLabel(QString::fromStdString(kelmo::kProductName));
    title->setAlignment(Qt::AlignCenter);
    QFont font = title->font();
    font.setPointSize(48);
    font.setItalic(true);
    title->setFont(font);
    auto* status = new QLabel;
    status->setAlignment(Qt::AlignCenter);
    layout->addWidget(title, 1);
    layout->addWidget(status);

    auto showStatus = [&] {
        const auto& text = studio.issue() ? studio.issue() : studio.message();
        status->setText(QString::fromStdString(text.value_or("")));
    };
    QObject::connect(&studio, &kelmo::Studio::changed, &window, [&](kelmo::Studio::Property property) {
        if (property == kelmo::Studio::Property::issue || property == kelmo::Studio::Property::message) showStatus();
    });

    window.resize(1260, 830);
    window.setMinimumSize(940, 650);
    window.show();
    studio.restoreWorkingSet();
    showStatus();
    return QApplication::exec();
}
