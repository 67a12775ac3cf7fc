/*
 * Keeps a copy of the daemon's ActiveProfile property: one read at construction, then updates from
 * the D-Bus PropertiesChanged signal. The changed signal is emitted only for later differences, so
 * the first value has to be read through active().
 */
#include "app/PowerProfile.h"

#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusReply>
#include <QDBusVariant>

namespace kelmo {

namespace {
const QString kService = QStringLiteral("net.hadess.PowerProfiles");
const QString kPath = QStringLiteral("/net/hadess/PowerProfiles");
const QString kProperties = QStringLiteral("org.freedesktop.DBus.Properties");
}  // namespace

PowerProfile::PowerProfile(QObject* parent) : QObject(parent) {
    QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected()) return;
    // Subscribing before the read means a change that happens in between is not missed.
    bus.connect(kService, kPath, kProperties, QStringLiteral("PropertiesChanged"), this,
                SLOT(propertiesChanged(QString, QVariantMap, QStringList)));
    QDBusInterface properties(kService, kPath, kProperties, bus);
    // The Get call blocks the constructor, so its wait is capped at 500 ms; a failed reply leaves
    // the profile empty.
    properties.setTimeout(500);
    const QDBusReply<QDBusVariant> reply = properties.call(QStringLiteral("Get"), kService, QStringLiteral("ActiveProfile"));
    if (reply.isValid()) active_ = reply.value().variant().toString();
}

void PowerProfile::propertiesChanged(const QString& interface, const QVariantMap& changedProperties, const QStringList&) {
    if (interface != kService) return;
    const auto found = changedProperties.find(QStringLiteral("ActiveProfile"));
    if (found == changedProperties.end()) return;
    const QString profile = found->toString();
    // A repeated value is dropped, so listeners hear real changes only.
    if (profile == active_) return;
    active_ = profile;
    emit changed();
}

}  // namespace kelmo
