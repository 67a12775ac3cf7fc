#include "app/SingleInstance.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTimer>
#include <QUrl>

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include "app/ForwardedLaunch.h"

namespace kelmo {

namespace {
constexpr int kConnectMilliseconds = 500;
constexpr int kMessageMilliseconds = 2000;

// The peer's user, from the socket's credentials.
bool sameUser(QLocalSocket& socket) {
    ucred credentials{};
    socklen_t size = sizeof credentials;
    const int descriptor = int(socket.socketDescriptor());
    if (descriptor < 0 || ::getsockopt(descriptor, SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0) return false;
    return credentials.uid == ::getuid();
}

// A folder of our own in the temporary folder: made 0700, and refused when it is a
// link or belongs to someone else.
QString privateFolder() {
    const QString folder = QDir::tempPath() + QStringLiteral("/kelmo-") + QString::number(::getuid());
    const QByteArray local = QFile::encodeName(folder);
    ::mkdir(local.constData(), 0700);
    struct stat info {};
    if (::lstat(local.constData(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::getuid()) return {};
    ::chmod(local.constData(), 0700);
    return folder;
}
}  // namespace

namespace {
// An X display without its screen, and with "unix:" (the local socket) said the short
// way: ":0", ":0.0" and "unix:0.1" are one display, "localhost:10.0" (a forwarded one)
// another.
QString xServer(const QString& display) {
    const qsizetype colon = display.lastIndexOf(QLatin1Char(':'));
    if (colon < 0) return display;
    QString host = display.left(colon);
    if (host == QLatin1String("unix")) host.clear();
    QString number = display.mid(colon + 1);
    if (const qsizetype dot = number.indexOf(QLatin1Char('.')); dot >= 0) number.truncate(dot);
    return host + QLatin1Char(':') + number;
}
// Why a running instance did not take a launch, in words: a wait that ran out leaves
// the socket still connecting or sending, without an error of Qt's own.
QString refusal(const QLocalSocket& socket) {
    if (socket.error() == QLocalSocket::SocketTimeoutError || socket.error() == QLocalSocket::UnknownSocketError)
        return QStringLiteral("it did not answer in time");
    if (socket.error() == QLocalSocket::SocketAccessError) return QStringLiteral("its socket is closed to this launch");
    return socket.errorString();
}
}  // namespace

QString SingleInstance::displayName(const QString& platform, const QString& waylandDisplay, const QString& xDisplay) {
    if (platform.startsWith(QLatin1String("wayland")))
        return waylandDisplay.isEmpty() ? QStringLiteral("wayland-0") : waylandDisplay;
    if (platform == QLatin1String("xcb") && !xDisplay.isEmpty()) return xServer(xDisplay);
    if (!waylandDisplay.isEmpty()) return waylandDisplay;
    if (!xDisplay.isEmpty()) return xServer(xDisplay);
    return platform;
}

QString SingleInstance::currentDisplay() {
    const QString platform = qobject_cast<QGuiApplication*>(QCoreApplication::instance())
                                 ? QGuiApplication::platformName()
                                 : QString();
    return displayName(platform, qEnvironmentVariable("WAYLAND_DISPLAY"), qEnvironmentVariable("DISPLAY"));
}

QString SingleInstance::socketPath(const QString& display) {
    // The display as a file name: every character but letters, digits and "-._~"
    // percent-encoded, so two displays never share a socket.
    const QString name = QStringLiteral("/kelmo-") + QString::fromLatin1(QUrl::toPercentEncoding(display)) +
                         QStringLiteral(".socket");
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QDir(QFile::decodeName(runtime)).exists()) return QFile::decodeName(runtime) + name;
    const QString folder = privateFolder();
    return folder.isEmpty() ? QString() : folder + name;
}

QString SingleInstance::handoverNote(const Handover& handover, const QString& display) {
    switch (handover.outcome) {
        case Handover::Outcome::handedOver:
            return QStringLiteral("Kelmo already runs on display %1: this launch went to its window.").arg(display);
        case Handover::Outcome::refused:
            return QStringLiteral("Kelmo runs on display %1 but did not take this launch (%2). Nothing was opened; "
                                  "try again.")
                .arg(display, handover.reason);
        case Handover::Outcome::noInstance: break;
    }
    return {};
}

SingleInstance::SingleInstance(QString path, QObject* parent) : QObject(parent), path_(std::move(path)) {}

SingleInstance::~SingleInstance() {
    if (server_) server_->close();
}

SingleInstance::Handover SingleInstance::forward(const std::vector<std::string>& absolutePaths) {
    using Outcome = Handover::Outcome;
    if (path_.isEmpty()) return {};
    QLocalSocket socket;
    socket.connectToServer(path_);
    if (!socket.waitForConnected(kConnectMilliseconds)) {
        // No socket, or one nobody listens on (left by a run that ended): none runs.
        const auto error = socket.error();
        if (error == QLocalSocket::ServerNotFoundError || error == QLocalSocket::ConnectionRefusedError) return {};
        return {Outcome::refused, refusal(socket)};
    }
    const std::string message = encodeForwardedLaunch(absolutePaths);
    socket.write(message.data(), qint64(message.size()));
    if (!socket.waitForBytesWritten(kMessageMilliseconds)) return {Outcome::refused, refusal(socket)};
    socket.disconnectFromServer();
    if (socket.state() != QLocalSocket::UnconnectedState) socket.waitForDisconnected(kConnectMilliseconds);
    return {Outcome::handedOver, {}};
}

bool SingleInstance::listen(Handler handler) {
    if (path_.isEmpty()) {
        listenError_ = QStringLiteral("there is no private folder for its socket");
        return false;
    }
    handler_ = std::move(handler);
    server_ = new QLocalServer(this);
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    // Nobody answered on the socket, so a file left there is from a run that ended.
    QLocalServer::removeServer(path_);
    if (!server_->listen(path_)) {
        listenError_ = server_->errorString();
        return false;
    }
    connect(server_, &QLocalServer::newConnection, this, &SingleInstance::accept);
    return true;
}

void SingleInstance::accept() {
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        if (!sameUser(*socket)) {
            socket->abort();
            continue;
        }
        socket->setReadBufferSize(qint64(kForwardedMessageLimit) + 4);
        QTimer::singleShot(kMessageMilliseconds, socket, [socket] { socket->abort(); });
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { read(socket); });
        read(socket);
    }
}

void SingleInstance::read(QLocalSocket* socket) {
    if (socket->bytesAvailable() < 4) return;
    const QByteArray prefix = socket->peek(4);
    const auto length = forwardedPayloadLength(std::string_view(prefix.constData(), 4));
    if (!length) {
        socket->abort();
        return;
    }
    if (socket->bytesAvailable() < qint64(*length) + 4) return;
    socket->read(4);
    const QByteArray payload = socket->read(qint64(*length));
    socket->abort();  // one message a connection
    auto urls = decodeForwardedLaunch(std::string_view(payload.constData(), std::size_t(payload.size())));
    if (urls && handler_) handler_(std::move(*urls));
}

}  // namespace kelmo
