/*
 * Checks a program's file and folders, then runs it as a child process and reports the outcome
 * through one signal. run() refuses early or sets up a process and a time limit; the process's
 * signals then arrive from the event loop. Every outcome passes through end(), which clears the
 * process, timer and error text before it emits finished(), so m_process being set means a run is
 * under way.
 */
#include "hangup/hangupcommand.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>
#include <QTimer>

#include <sys/stat.h>
#include <unistd.h>

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("HangUpCommand", text);
}

// Owned by the user or by root, and writable by no one else (a folder
// writable by all but sticky, as /tmp, still lets no one replace another's file).
QString whyNotOurs(const QString &path, const struct stat &info, bool folder)
{
    if (info.st_uid != ::geteuid() && info.st_uid != 0)
        return tr("'%1' belongs to another user").arg(path);
    const bool othersWrite = (info.st_mode & (S_IWGRP | S_IWOTH)) != 0;
    // Mode 1777 passes for a folder, while 0777 is refused, as is a file with mode 0775.
    if (othersWrite && !(folder && (info.st_mode & S_ISVTX)))
        return tr("'%1' can be written by other users").arg(path);
    return {};
}

} // namespace

HangUpCommand::~HangUpCommand()
{
    if (m_process) {
        // Disconnected first, so that the kill cannot call back into an object being destroyed.
        m_process->disconnect(this);
        m_process->kill();
        m_process->waitForFinished(1000);
    }
}

QString HangUpCommand::whyNotRun(const QString &program)
{
    if (!QFileInfo(program).isAbsolute())
        return tr("'%1' is not a full path").arg(program);
    const QString real = QFileInfo(program).canonicalFilePath();
    if (real.isEmpty())
        return tr("'%1' does not exist").arg(program);
    struct stat info = {};
    if (::stat(QFile::encodeName(real).constData(), &info) != 0 || !S_ISREG(info.st_mode))
        return tr("'%1' is not a file").arg(program);
    if (::access(QFile::encodeName(real).constData(), X_OK) != 0)
        return tr("'%1' is not a program you may run").arg(program);
    if (QString why = whyNotOurs(real, info, false); !why.isEmpty())
        return why;
    // Each folder up to the root is checked, since whoever can write to one could swap what lies
    // below: for /usr/bin/poff that is /usr/bin, /usr and /.
    for (QString folder = QFileInfo(real).path();; folder = QFileInfo(folder).path()) {
        struct stat above = {};
        if (::stat(QFile::encodeName(folder).constData(), &above) != 0)
            return tr("'%1' cannot be looked at").arg(folder);
        if (QString why = whyNotOurs(folder, above, true); !why.isEmpty())
            return why;
        if (folder == u"/")
            break;
    }
    return {};
}

void HangUpCommand::run(const QStringList &words, int mostMs)
{
    if (m_process)
        return;
    if (words.isEmpty())
        return end(false, tr("no command is set"));
    if (const QString why = whyNotRun(words.first()); !why.isEmpty())
        return end(false, why);
    m_process = new QProcess(this);
    m_process->setProgram(words.first());
    m_process->setArguments(words.mid(1));
    m_process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process->setStandardOutputFile(QProcess::nullDevice());
    m_limit = new QTimer(this);
    m_limit->setSingleShot(true);
    connect(m_limit, &QTimer::timeout, this, [this, mostMs] {
        // Set before the kill, so that the finished handler reports the time limit and not a
        // crash.
        m_error =
            tr("'%1' had not ended after %2 seconds, and was stopped").arg(m_process->program()).arg(mostMs / 1000);
        m_process->kill();
    });
    connect(m_process, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        // Other errors, such as a crash, are followed by finished, which reports them; ending here
        // too would tell of one run twice.
        if (error == QProcess::FailedToStart)
            end(false, tr("'%1' could not be started: %2").arg(m_process->program(), m_process->errorString()));
    });
    connect(m_process, &QProcess::finished, this, [this](int code, QProcess::ExitStatus status) {
        if (!m_error.isEmpty())
            return end(false, m_error);
        if (status != QProcess::NormalExit)
            return end(false, tr("'%1' stopped before it was done").arg(m_process->program()));
        if (code != 0)
            return end(false, tr("'%1' ended with status %2").arg(m_process->program()).arg(code));
        end(true, {});
    });
    m_limit->start(mostMs);
    m_process->start();
}

void HangUpCommand::end(bool ok, QString why)
{
    if (m_process) {
        m_process->disconnect(this);
        // end() may be running inside a signal of this very process, so deletion is left to the
        // event loop.
        m_process->deleteLater();
        m_process = nullptr;
    }
    if (m_limit) {
        m_limit->deleteLater();
        m_limit = nullptr;
    }
    m_error.clear();
    // Emitted last, when a receiver may already call run() again.
    emit finished(ok, why);
}
