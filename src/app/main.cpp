// Kelmo's entry. A launch while Kelmo already runs on the same display hands its files
// to the running one and ends; otherwise this becomes the running one: the one studio for the whole
// run, persistent over the user's defaults, and its window.
#include <QApplication>
#include <QDir>

#include <cstdio>

#include "ui/Appearance.h"
#include "app/ForwardedLaunch.h"
#include "ui/Icons.h"
#include "app/Kelmo.h"
#include "app/LifeCycle.h"
#include "app/QtProjectDialogs.h"
#include "ui/RevealInFiles.h"
#include "app/SingleInstance.h"
#include "app/StudioWindow.h"
#include "platform/core/FreedMemory.h"
#include "platform/core/Product.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/files/SafeFile.h"
#include "platform/qt/audio/QtAudioOutput.h"
#include "platform/qt/QtMainExecutor.h"
#include "platform/qt/QuitSignals.h"
#include "projects/FileAccess.h"
#include "studio/LivePlayback.h"

int main(int argc, char** argv) {
    kelmo::limitRetainedMemory();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QString::fromLatin1(kelmo::kProductName));
    QApplication::setDesktopFileName(QStringLiteral("kelmo"));
    kelmo::applyDarkAppearance(app);
    QApplication::setWindowIcon(kelmo::applicationIcon());

    // Every argument is a file to open; the platform's own were taken by QApplication.
    std::vector<std::string> arguments;
    const QStringList given = QApplication::arguments();
    for (qsizetype i = 1; i < given.size(); ++i) arguments.push_back(QFile::encodeName(given[i]).toStdString());
    const auto paths = kelmo::absoluteLaunchPaths(arguments, QFile::encodeName(QDir::currentPath()).toStdString());

    // One window per display: a launch on a display where Kelmo runs goes to its window,
    // and says so on standard error, as it does when that window would not take it.
    const QString display = kelmo::SingleInstance::currentDisplay();
    kelmo::SingleInstance instance(kelmo::SingleInstance::socketPath(display));
    const kelmo::SingleInstance::Handover handover = instance.forward(paths);
    if (const QString note = kelmo::SingleInstance::handoverNote(handover, display); !note.isEmpty())
        std::fprintf(stderr, "kelmo: %s\n", note.toLocal8Bit().constData());
    using Outcome = kelmo::SingleInstance::Handover::Outcome;
    if (handover.outcome == Outcome::handedOver) return 0;
    if (handover.outcome == Outcome::refused) return 1;
    // A logout, `kill` or a closed terminal quits as Quit does: the document is flushed first.
    kelmo::QuitSignals quitSignals;

    kelmo::QtMainExecutor main;
    kelmo::FileUserDefaults defaults(kelmo::FileUserDefaults::standardFolder());
    kelmo::QtProjectDialogs dialogs;
    kelmo::StudioEnvironment environment{&main, true, &defaults, 0};
    environment.resources = KELMO_RESOURCES;
    environment.dialogs = &dialogs;
    environment.revealInFiles = [](const kelmo::Url& file) { kelmo::revealInFiles(file); };
    // The main viewer's clip player, with preview sound on the machine's device.
    kelmo::LivePlayback::Options playback;
    playback.audio = std::make_shared<kelmo::QtAudioOutput>();
    environment.player = std::make_shared<kelmo::LivePlayback>(main, playback);
    environment.fileAccess = &kelmo::FileAccess::shared();
    kelmo::ProjectActions actions;
    actions.stopAllFileAccess = [] { kelmo::FileAccess::shared().stopAllFileAccess(); };
    kelmo::Kelmo kelmo(environment, actions);

    kelmo::StudioWindow window(kelmo, KELMO_RESOURCES);
    dialogs.setParent(&window);
    kelmo::LifeCycle lifeCycle(kelmo);
    const bool listening = instance.listen([&](std::vector<kelmo::Url> urls) {
        kelmo::LifeCycle::raise(window);
        for (const auto& url : urls) kelmo.openURL(url);
    });
    if (!listening)
        std::fprintf(stderr, "kelmo: later launches on display %s cannot reach this window (%s); each opens its own.\n",
                     display.toLocal8Bit().constData(), instance.listenError().toLocal8Bit().constData());

    lifeCycle.didFinishLaunching(window);
    kelmo.studio().restoreWorkingSet();
    for (const auto& path : paths)
        if (auto url = kelmo::Url::fromFilePath(path); kelmo::isSafeLocalFileURL(url)) kelmo.openURL(url);
    return QApplication::exec();
}
