/*
 * Keeps two flags, reduced motion and increased contrast, in step with the desktop portal over
 * D-Bus. Construction subscribes to the portal's change signal and then requests the current
 * values asynchronously. Both the reply and later signals write into one map under
 * "namespace/key", and the two flags are recomputed from that whole map, with changed emitted only
 * if one of them differs. Until the reply arrives both flags are false, so code that reads them
 * early must also listen for changed.
 */
#include "ui/DesktopSettings.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QStringList>

#include <optional>

namespace kelmo {

namespace {
const QString kService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kInterface = QStringLiteral("org.freedesktop.portal.Settings");
// Used both as the argument of ReadAll and as the filter for change signals, so a key outside
// these namespaces never reaches values_ by a signal.
const QStringList kNamespaces = {QStringLiteral("org.freedesktop.appearance"),
                                 QStringLiteral("org.gnome.desktop.interface"),
                                 QStringLiteral("org.gnome.desktop.a11y.interface")};

// Portals wrap values in a variant, some in two.
QVariant unwrap(QVariant value) {
    // Peels every layer: a variant holding a variant holding uint 1 ends as uint 1, which the
    // exact type checks below depend on.
    while (value.canConvert<QDBusVariant>() && value.userType() == qMetaTypeId<QDBusVariant>())
        value = value.value<QDBusVariant>().variant();
    return value;
}

std::optional<QVariant> lookup(const DesktopSettings::Values& values, const char* key) {
    auto found = values.find(QString::fromLatin1(key));
    if (found == values.end()) return std::nullopt;
    return found->second;
}

// The stored type must match exactly: an int 1 or a string "1" is not the unsigned 1 and counts as
// not set.
bool isUnsigned(const QVariant& value, unsigned wanted) {
    return value.userType() == QMetaType::UInt && value.toUInt() == wanted;
}

bool isBool(const QVariant& value, bool wanted) {
    return value.userType() == QMetaType::Bool && value.toBool() == wanted;
}

// a{sa{sv}}: namespace → key → value.
DesktopSettings::Values readAll(const QDBusArgument& argument) {
    DesktopSettings::Values values;
    argument.beginMap();
    while (!argument.atEnd()) {
        QString space;
        // The argument is read as a stream, so each begin needs its matching end in this order;
        // leaving one out would put the cursor at the wrong level for the next read.
        argument.beginMapEntry();
        argument >> space;
        argument.beginMap();
        while (!argument.atEnd()) {
            QString key;
            QDBusVariant value;
            argument.beginMapEntry();
            argument >> key >> value;
            argument.endMapEntry();
            values[space + QLatin1Char('/') + key] = unwrap(value.variant());
        }
        argument.endMap();
        argument.endMapEntry();
    }
    argument.endMap();
    return values;
}
}  // namespace

DesktopSettings& DesktopSettings::shared() {
    static DesktopSettings* settings = new DesktopSettings;  // lives as long as the process
    return *settings;
}

DesktopSettings::DesktopSettings() { ask(); }

bool DesktopSettings::reduceMotionFrom(const Values& values) {
    if (auto v = lookup(values, "org.freedesktop.appearance/reduced-motion"); v && isUnsigned(*v, 1)) return true;
    // Either key is enough, and the first cannot veto the second: reduced-motion 0 together with
    // enable-animations false still gives true. This key has the opposite sense, hence the test
    // for false.
    if (auto v = lookup(values, "org.gnome.desktop.interface/enable-animations"); v && isBool(*v, false)) return true;
    return false;
}

bool DesktopSettings::increasedContrastFrom(const Values& values) {
    if (auto v = lookup(values, "org.freedesktop.appearance/contrast"); v && isUnsigned(*v, 1)) return true;
    if (auto v = lookup(values, "org.gnome.desktop.a11y.interface/high-contrast"); v && isBool(*v, true)) return true;
    return false;
}

void DesktopSettings::set(bool reduceMotion, bool increasedContrast) {
    // An unchanged pair emits nothing. Otherwise both fields are stored before the signal, so a
    // slot reads the new pair and never a mix.
    if (reduceMotion == reduceMotion_ && increasedContrast == increasedContrast_) return;
    reduceMotion_ = reduceMotion;
    increasedContrast_ = increasedContrast;
    emit changed();
}

void DesktopSettings::apply() { set(reduceMotionFrom(values_), increasedContrastFrom(values_)); }

void DesktopSettings::ask() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return;  // no desktop session: both stay off
    // Subscribed before the values are requested, so that no gap is left between the reply and the
    // first signal.
    bus.connect(kService, kPath, kInterface, QStringLiteral("SettingChanged"), this,
                SLOT(settingChanged(QString, QString, QDBusVariant)));
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("ReadAll"));
    call << kNamespaces;
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* reply) {
        reply->deleteLater();
        const QDBusMessage message = reply->reply();
        if (message.type() != QDBusMessage::ReplyMessage || message.arguments().isEmpty()) return;
        const QVariant first = message.arguments().first();
        // The nested map arrives still marshalled as a QDBusArgument. An error, an empty reply or
        // another type returns early and leaves the map and flags as they were.
        if (first.userType() != qMetaTypeId<QDBusArgument>()) return;
        // Replaces the whole map, whereas a change signal overwrites a single key.
        values_ = readAll(first.value<QDBusArgument>());
        apply();
    });
}

void DesktopSettings::settingChanged(const QString& space, const QString& key, const QDBusVariant& value) {
    if (!kNamespaces.contains(space)) return;
    values_[space + QLatin1Char('/') + key] = unwrap(value.variant());
    apply();
}

}  // namespace kelmo
