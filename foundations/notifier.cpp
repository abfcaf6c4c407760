/*
 * Sends a notice as an asynchronous D-Bus call and deals with the reply when it comes. The id in
 * the reply is kept for two later uses: to replace that notice under the same key, and to
 * recognise a stop action on it. A missing bus or a failed call emits unanswered() instead.
 */
#include "foundations/notifier.h"

#include "foundations/program.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QStringList>
#include <QVariantMap>

namespace {

const QString Service = QStringLiteral("org.freedesktop.Notifications");
const QString Path = QStringLiteral("/org/freedesktop/Notifications");
const QString StopAction = QStringLiteral("stop-call");

} // namespace

void Notifier::notify(const QString &title, const QString &text, const Options &options)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        emit unanswered(title, text);
        return;
    }
    if (!m_listening)
        m_listening = bus.connect(QString(), Path, Service, QStringLiteral("ActionInvoked"), this,
                                  SLOT(actionInvoked(uint, QString)));
    QDBusMessage call = QDBusMessage::createMethodCall(Service, Path, Service, QStringLiteral("Notify"));
    // The urgency hint has to travel as a byte, hence the uchar.
    const QVariantMap hints{{QStringLiteral("desktop-entry"), Program::DesktopId},
                            {QStringLiteral("urgency"), QVariant::fromValue(uchar(options.urgency))}};
    // A service without actions leaves them out.
    QStringList actions;
    if (options.offerStop)
        actions << StopAction << tr("Stop call");
    // 0 asks for a new notice. If the first under a key is answered with id 7, the next sends 7
    // and takes its place.
    const uint replaces = options.replaces.isEmpty() ? 0 : m_lastSent.value(options.replaces, 0);
    call << Program::Title << replaces << Program::DesktopId << title << text << actions << hints << int(-1);
    // No reply within 5000 ms counts as an error.
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, 5000), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher, title, text, options] {
        watcher->deleteLater();
        if (watcher->isError())
            return emit unanswered(title, text);
        const uint id = watcher->reply().arguments().value(0).toUInt();
        if (!options.replaces.isEmpty())
            m_lastSent.insert(options.replaces, id);
        if (options.offerStop)
            m_offeringStop.insert(id);
    });
}

void Notifier::actionInvoked(uint id, const QString &action)
{
    // The signal also reports actions on other programs' notices, so the id must be one that
    // offered the stop.
    if (action == StopAction && m_offeringStop.contains(id))
        emit stopChosen();
}
