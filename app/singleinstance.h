#pragma once

#include <QDir>
#include <QLocalServer>
#include <QLockFile>
#include <QObject>

// One meter per application folder. The first start in a folder holds a
// lock beside the files it protects (".tolvane.lock"), where no other user
// can take or block it, and listens on a local socket in the user's runtime
// folder, keyed by the application folder; a later start in the same folder
// asks it to come forward and ends, rather than metering a second call into
// the same log. Copies in other folders run side by side.
class SingleInstance : public QObject
{
    Q_OBJECT

public:
    explicit SingleInstance(const QDir &appFolder);

    enum class Claim {
        Claimed,     // the first start in the folder, which now listens
        NoLock,      // no lock can be made there (a folder that cannot be written): it runs as before
        CameForward, // a running meter holds the folder and has been asked to come forward
        HeldSilent,  // a meter holds the folder and does not answer: no second meter runs
    };
    Claim claim();

signals:
    // A later start in the same folder wants this one brought forward.
    void comeForward();

private:
    QString m_socket; // empty where the user has no runtime folder
    QLockFile m_lock;
    QLocalServer m_server;
};
