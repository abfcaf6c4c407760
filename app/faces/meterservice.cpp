/*
 * Puts the state of a CallSession on the session bus as readable properties and sends word when
 * they change. publish() registers the object and asks for the bus name; the answer comes later in
 * the event loop, sets m_published and takes the first snapshot in m_told. From then on the
 * session's signals and a month timer lead to tellChanges(), which reads the properties afresh and
 * sends what differs from m_told. The getters keep no copy of their own: they ask the session at
 * the moment they are read.
 */
#include "app/faces/meterservice.h"

#include "foundations/clockvalues.h"
#include "foundations/money.h"
#include "metering/callsession.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QMetaProperty>
#include <QTimeZone>

#include <algorithm>

MeterService::MeterService(CallSession &session, QObject *parent) : QObject(parent), m_session(session)
{
    // What can change a property: a call starting or ending, a minute
    // charged, the log taking calls, the settings, the connection watched.
    // The clock's every second is not among them.
    connect(&session, &CallSession::started, this, &MeterService::tellChanges);
    connect(&session, &CallSession::costChanged, this, &MeterService::tellChanges);
    // A call stopped is told once it is logged, or owed where the log
    // cannot take it: the month's spend then holds it either way.
    connect(&session, &CallSession::callsLogged, this, &MeterService::tellChanges);
    connect(&session, &CallSession::toppedUp, this, &MeterService::tellChanges);
    connect(&session, &CallSession::notLogged, this, &MeterService::tellChanges);
    connect(&session, &CallSession::settingsChanged, this, &MeterService::tellChanges);
    connect(&session, &CallSession::connectionWatched, this, &MeterService::tellChanges);
    // Single shot, because the wait differs from time to time: the handler tells the new figures
    // first, then works out the next wait from the clock as it is by then.
    m_monthTurn.setSingleShot(true);
    connect(&m_monthTurn, &QTimer::timeout, this, [this] {
        tellChanges();
        watchMonthTurn();
    });
}

MeterService::~MeterService()
{
    if (!m_published)
        return;
    // The name is let go with the connection as the program ends: asking
    // the bus to release it first would wait for a bus that may not answer.
    QDBusConnection::sessionBus().unregisterObject(MeterBus::Path);
}

// True means that the request is on its way, not that the name was granted. On false neither
// published() nor notPublished() follows.
bool MeterService::publish()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    // The object is registered before the name is asked for, so that a client that sees the name
    // appear finds the object there.
    if (!bus.isConnected()
        || !bus.registerObject(MeterBus::Path, this,
                               QDBusConnection::ExportAllProperties | QDBusConnection::ExportAllSlots))
        return false;
    // The name is asked for and its answer awaited in the event loop, so
    // that a bus that stalls now holds nothing up (a signal to end among them).
    QDBusMessage request =
        QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                                       QStringLiteral("org.freedesktop.DBus"), QStringLiteral("RequestName"));
    // With this flag the bus refuses a taken name at once instead of queueing this process for it,
    // which could make it the owner later, when the other meter ends.
    constexpr uint DoNotQueue = 4;
    constexpr uint PrimaryOwner = 1, AlreadyOwner = 4;
    request << MeterBus::Service << DoNotQueue;
    auto *answer = new QDBusPendingCallWatcher(bus.asyncCall(request, 5000), this);
    connect(answer, &QDBusPendingCallWatcher::finished, this, [this, answer] {
        answer->deleteLater();
        const QDBusPendingReply<uint> reply = *answer;
        if (reply.isValid() && (reply.value() == PrimaryOwner || reply.value() == AlreadyOwner)) {
            m_published = true;
            // The baseline for the first PropertiesChanged: without it every property would count
            // as changed.
            m_told = properties();
            watchMonthTurn();
            emit published();
            return;
        }
        // Without the name the object is taken down again, which also frees the path for a later
        // publish().
        QDBusConnection::sessionBus().unregisterObject(MeterBus::Path);
        m_whyNotPublished =
            reply.isValid()
                ? tr("this meter is not offered on D-Bus: another Tolvane, for another folder, already has the name "
                     "%1 on this session bus. '%2 --status' for this folder answers from its files.")
                      .arg(MeterBus::Service, QCoreApplication::applicationFilePath())
                : tr("this meter is not offered on D-Bus: the session bus did not answer (%1). '%2 --status' for "
                     "this folder answers from its files.")
                      .arg(reply.error().message(), QCoreApplication::applicationFilePath());
        emit notPublished(m_whyNotPublished);
    });
    return true;
}

int MeterService::untilMonthTurn(const QDateTime &now, int billFirstDay)
{
    const QDate next = BillPeriod::containing(now.date(), billFirstDay).last.addDays(1);
    // On 31 January at 23:59:50, in a period ending that day, the turn is 10,000 ms off and the
    // sum 11,000. The extra second puts the wake-up past midnight rather than on its edge.
    const qint64 untilTurn = now.msecsTo(QDateTime(next, QTime(0, 0), now.timeZone())) + 1000;
    constexpr qint64 Day = 24 * 3600 * 1000;
    // Clamped while still 64 bits wide: 31 days are 2,678,400,000 ms, more than an int holds. The
    // lower bound keeps the timer from firing over and over without a pause.
    return int(std::clamp<qint64>(untilTurn, 1000, Day));
}

void MeterService::watchMonthTurn()
{
    m_monthTurn.start(untilMonthTurn(m_session.now(), m_session.billFirstDay()));
}

bool MeterService::running() const
{
    return m_session.isRunning();
}

QString MeterService::started() const
{
    if (!m_session.isRunning())
        return {};
    const CallRecord call = m_session.meter().record();
    // startTime counts seconds from midnight: 3725 gives 01:02:05 on the call's date, in local
    // time.
    return isoTime(QDateTime(call.date, QTime(0, 0).addSecs(call.startTime)));
}

// A meter that has metered no call yet has no cost to tell.
QString MeterService::cost() const
{
    return m_session.meter().hasRun() ? exactPounds(m_session.meter().cost()) : QString();
}

QString MeterService::costShown() const
{
    return m_session.meter().hasRun() ? m_session.meter().tariff().currency.shown(m_session.meter().cost()) : QString();
}

QString MeterService::currency() const
{
    return m_session.meter().tariff().currency.symbol;
}

uint MeterService::currencyDecimals() const
{
    return uint(m_session.meter().tariff().currency.decimals);
}

QString MeterService::nextUnitAt() const
{
    return m_session.isRunning() ? isoTime(m_session.nextUnitAt()) : QString();
}

QString MeterService::nextUnitCost() const
{
    return m_session.isRunning() ? exactPounds(m_session.nextUnitCost()) : QString();
}

uint MeterService::minutesCharged() const
{
    // A negative count would turn into a huge number as uint, -1 into 4294967295.
    return uint(std::max(0, m_session.meter().minutesCharged()));
}

QString MeterService::balanceLeft() const
{
    const Prepaid::Balance balance = m_session.balanceNow();
    return balance.any() ? exactPounds(balance.left) : QString();
}

QString MeterService::balanceNextExpiry() const
{
    return m_session.balanceNow().nextExpiry.toString(Qt::ISODate);
}

QString MeterService::balanceExpiring() const
{
    const Prepaid::Balance balance = m_session.balanceNow();
    return balance.nextExpiry.isValid() ? exactPounds(balance.expiringNext) : QString();
}

QString MeterService::rateInForce() const
{
    return exactPounds(m_session.rateInForce());
}

QString MeterService::monthSpent() const
{
    return exactPounds(m_session.monthSpent());
}

QString MeterService::monthlyLimit() const
{
    const std::optional<Money> limit = m_session.monthlyLimit();
    return limit ? exactPounds(*limit) : QString();
}

QString MeterService::waitingFor() const
{
    return m_session.isRunning() ? QString() : m_session.watchedInterface();
}

QString MeterService::folder() const
{
    // A folder whose name the bus cannot carry is reached through this
    // process's own descriptor: named so that another process finds it too.
    static const QString ownProcess = QStringLiteral("/proc/self/");
    QString path = m_session.folder().absolutePath();
    // /proc/self means whichever process looks at it, so /proc/self/fd/7 becomes /proc/1234/fd/7
    // where this process is 1234.
    if (path.startsWith(ownProcess))
        path.replace(0, ownProcess.size(), QStringLiteral("/proc/%1/").arg(QCoreApplication::applicationPid()));
    return path;
}

qlonglong MeterService::secondsOnlineThisMonth() const
{
    return m_session.secondsOnlineThisMonth();
}

qlonglong MeterService::bytesReceived() const
{
    const std::optional<ConnectionWatcher::Counters> carried = m_session.carriedSoFar();
    return carried ? carried->received : -1;
}

qlonglong MeterService::bytesSent() const
{
    const std::optional<ConnectionWatcher::Counters> carried = m_session.carriedSoFar();
    return carried ? carried->sent : -1;
}

// The slot's name is the method's name on the bus, so renaming it breaks callers.
void MeterService::Start()
{
    m_session.startBy(QStringLiteral("d-bus"));
}

void MeterService::Stop()
{
    m_session.stopBy(QStringLiteral("d-bus"));
}

QVariantMap MeterService::properties() const
{
    QVariantMap values;
    const QMetaObject *meta = metaObject();
    // Starting at propertyOffset() leaves out QObject's own objectName. A Q_PROPERTY added to the
    // class is read and told without a change here.
    for (int i = meta->propertyOffset(); i < meta->propertyCount(); ++i)
        values.insert(QString::fromLatin1(meta->property(i).name()), meta->property(i).read(this));
    return values;
}

void MeterService::tellChanges()
{
    if (!m_published)
        return;
    const QVariantMap now = properties();
    QVariantMap changed;
    // If MinutesCharged goes from 3 to 4 while Running stays true, the first goes into the map and
    // the second does not. Figures that move between the triggers, such as the byte counts, go out
    // with the next of them.
    for (auto it = now.cbegin(); it != now.cend(); ++it)
        if (m_told.value(it.key()) != it.value())
            changed.insert(it.key(), it.value());
    m_told = now;
    if (changed.isEmpty())
        return;
    QDBusMessage signal = QDBusMessage::createSignal(MeterBus::Path, QStringLiteral("org.freedesktop.DBus.Properties"),
                                                     QStringLiteral("PropertiesChanged"));
    // The last argument names properties that changed without their new value being sent; it is
    // empty because the values themselves go along.
    signal << MeterBus::Interface << changed << QStringList();
    QDBusConnection::sessionBus().send(signal);
}
