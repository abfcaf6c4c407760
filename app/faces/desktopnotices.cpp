/*
 * Passes the session's notices to the desktop's notification service and the user's answers back
 * to the session. A notice goes out with options chosen from its kind and from whether a call is
 * running at that moment; a stop or keep-going answer goes straight to the session, and the call's
 * end withdraws the notices about it.
 */
#include "app/faces/desktopnotices.h"

#include "app/faces/notificationsclient.h"
#include "app/start/singleinstance.h"
#include "metering/callsession.h"

DesktopNotices::DesktopNotices(CallSession &session, QObject *parent)
    : QObject(parent), m_service(new NotificationsClient(this))
{
    m_service->keepListIn(SingleInstance::runtimeFile(session.folder(), QStringLiteral("notices")));
    connect(m_service, &NotificationsClient::unanswered, this, &DesktopNotices::unanswered);
    connect(m_service, &NotificationsClient::stopChosen, &session, &CallSession::stop);
    connect(m_service, &NotificationsClient::keepGoingChosen, &session, &CallSession::keepGoing);
    connect(&session, &CallSession::noticeDue, this,
            [this, &session](CallNotices::Kind kind, const QString &title, const QString &text) {
                m_service->notify(title, text, optionsFor(kind, session.isRunning()));
            });
    connect(&session, &CallSession::stopped, m_service, &NotificationsClient::withdrawCallNotices);
}

// Depends on its two arguments alone. Urgency is given a default first, which the cases below may
// raise.
NotificationsClient::Options DesktopNotices::optionsFor(CallNotices::Kind kind, bool inACall)
{
    using Kind = CallNotices::Kind;
    NotificationsClient::Options options;
    options.urgency =
        kind == Kind::LimitReached ? NotificationsClient::Urgency::Critical : NotificationsClient::Urgency::Normal;
    switch (kind) {
    case Kind::LimitNear:
    case Kind::LimitReached:
        // Near and reached share one key, so the urgent notice takes the place of the earlier
        // warning instead of standing beside it.
        options.replaces = QStringLiteral("limit");
        break;
    case Kind::Hour:
        options.replaces = QStringLiteral("hour");
        break;
    case Kind::DearerRate:
        options.replaces = QStringLiteral("dearer");
        break;
    case Kind::UnitSoon:
        options.replaces = QStringLiteral("unit");
        break;
    case Kind::ConnectionUpAtStart:
    case Kind::ConnectionNotWatched:
        options.replaces = QStringLiteral("connection");
        break;
    case Kind::HangUpSoon:
        options.replaces = QStringLiteral("hangup");
        options.urgency = NotificationsClient::Urgency::Critical;
        // Outside a call there is nothing to keep going, so the action is left out.
        options.offerKeepGoing = inACall;
        break;
    case Kind::HangUpFailed:
        // Same key as the warning before it: a failed hang-up replaces the notice that announced
        // it.
        options.replaces = QStringLiteral("hangup");
        options.urgency = NotificationsClient::Urgency::Critical;
        break;
    case Kind::BalanceLow:
        options.replaces = QStringLiteral("balance");
        break;
    case Kind::BalanceUsedUp:
        options.replaces = QStringLiteral("balance");
        options.urgency = NotificationsClient::Urgency::Critical;
        break;
    case Kind::BalanceExpiring:
        // Kept apart from "balance", so that a notice of money expiring and one of a low balance
        // can both stay up.
        options.replaces = QStringLiteral("expiry");
        break;
    case Kind::FolderLost:
        options.replaces = QStringLiteral("folder");
        options.urgency = NotificationsClient::Urgency::Critical;
        break;
    }
    // A connection that cannot be watched, or a folder gone, is the meter's
    // matter, not the call's: its notice stays when the call ends.
    options.aboutTheCall = inACall && kind != Kind::ConnectionNotWatched && kind != Kind::FolderLost;
    // Stop is offered on just those notices that the call's end withdraws, so no notice is left
    // with a Stop for a call that is over.
    options.offerStop = options.aboutTheCall;
    return options;
}
