#pragma once
// The desktop's accessibility settings that the program's look follows: reduced
// motion and increased contrast. They are read from the desktop portal where it
// publishes them (the freedesktop appearance keys, or GNOME's own), and follow its
// change signal; without a portal, or for a key it does not publish, both are off.
#include <QObject>
#include <QString>
#include <QVariant>
#include <QDBusVariant>

#include <map>

namespace kelmo {

class DesktopSettings : public QObject {
    Q_OBJECT

public:
    // The one instance; it asks the portal the first time it is made.
    static DesktopSettings& shared();

    bool reduceMotion() const { return reduceMotion_; }
    bool increasedContrast() const { return increasedContrast_; }
    // Reduced transparency: no desktop publishes it, so it is off.
    bool reduceTransparency() const { return false; }

    // Sets both values, as a portal reply would (tests, and the replies themselves).
    void set(bool reduceMotion, bool increasedContrast);

    // What the portal's values say, keyed by "namespace/key"; a key that is absent
    // or of another type counts as not set.
    using Values = std::map<QString, QVariant>;
    static bool reduceMotionFrom(const Values& values);
    static bool increasedContrastFrom(const Values& values);

signals:
    void changed();

private:
    DesktopSettings();
    void ask();
    void apply();

    Values values_;
    bool reduceMotion_ = false, increasedContrast_ = false;

private slots:
    void settingChanged(const QString& space, const QString& key, const QDBusVariant& value);
};

}  // namespace kelmo
