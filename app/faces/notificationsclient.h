#pragma once

#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>

// Notices to the user that must not wait for them: sent to the desktop's
// notification service (org.freedesktop.Notifications on the session bus),
// which shows them with or without a notification area. The call is never
// waited for; where no service answers, unanswered() hands the notice back
// so that it can be shown another way. A notice may be urgent, may take the
// place of the one sent before under the same key (an hourly reminder
// replaces the last), may offer to stop the call where the service offers
// actions, and may be about the running call: those are withdrawn when it
// ends, so that none offers to stop a call that is over.
class NotificationsClient : public QObject
{
    Q_OBJECT

public:
    enum class Urgency { Low = 0, Normal = 1, Critical = 2 };
    struct Options
    {
        Urgency urgency = Urgency::Normal;
        QString replaces; // a key: the notice sent before under it is replaced
        bool offerStop = false;
        bool offerKeepGoing = false; // the call is not ended at the limit
        bool aboutTheCall = false;   // withdrawn by withdrawCallNotices()
    };

    using QObject::QObject;
    void notify(const QString &title, const QString &text) { notify(title, text, Options()); }
    void notify(const QString &title, const QString &text, const Options &options);
    // The call has ended: its notices go from the screen.
    void withdrawCallNotices();
    // The notices on screen are kept listed in this file, so that a run
    // that was killed leaves none behind: the next run withdraws those it
    // finds listed (a notice offering to stop a call long over, one the
    // next would add beside rather than replace) before it sends any.
    void keepListIn(const QString &path);

signals:
    void unanswered(const QString &title, const QString &text);
    // "Stop call" was chosen in one of these notices.
    void stopChosen();
    // "Keep going" was chosen in a notice that the connection is to be ended.
    void keepGoingChosen();

private slots:
    void actionInvoked(uint id, const QString &action);

private:
    void close(uint id);
    void writeList() const;

    QString m_listPath;

    bool m_listening = false;
    int m_call = 0; // counts the calls whose notices were withdrawn
    QSet<uint> m_offeringStop;
    QSet<uint> m_offeringKeepGoing;
    QSet<uint> m_aboutTheCall;
    QHash<QString, uint> m_lastSent; // by replacement key
    QSet<uint> m_onScreen;           // every notice sent that was not withdrawn
};
