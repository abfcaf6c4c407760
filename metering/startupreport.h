#pragma once

#include <QList>
#include <QString>
#include <QStringList>

class CallSession;

// What the start of a meter says, decided before any face shows it: the
// calls an earlier run left behind (logged now, or not), the settings that
// cannot be taken as written, the files of another user's left as they are,
// and whether the rates were read whole. A window shows the messages as
// boxes, one after the other, then asks about the rates; a meter with no
// window says them on stderr and, lacking the rates, ends.
struct StartUpReport
{
    enum class Severity { Information, Warning, Error };
    struct Message
    {
        QString text;
        Severity severity;
    };

    // A box each, in this order.
    QList<Message> messages;
    // On stderr as well, where a window shows the messages; the session has
    // said its failures there already.
    QStringList saidWithWindow;
    // On stderr, where there is no window: each message, in the words that
    // fit a meter with no window.
    QStringList saidWithoutWindow;
    // False where the rates file could not be read whole.
    bool ratesRead = true;

    // Begins the session: the calls left behind go in the log before
    // anything can start another, and the rates are read; returns what is
    // to be said of it all. Each face shows the rate in force itself.
    static StartUpReport begin(CallSession &session);
};
