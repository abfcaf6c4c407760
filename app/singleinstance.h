#pragma once

#include <QDir>
#include <QLocalServer>
#include <QLockFile>
#include <QObject>

// One meter per application folder. The first start in a folder holds a
// lock in the user's runtime folder, keyed by the application folder, and
// listens on a local socket beside it; a later start in the same folder
// asks it to come forward and ends, rather than metering a second call into
// the same log. Copies in other folders have other keys and run side by side.
class SingleInstance : public QObject
{
    Q_OBJECT

public:
    explicit SingleInstance(const QDir &appFolder);

    // True for the first start in the folder, which then listens, and where
    // no lock can be made or no meter holding it answers; false when a
    // running meter holds the folder (it has been asked to come forward).
    bool claim();

signals:
    // A later start in the same folder wants this one brought forward.
    void comeForward();

private:
    QString m_path; // the lock file and the socket, without their endings
    QLockFile m_lock;
    QLocalServer m_server;
};
