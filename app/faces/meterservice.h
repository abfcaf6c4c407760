#pragma once

#include "foundations/billperiod.h"
#include "foundations/meterbus.h"

#include "foundations/money.h"

#include <QDate>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QVariantMap>

#include <optional>

class CallSession;

// The meter on the session bus, for panels, bars and scripts: while it
// runs, Tolvane owns org.tolvane.Tolvane and offers at /org/tolvane/Tolvane
// the interface org.tolvane.Tolvane.Meter1 (its XML is
// resources/org.tolvane.Tolvane.Meter1.xml): whether a call is running, its
// start, its cost exactly and as shown, the rate in force, this bill month's
// spend and the monthly limit; Start() and Stop(), as the buttons. It says
// what changed by PropertiesChanged, and only when something did: once a
// charged minute during a call, never once a second, so that watching it
// costs the meter no wake-up.
class MeterService : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.tolvane.Tolvane.Meter1")
    Q_PROPERTY(bool Running READ running)
    Q_PROPERTY(QString Started READ started)
    Q_PROPERTY(QString Cost READ cost)
    Q_PROPERTY(QString CostShown READ costShown)
    Q_PROPERTY(uint MinutesCharged READ minutesCharged)
    Q_PROPERTY(QString RateInForce READ rateInForce)
    Q_PROPERTY(QString MonthSpent READ monthSpent)
    Q_PROPERTY(QString MonthlyLimit READ monthlyLimit)
    Q_PROPERTY(QString WaitingFor READ waitingFor)
    Q_PROPERTY(QString Folder READ folder)
    Q_PROPERTY(qlonglong SecondsOnlineThisMonth READ secondsOnlineThisMonth)
    Q_PROPERTY(qlonglong BytesReceived READ bytesReceived)
    Q_PROPERTY(qlonglong BytesSent READ bytesSent)
    // During a call: when the unit already paid runs out (ISO 8601) and
    // what the next one costs; empty between calls.
    Q_PROPERTY(QString NextUnitAt READ nextUnitAt)
    Q_PROPERTY(QString NextUnitCost READ nextUnitCost)
    Q_PROPERTY(QString Currency READ currency)
    Q_PROPERTY(uint CurrencyDecimals READ currencyDecimals)
    // The prepaid balance left, the running call taken from it; the first
    // day some of it expires after (ISO 8601 date) and how much expires
    // then. Empty where no top-up was recorded, or none of it expires.
    Q_PROPERTY(QString BalanceLeft READ balanceLeft)
    Q_PROPERTY(QString BalanceNextExpiry READ balanceNextExpiry)
    Q_PROPERTY(QString BalanceExpiring READ balanceExpiring)

public:
    explicit MeterService(CallSession &session, QObject *parent = nullptr);
    ~MeterService() override;

    // Offers the interface on the session bus, asking for its name without
    // waiting for the bus: the answer comes as published() or
    // notPublished(), and nothing in the meter waits on a bus that stalls.
    // False where there is no bus at all.
    bool publish();
    const QString &whyNotPublished() const { return m_whyNotPublished; }
    // How long from `now` until a second after the next bill month begins,
    // when the month's figures turn: a day at most, and then asked again.
    static int untilMonthTurn(const QDateTime &now, int billFirstDay);

    bool running() const;
    QString started() const;
    QString cost() const;
    QString costShown() const;
    QString nextUnitAt() const;
    QString nextUnitCost() const;
    QString currency() const;
    uint currencyDecimals() const;
    uint minutesCharged() const;
    QString balanceLeft() const;
    QString balanceNextExpiry() const;
    QString balanceExpiring() const;
    QString rateInForce() const;
    QString monthSpent() const;
    QString monthlyLimit() const;
    QString waitingFor() const;
    QString folder() const;
    qlonglong secondsOnlineThisMonth() const;
    // -1 where not known: between calls, or no connection watched.
    qlonglong bytesReceived() const;
    qlonglong bytesSent() const;

public slots:
    void Start();
    void Stop();

signals:
    void published();
    // Another meter (of another folder) owns the name, or the bus did not
    // answer: worth telling, in these words.
    void notPublished(const QString &why);

private:
    // Sends PropertiesChanged with what differs from what was last told.
    void tellChanges();
    QVariantMap properties() const;

    CallSession &m_session;
    bool m_published = false;
    QString m_whyNotPublished;
    QVariantMap m_told;
    // Arms the timer for the bill month's turn, or a day from now.
    void watchMonthTurn();

    // The month's spend changes at the month's turn with no call: told
    // then, by a timer that looks again at least once a day.
    QTimer m_monthTurn;
};
