#pragma once
// The machine's power profile as power-profiles-daemon reports it ("power-saver",
// "balanced", "performance"), followed as it changes; empty where the daemon does not
// run.
#include <QObject>
#include <QString>

namespace kelmo {

class PowerProfile : public QObject {
    Q_OBJECT

public:
    explicit PowerProfile(QObject* parent = nullptr);
    QString active() const { return active_; }

signals:
    void changed();

private slots:
    void propertiesChanged(const QString& interface, const QVariantMap& changed, const QStringList& invalidated);

private:
    QString active_;
};

}  // namespace kelmo
