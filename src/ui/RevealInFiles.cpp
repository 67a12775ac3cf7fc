/*
 * Turns a list of files into one D-Bus ShowItems call and falls back to opening the first file's
 * folder on the desktop, either at once when the bus is not connected or later when the call's
 * reply is an error. The single-file and session-bus overloads both end in the overload that takes
 * a bus.
 */
#include "ui/RevealInFiles.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDesktopServices>
#include <QUrl>

namespace kelmo {

namespace {

void openFolder(const Url& file) {
    QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(file.deletingLastPathComponent().path())));
}

}  // namespace

void revealInFiles(const std::vector<Url>& files) { revealInFiles(files, QDBusConnection::sessionBus()); }

void revealInFiles(const std::vector<Url>& files, const QDBusConnection& bus) {
    if (files.empty()) return;
    const Url first = files.front();
    if (!bus.isConnected()) {
        openFolder(first);
        return;
    }
    QStringList uris;
    for (std::size_t i = 0; i < files.size() && i < kRevealLimit; ++i) uris << QString::fromStdString(files[i].string());
    QDBusMessage call = QDBusMessage::createMethodCall("org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
                                                       "org.freedesktop.FileManager1", "ShowItems");
    call << uris << QString();
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), nullptr);
    // The handler runs from the event loop after this function has returned, so it holds its own
    // copy of the first file. The watcher has no parent and frees itself here.
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, [first](QDBusPendingCallWatcher* finished) {
        if (QDBusPendingReply<>(*finished).isError()) openFolder(first);
        finished->deleteLater();
    });
}

void revealInFiles(const Url& file) { revealInFiles(std::vector<Url>{file}); }

}  // namespace kelmo
