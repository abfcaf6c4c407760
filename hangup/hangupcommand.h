#pragma once

#include <QObject>
#include <QStringList>

class QProcess;
class QTimer;

// Ends the connection by a command the user named (the one that ends a
// pppd link, say): run without a shell, with its arguments as written, and
// only where the program is a file no one but its user or the system could
// have put there. It never waits: finished() says how it went, a command
// that has not ended after a while is killed and told as failed.
class HangUpCommand : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;
    ~HangUpCommand() override;

    // Why `program` may not be run, or nothing where it may: it must be a
    // regular file (its links followed), executable, owned by the user or
    // by root and writable by no one else, in folders likewise.
    static QString whyNotRun(const QString &program);

    // Runs `words` (the program's full path, then its arguments); a run
    // still going is left to end first.
    void run(const QStringList &words, int mostMs = 30000);
    bool isRunning() const { return m_process != nullptr; }

signals:
    // Exit status 0 is success; anything else says why in words.
    void finished(bool ok, const QString &why);

private:
    void end(bool ok, QString why); // by value: `why` may be the error this clears

    QProcess *m_process = nullptr;
    QTimer *m_limit = nullptr;
    QString m_error;
};
