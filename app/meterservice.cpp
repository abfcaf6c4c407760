/*
 * Offers the meter on the session bus: its state as properties, and Start and Stop as calls passed
 * to the session. Values are read from the session when asked for, except the month's logged
 * spend, which is kept between reads. After publish(), the session's signals lead to
 * tellChanges(), which compares all properties with those last told and sends just the
 * differences.
 */
#include "app/meterservice.h"

#include "app/meterstatus.h"
#include "calllog/costssummary.h"
#include "metering/callsession.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QMetaProperty>

MeterService::MeterService(CallSession &session, QObject *parent) : QObject(parent), m_session(session)
{
    // What can change a property: a call starting or ending, a minute
    // charged, the log taking calls, the settings, the connection watched.
    // The clock's every second is not among them.
    connect(&session, &CallSession::started, this, [this] {
        // The new call may begin in another month, so the next read adds the log up again.
        m_monthLogged.reset();
        tellChanges();
    });
    // A call stopped counts in the month's spend from that moment, logged
    // or about to be (or owed, where the log cannot take it).
    connect(&session, &CallSession::stopped, this, [this] {
        // Added here rather than read again, for the log may not hold the call yet. With 12.00
        // logged and a call of 0.50, the sum becomes 12.50. With nothing kept, the next read takes
        // the log as it is.
        if (m_monthLogged)
            m_monthLogged =
                addedUp(Money::fromTenThousandths(*m_monthLogged), m_session.meter().cost()).tenThousandths();
        tellChanges();
    });
    connect(&session, &CallSession::costChanged, this, &MeterService::tellChanges);

    connect(&session, &CallSession::settingsChanged, this, [this] {
        m_monthLogged.reset();
        tellChanges();
    });
    connect(&session, &CallSession::connectionWatched, this, &MeterService::tellChanges);
}

MeterService::~MeterService()
{
    // A publish() that failed has already taken back what it registered.
    if (!m_published)
        return;
    // The name is let go with the connection as the program ends: asking
    // the bus to release it first would wait for a bus that may not answer.
    QDBusConnection::sessionBus().unregisterObject(Path);
}

bool MeterService::publish()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return false;
    if (!bus.registerObject(Path, this, QDBusConnection::ExportAllProperties | QDBusConnection::ExportAllSlots))
        return false;
    // The name comes last, so that whoever sees it on the bus finds the object there. Without the
    // name, the object is withdrawn again.
    if (!bus.registerService(Service)) {
        bus.unregisterObject(Path);
        return false;
    }
    m_published = true;
    // The starting point for tellChanges(): the first signal then carries just what has changed
    // since now.
    m_told = properties();
    return true;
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
    // The start time is in seconds from midnight: 3725 gives 01:02:05.
    return isoTime(QDateTime(call.date, QTime(0, 0).addSecs(call.startTime)));
}

QString MeterService::cost() const
{
    return exactPounds(m_session.meter().cost());
}

QString MeterService::costShown() const
{
    return m_session.meter().cost().twoDecimalForm();
}

uint MeterService::minutesCharged() const
{
    // A negative count would turn into a huge number as unsigned, so it is held at 0.
    return uint(std::max(0, m_session.meter().minutesCharged()));
}

QString MeterService::rateInForce() const
{
    return exactPounds(m_session.rateInForce());
}

QString MeterService::monthSpent() const
{
    if (!m_monthLogged) {
        // A call running past the month's end still counts in the month it began in.
        const QDate day = m_session.isRunning() ? m_session.meter().startDate() : m_session.today();
        m_monthLogged =
            summarizeLog(m_session.folder(), day, m_session.billFirstDay()).summary.thisMonth.cost.tenThousandths();
    }
    Money spent = Money::fromTenThousandths(*m_monthLogged);
    // The kept sum leaves the running call out, so its growing cost is added at each read without
    // touching the log.
    if (m_session.isRunning())
        spent = addedUp(spent, m_session.meter().cost());
    return exactPounds(spent);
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
    return m_session.folder().absolutePath();
}

void MeterService::Start()
{
    m_session.start();
}

void MeterService::Stop()
{
    m_session.stop();
}

QVariantMap MeterService::properties() const
{
    QVariantMap values;
    const QMetaObject *meta = metaObject();
    // Starting at the offset leaves out what QObject itself declares, such as objectName.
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
    for (auto it = now.cbegin(); it != now.cend(); ++it)
        if (m_told.value(it.key()) != it.value())
            changed.insert(it.key(), it.value());
    m_told = now;
    if (changed.isEmpty())
        return;
    // Qt does not send this standard signal for exported properties by itself. The empty list at
    // its end would name properties changed without their new value; here each value is sent
    // along.
    QDBusMessage signal = QDBusMessage::createSignal(Path, QStringLiteral("org.freedesktop.DBus.Properties"),
                                                     QStringLiteral("PropertiesChanged"));
    signal << Interface << changed << QStringList();
    QDBusConnection::sessionBus().send(signal);
}
