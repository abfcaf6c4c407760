#pragma once

#include <QObject>
#include <QString>

// Notices to the user that must not wait for them: sent to the desktop's
// notification service (org.freedesktop.Notifications on the session bus),
// which shows them with or without a notification area. The call is never
// waited for; where no service answers, unanswered() hands the notice back
// so that the window can show it another way.
class Notifier : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;
    void notify(const QString &title, const QString &text);

signals:
    void unanswered(const QString &title, const QString &text);
};
