#include "ui/RevealInFiles.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDBusConnection>
#include <QDesktopServices>
#include <QElapsedTimer>
#include <QObject>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

#include "ui/TestApplication.h"
#include "support/BoxWriter.h"

namespace kelmo {
namespace {

// Receives what would be handed to the desktop for opening.
class Opened : public QObject {
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    void open(const QUrl& url) { urls << url; }
};

// A file manager on the bus: what it was asked to show.
class FileManager : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")
public:
    QStringList shown;
    QString startup = "unset";
public slots:
    Q_SCRIPTABLE void ShowItems(const QStringList& uris, const QString& startupId) {
        shown = uris;
        startup = startupId;
    }
};

bool runUntil(const std::function<bool()>& done) {
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < 10'000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

// A file whose name a shell would take apart.
Url awkwardFile(const test::ScratchFolder& folder) {
    return folder.write("IMG 1 'quoted' $(name) `x`; rm.jpg", std::string_view("x"));
}

// Each test reaches the file manager over a bus of its own, so none depends on
// another's (or on the session's).
TEST(RevealInFiles, WithoutAFileManagerOnTheBusTheFolderOpens) {
    test::application();
    Opened opened;
    QDesktopServices::setUrlHandler("file", &opened, "open");
    test::ScratchFolder folder;
    const QDBusConnection missing =
        QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonexistent/kelmo-test-bus"), QStringLiteral("missing"));
    ASSERT_FALSE(missing.isConnected());
    revealInFiles({awkwardFile(folder)}, missing);
    ASSERT_TRUE(runUntil([&] { return !opened.urls.isEmpty(); }));
    EXPECT_EQ(opened.urls[0], QUrl::fromLocalFile(QString::fromStdString(folder.path())));
    QDesktopServices::unsetUrlHandler("file");
}

TEST(RevealInFiles, AFileManagerOnTheBusShowsTheFileItself) {
    // A bus of this test's own, with a file manager that only notes what it is asked.
    if (QStandardPaths::findExecutable("dbus-daemon").isEmpty())
        GTEST_SKIP() << "starting a bus of its own needs dbus-daemon, which this machine does not have";
    QProcess daemon;
    daemon.start("dbus-daemon", {"--session", "--nofork", "--print-address"});
    ASSERT_TRUE(daemon.waitForStarted(5000));
    ASSERT_TRUE(daemon.waitForReadyRead(5000));
    const QByteArray address = daemon.readLine().trimmed();
    test::application();
    FileManager manager;
    QDBusConnection bus = QDBusConnection::connectToBus(QString::fromUtf8(address), QStringLiteral("own"));
    ASSERT_TRUE(bus.isConnected());
    ASSERT_TRUE(bus.registerService("org.freedesktop.FileManager1"));
    ASSERT_TRUE(bus.registerObject("/org/freedesktop/FileManager1", &manager, QDBusConnection::ExportScriptableSlots));
    Opened opened;
    QDesktopServices::setUrlHandler("file", &opened, "open");

    test::ScratchFolder folder;
    const Url file = awkwardFile(folder);
    revealInFiles({file}, bus);
    ASSERT_TRUE(runUntil([&] { return !manager.shown.isEmpty(); }));
    EXPECT_EQ(manager.shown, QStringList{QString::fromStdString(file.string())});
    EXPECT_EQ(manager.startup, "");
    // The reply reaches the caller too; the folder is not opened as well.
    QElapsedTimer settle;
    settle.start();
    while (settle.elapsed() < 300) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_TRUE(opened.urls.isEmpty());

    // Many files at once: one call selecting the first hundred, in order.
    std::vector<Url> many;
    for (int i = 0; i < 150; ++i) many.push_back(folder.write("out " + std::to_string(i) + ".jpg", std::string_view("x")));
    manager.shown.clear();
    revealInFiles(many, bus);
    ASSERT_TRUE(runUntil([&] { return !manager.shown.isEmpty(); }));
    ASSERT_EQ(manager.shown.size(), qsizetype(kRevealLimit));
    EXPECT_EQ(manager.shown.front(), QString::fromStdString(many.front().string()));
    EXPECT_EQ(manager.shown.back(), QString::fromStdString(many[kRevealLimit - 1].string()));
    QDesktopServices::unsetUrlHandler("file");
    daemon.kill();
    daemon.waitForFinished();
}

}  // namespace
}  // namespace kelmo

#include "RevealInFiles_test.moc"
