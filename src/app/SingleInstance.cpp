#include "app/SingleInstance.h"

#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTimer>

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

QString SingleInstance::socketPath() {
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QDir(QFile::decodeName(runtime)).exists())
        return QFile::decodeName(runtime) + QStringLiteral("/kelmo.socket");
    const QString folder = privateFolder();
    return folder.isEmpty() ? QString() : folder + QStringLiteral("/kelmo.socket");
}

SingleInstance::SingleInstance(QString path, QObject* parent) : QObject(parent), path_(std::move(path)) {}

SingleInstance::~SingleInstance() {
    if (server_) server_->close();
}

bool SingleInstance::forward(const std::vector<std::string>& absolutePaths) {
    if (path_.isEmpty()) return false;
    QLocalSocket socket;
    socket.connectToServer(path_);
    if (!socket.waitForConnected(kConnectMilliseconds)) return false;
    const std::string message = encodeForwardedLaunch(absolutePaths);
    socket.write(message.data(), qint64(message.size()));
    if (!socket.waitForBytesWritten(kMessageMilliseconds)) return false;
    socket.disconnectFromServer();
    if (socket.state() != QLocalSocket::UnconnectedState) socket.waitForDisconnected(kConnectMilliseconds);
    return true;
}

bool SingleInstance::listen(Handler handler) {
    if (path_.isEmpty()) return false;
    handler_ = std::move(handler);
    server_ = new QLocalServer(this);
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    // Nobody answered on the socket, so a file left there is from a run that ended.
    QLocalServer::removeServer(path_);
    if (!server_->listen(path_)) return false;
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
