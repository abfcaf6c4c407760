#pragma once

#include "app/start/exitsignals.h"
#include "app/start/singleinstance.h"
#include "foundations/clock.h"
#include "foundations/textfiles.h"
#include "metering/callsession.h"
#include "metering/startupreport.h"

#include <QDir>
#include <QObject>
#include <QTimer>

#include <memory>

// The start of a meter, the same with a window and without: the folder
// claimed for this meter alone, the files a save cut short left swept, the
// signals to end taken, and the one call session made and begun. The faces
// (the window, stderr, the bus, the notices) are attached to that session
// by the start that wants them; none of them makes the session or ends its
// life.
class MeterStart : public QObject
{
    Q_OBJECT

public:
    MeterStart(Clock &clock, QDir folder);
    ~MeterStart() override;

    // Claims the folder. Where it is not claimed, refusal() says why, or
    // nothing where a meter running there was asked to come forward instead.
    bool claim(SingleInstance::Asking asking);
    QString refusal() const { return m_refusal; }
    // Later starts in the folder: listened for once a face can answer them.
    SingleInstance &instance() { return m_instance; }

    // Once claimed: the leftovers of a save cut short are swept, the
    // signals to end taken, the session made and begun. What is to be
    // said of its start is returned, for each face to say in its own way.
    StartUpReport begin();
    CallSession &session() { return *m_session; }

signals:
    // Asked to end from outside: a signal (a logout, `kill`, Ctrl+C) or the
    // desktop session ending, when no one may be there to answer a window.
    void endAsked();

private:
    // Whether the folder's name still leads to the folder claimed; told
    // once where it does not.
    void checkFolder();

    Clock &m_clock;
    QDir m_folder;
    // Held from before the claim: the lock, like every file, is taken and
    // kept in the folder as it was at the start, whatever its name leads to later.
    TextFiles::HeldFolder m_held;
    SingleInstance m_instance;
    QTimer m_folderCheck;
    bool m_folderLostTold = false;
    QString m_refusal;
    std::unique_ptr<ExitSignals> m_exitSignals;
    std::unique_ptr<CallSession> m_session;
};
