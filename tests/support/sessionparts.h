#pragma once

#include "metering/callsession.h"
#include "metering/connectionwatcher.h"

#include <QRegularExpression>
#include <QTimer>

// What a test looks at inside a session, found as Qt finds any object's
// parts: the timer that ticks, by its name, and the connection watched.

inline QTimer *secondTimer(const CallSession &session)
{
    return session.findChild<QTimer *>(QStringLiteral("timSecond"), Qt::FindDirectChildrenOnly);
}

// The watcher of the interface watched now; one forgotten a moment ago may
// still be a child until the event loop deletes it, and comes first.
inline ConnectionWatcher *watcherOf(const CallSession &session)
{
    const QList<ConnectionWatcher *> watchers = session.findChildren<ConnectionWatcher *>(Qt::FindDirectChildrenOnly);
    return watchers.isEmpty() || session.watchedInterface().isEmpty() ? nullptr : watchers.last();
}

// How many calls the session owes the log, as the question at the end lists them.
inline qsizetype owedCalls(const CallSession &session)
{
    static const QRegularExpression call(QStringLiteral("^\\d\\d/\\d\\d/\\d{4}"), QRegularExpression::MultilineOption);
    return session.lostCallsQuestion().count(call);
}
