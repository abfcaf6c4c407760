#pragma once

#include "foundations/program.h"

#include <QDir>
#include <QFileSystemWatcher>
#include <QLocalServer>
#include <QObject>

// One meter per application folder. The first start in a folder holds a
// lock the kernel keeps on ".tolvane.lock" beside the files it protects (a
// lock of the open file), which goes when the process ends however it ends: there is no
// stale lock to judge and nothing in the file is read or trusted. The lock
// file is opened without following a link or waiting, and taken only where
// it is a regular file of the user's own. The meter listens on a local
// socket in the user's runtime folder, keyed by the application folder; a
// later start in the same folder asks it to come forward and ends, rather
// than metering a second call into the same log; a start that takes the
// lock while a meter answers there (its lock file was removed) ends too.
// While the meter runs, its lock file is watched: removed or replaced, a new
// one is made and locked at once, and the terminal is told. Copies in other
// folders run side by side.
class SingleInstance : public QObject
{
    Q_OBJECT

public:
    explicit SingleInstance(const QDir &appFolder);
    ~SingleInstance() override;

    // Whether a meter holds the folder now; asked without taking the lock.
    static bool isHeld(const QDir &appFolder);
    // A file of the meter of this folder in the user's runtime folder, by
    // its ending ("notices"); empty where the user has no runtime folder.
    static QString runtimeFile(const QDir &appFolder, const QString &ending);

    enum class Claim {
        Claimed,           // the first start in the folder
        CameForward,       // a running meter holds the folder and has been asked to come forward
        HeldSilent,        // a meter holds the folder and does not answer: no second meter runs
        HeldWithoutWindow, // a meter with no window holds the folder: it has no window to bring forward
        NoLock,            // no lock can be taken (why() says why): no meter runs without one
    };
    // Whether a meter that holds the folder is asked to come forward (a
    // window), or only found there (a meter with no window has none to bring).
    enum class Asking { ToComeForward, Not };
    Claim claim(Asking asking = Asking::ToComeForward);
    // Once claimed: listens for later starts in the same folder. Left until
    // the window is up, which a later start waits for. Each later start is
    // told whether this meter has a window to bring forward.
    enum class Face { Window, NoWindow };
    void listen(Face face);
    // For NoLock: why, as the user should read it.
    QString why() const { return m_why; }

signals:
    // A later start in the same folder wants this one brought forward.
    void comeForward();

private:
    // Whether a meter listens for later starts in this folder.
    bool aMeterAnswers() const;
    // The lock file at its name is still the one locked; else a new one is.
    void keepLockFile();

    QDir m_folder;
    QFileSystemWatcher m_lockWatch;
    QString m_socket; // empty where the user has no runtime folder
    int m_lock = -1;  // held open, and locked, for the program's lifetime
    QString m_why;
    QLocalServer m_server;
};
