/*
 * Sends one asynchronous ShowItems call over the session bus and falls back to opening the
 * containing folder, at once when there is no bus, or later when the reply is an error.
 */
#include "app/RevealInFiles.h"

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

void revealInFiles(const Url& file) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        openFolder(file);
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall("org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
                                                       "org.freedesktop.FileManager1", "ShowItems");
    call << QStringList{QString::fromStdString(file.string())} << QString();
    // The watcher has no parent, so it outlives this function and is deleted in its own callback,
    // which copies the file because the caller's reference may be gone by then.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), nullptr);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, [file](QDBusPendingCallWatcher* finished) {
        if (QDBusPendingReply<>(*finished).isError()) openFolder(file);
        finished->deleteLater();
    });
}

}  // namespace kelmo
