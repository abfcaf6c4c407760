#pragma once

#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>

// Notices to the user that must not wait for them: sent to the desktop's
// notification service (org.freedesktop.Notifications on the session bus),
// which shows them with or without a notification area. The call is never
// waited for; where no service answers, unanswered() hands the notice back
// so that the window can show it another way. A notice may be urgent, may
// take the place of the one sent before under the same key (an hourly
// reminder replaces the last), and may offer to stop the call, where the
// service offers actions.
class Notifier : public QObject
{
    Q_OBJECT

public:
    enum class Urgency { Low = 0, Normal = 1, Critical = 2 };
    struct Options
    {
        Urgency urgency = Urgency::Normal;
        QString replaces; // a key: the notice sent before under it is replaced
        bool offerStop = false;
    };

    using QObject::QObject;
    void notify(const QString &title, const QString &text) { notify(title, text, Options()); }
    void notify(const QString &title, const QString &text, const Options &options);

signals:
    void unanswered(const QString &title, const QString &text);
    // "Stop call" was chosen in one of these notices.
    void stopChosen();

private slots:
    void actionInvoked(uint id, const QString &action);

private:
    bool m_listening = false;
    QSet<uint> m_offeringStop;
    QHash<QString, uint> m_lastSent; // by replacement key
};
