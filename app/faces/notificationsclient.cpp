/*
 * Shows notices through the desktop's notification service and takes them back when the call they
 * speak of is over. notify() sends without waiting; the id in the service's answer is then filed
 * in sets that say what the notice offers and whether it concerns the call. Those sets decide
 * which button presses count and what withdrawCallNotices() closes. The ids also go to a file,
 * from which keepListIn() closes notices left by an earlier run.
 */
#include "app/faces/notificationsclient.h"

#include "foundations/program.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QFile>
#include <QSaveFile>
#include <QStringList>
#include <QVariantMap>

namespace {

const QString Service = QStringLiteral("org.freedesktop.Notifications");
const QString Path = QStringLiteral("/org/freedesktop/Notifications");
const QString StopAction = QStringLiteral("stop-call");
const QString KeepGoingAction = QStringLiteral("keep-going");

} // namespace

void NotificationsClient::notify(const QString &title, const QString &text, const Options &options)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        emit unanswered(title, text);
        return;
    }
    // Connected once, at the first notice; if that fails, the next notice tries again.
    if (!m_listening)
        m_listening = bus.connect(QString(), Path, Service, QStringLiteral("ActionInvoked"), this,
                                  SLOT(actionInvoked(uint, QString)));
    QDBusMessage call = QDBusMessage::createMethodCall(Service, Path, Service, QStringLiteral("Notify"));
    // The service expects the urgency as a single byte, so the variant must hold a uchar and not
    // an int.
    const QVariantMap hints{{QStringLiteral("desktop-entry"), Program::DesktopId},
                            {QStringLiteral("urgency"), QVariant::fromValue(uchar(options.urgency))}};
    // A service without actions leaves them out.
    QStringList actions;
    if (options.offerKeepGoing)
        actions << KeepGoingAction << tr("Keep going");
    if (options.offerStop)
        actions << StopAction << tr("Stop call");
    // An id of 0 asks for a new notice; any other replaces the one with that id in place.
    const uint replaces = options.replaces.isEmpty() ? 0 : m_lastSent.value(options.replaces, 0);
    call << Program::Title << replaces << Program::DesktopId << title << text << actions << hints << int(-1);
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, 5000), this);
    // If m_call is 3 at sending and withdrawCallNotices() makes it 4 before the answer comes, the
    // notice's id was in no set to be closed, so the handler closes it itself.
    const int sentDuring = m_call;
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher, title, text, options, sentDuring] {
        watcher->deleteLater();
        if (watcher->isError())
            return emit unanswered(title, text);
        const uint id = watcher->reply().arguments().value(0).toUInt();
        // A notice about a call that ended while it was on its way goes at once.
        if (options.aboutTheCall && sentDuring != m_call)
            return close(id);
        if (!options.replaces.isEmpty())
            m_lastSent.insert(options.replaces, id);
        if (options.offerStop)
            m_offeringStop.insert(id);
        if (options.offerKeepGoing)
            m_offeringKeepGoing.insert(id);
        if (options.aboutTheCall)
            m_aboutTheCall.insert(id);
        m_onScreen.insert(id);
        writeList();
    });
}

void NotificationsClient::keepListIn(const QString &path)
{
    m_listPath = path;
    if (path.isEmpty())
        return;
    QFile left(path);
    if (left.open(QIODevice::ReadOnly)) {
        // A few numbers; anything else in the file is not a notice's.
        for (const QByteArray &line : left.read(4096).split('\n')) {
            bool number = false;
            const uint id = line.trimmed().toUInt(&number);
            // The piece after the last line break is empty and fails the conversion; 0 is no
            // notice's id.
            if (number && id != 0 && QDBusConnection::sessionBus().isConnected())
                close(id);
        }
    }
    left.close();
    QFile::remove(path);
}

void NotificationsClient::writeList() const
{
    if (m_listPath.isEmpty())
        return;
    QByteArray list;
    for (const uint id : m_onScreen)
        list += QByteArray::number(id) + '\n';
    // QSaveFile puts the new list in place as a whole at commit(), so a run cut short leaves the
    // old list or the new one, not half of one.
    QSaveFile file(m_listPath);
    if (file.open(QIODevice::WriteOnly)) {
        file.write(list);
        file.commit();
    }
}

void NotificationsClient::withdrawCallNotices()
{
    ++m_call;
    for (const uint id : std::as_const(m_aboutTheCall))
        close(id);
    // Done while m_aboutTheCall still holds the ids. With 7 and 9 last sent and only 7 about the
    // call, 7 is forgotten and 9 can still be replaced.
    for (auto it = m_lastSent.begin(); it != m_lastSent.end();) {
        if (m_aboutTheCall.contains(it.value()))
            it = m_lastSent.erase(it);
        else
            ++it;
    }
    for (const uint id : std::as_const(m_aboutTheCall))
        m_onScreen.remove(id);
    m_aboutTheCall.clear();
    m_offeringStop.clear();
    m_offeringKeepGoing.clear();
    writeList();
}

void NotificationsClient::close(uint id)
{
    QDBusMessage call = QDBusMessage::createMethodCall(Service, Path, Service, QStringLiteral("CloseNotification"));
    call << id;
    QDBusConnection::sessionBus().asyncCall(call, 5000);
}

void NotificationsClient::actionInvoked(uint id, const QString &action)
{
    // The service's signal can also concern other programs' notices, so an id counts only if it
    // was filed here as offering that action.
    if (action == StopAction && m_offeringStop.contains(id))
        emit stopChosen();
    if (action == KeepGoingAction && m_offeringKeepGoing.contains(id))
        emit keepGoingChosen();
}
