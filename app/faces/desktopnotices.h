#pragma once

#include "app/faces/notificationsclient.h"
#include "metering/callnotices.h"

#include <QObject>

class CallSession;

// The session's notices on the desktop: each sent to the notification
// service, the limit reached as urgent; the limit's notices, the hourly
// reminder and the dearer rate each in the place of the last of its kind;
// those about the running call with a "Stop call" action, and withdrawn
// when the call ends. Where no service takes a notice, unanswered() hands it on.
class DesktopNotices : public QObject
{
    Q_OBJECT

public:
    DesktopNotices(CallSession &session, QObject *parent = nullptr);

    // How a notice of this kind is sent, in a call or not.
    static NotificationsClient::Options optionsFor(CallNotices::Kind kind, bool inACall);

signals:
    void unanswered(const QString &title, const QString &text);

private:
    NotificationsClient *m_service = nullptr;
};
