#pragma once
// One running Kelmo per user and display: the first launch on a display listens on a
// local socket in the user's runtime folder named after that display; a later launch
// on the same display hands its files to it over that socket and exits, while a
// launch on another display (a remote desktop beside a local one) opens its own
// window. The socket is open to the same user only, and what arrives on it is outside
// input: the peer must be of the same user, a message is bounded and must be complete
// within two seconds, and only what the forwarded-launch decoder accepts reaches the
// handler.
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

    // What became of a launch offered to a running instance.
    struct Handover {
        enum class Outcome { noInstance, handedOver, refused };
        Outcome outcome = Outcome::noInstance;
        QString reason;  // why a refused launch did not get through
    };

    // The display a launch shows its window on, as the window system names it: the
    // Wayland display on Wayland, the X display (without its screen) on X, else the
    // Wayland display or the X display the environment names, else the platform's
    // name. `platform` is the Qt platform in use ("xcb", "wayland", "offscreen", ...).
    static QString displayName(const QString& platform, const QString& waylandDisplay, const QString& xDisplay);
    // The display of this process, from the running application's platform and the
    // environment.
    static QString currentDisplay();
    // The socket of this user on `display`: $XDG_RUNTIME_DIR/kelmo-<display>.socket, or
    // one in a private folder of the temporary folder when the runtime folder is not
    // set; empty when there is no safe place for it.
    static QString socketPath(const QString& display = currentDisplay());
    // The one line a launch writes on standard error when a running instance took it
    // or would not take it; empty when none runs.
    static QString handoverNote(const Handover& handover, const QString& display);

    explicit SingleInstance(QString path = socketPath(), QObject* parent = nullptr);
    ~SingleInstance() override;

    // Hands the paths to a running instance.
    Handover forward(const std::vector<std::string>& absolutePaths);
    // Starts listening; every accepted message is handed to `handler`. False, with
    // `listenError` saying why, when the socket cannot be made.
    bool listen(Handler handler);
    const QString& path() const { return path_; }
    const QString& listenError() const { return listenError_; }

private:
    void accept();
    void read(QLocalSocket* socket);

    QString path_;
    QString listenError_;
    QLocalServer* server_ = nullptr;
    Handler handler_;
};

}  // namespace kelmo
