#pragma once
// One running Kelmo per user: the first launch listens on a local socket in the
// user's runtime folder; a later launch hands its files to it over that socket and
// exits. The socket is open to the same user only, and what arrives on it is outside
// input: the peer must be of the same user, a message is bounded and must be
// complete within two seconds, and only what the forwarded-launch decoder accepts
// reaches the handler.
#include <QObject>
#include <QString>

#include <functional>
#include <string>
#include <vector>

#include "platform/core/Url.h"

class QLocalServer;
class QLocalSocket;

namespace kelmo {

class SingleInstance : public QObject {
    Q_OBJECT

public:
    using Handler = std::function<void(std::vector<Url>)>;

    // The socket of this user: $XDG_RUNTIME_DIR/kelmo.socket, or one in a private
    // folder of the temporary folder when the runtime folder is not set.
    static QString socketPath();

    explicit SingleInstance(QString path = socketPath(), QObject* parent = nullptr);
    ~SingleInstance() override;

    // Hands the paths to a running instance; true when one took them.
    bool forward(const std::vector<std::string>& absolutePaths);
    // Starts listening; every accepted message is handed to `handler`.
    bool listen(Handler handler);
    const QString& path() const { return path_; }

private:
    void accept();
    void read(QLocalSocket* socket);

    QString path_;
    QLocalServer* server_ = nullptr;
    Handler handler_;
};

}  // namespace kelmo
