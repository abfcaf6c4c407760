#include "app/start/singleinstance.h"

#include "foundations/terminal.h"
#include "foundations/textfiles.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QThread>

#include <algorithm>
#include <utility>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Keyed by the folder itself (its disk and inode) rather than its name, which
// may be spelt in several ways, or not be a valid path of Qt's at all.
QString keyedPath(const QDir &appFolder, const QString &ending = QStringLiteral("socket"))
{
    struct stat st = {};
    QByteArray folder;
    if (::stat(QFile::encodeName(appFolder.absolutePath()).constData(), &st) == 0)
        folder = QByteArray::number(quint64(st.st_dev)) + ':' + QByteArray::number(quint64(st.st_ino));
    else
        folder = appFolder.absolutePath().toUtf8();
    const QByteArray key = QCryptographicHash::hash(folder, QCryptographicHash::Sha256).toHex().left(16);
    // Where Qt finds no runtime folder of the user's own (it refuses one
    // another user could have made), there is no socket.
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (runtime.isEmpty())
        return {};
    return runtime + QStringLiteral("/tolvane-") + QString::fromLatin1(key) + u'.' + ending;
}

// How long a meter that holds the folder has to answer a later start.
constexpr int AnswerMs = 10000;
// A meter's answer to a later start: it has a window to bring forward, or none.
constexpr char WindowAnswer = 'W';
constexpr char NoWindowAnswer = 'N';

// The whole file, for writing: a lock of the open file itself (not of the
// process), which the kernel lets go when the file is closed, as it is
// however the process ends.
struct flock wholeFile(short type)
{
    struct flock lock = {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    return lock;
}

bool holdLock(int fd)
{
    struct flock lock = wholeFile(F_WRLCK);
    return ::fcntl(fd, F_OFD_SETLK, &lock) == 0;
}

// Whether others than its owner may open the file: Tolvane makes its lock
// file for its owner alone, so one that others may open is not its own
// making, and another user could hold it (a read lock) to stop every start.
bool othersMayOpen(const struct stat &st)
{
    return (st.st_mode & 077) != 0;
}

// A new lock file of mode 0600 in the place of the one at `path`, open for
// writing; -1 with errno set where none can be made.
int newLockFile(const QString &path)
{
    QByteArray temporary = TextFiles::temporaryTemplate(path);
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0)
        return -1;
    if (::fchmod(fd, 0600) != 0 || ::rename(temporary.constData(), QFile::encodeName(path).constData()) != 0) {
        const int error = errno;
        ::close(fd);
        ::unlink(temporary.constData());
        errno = error;
        return -1;
    }
    return fd;
}

} // namespace

bool SingleInstance::isHeld(const QDir &appFolder)
{
    const int fd = ::open(QFile::encodeName(appFolder.filePath(Program::LockFileName)).constData(),
                          O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st = {};
    struct flock lock = wholeFile(F_WRLCK);
    // Asked without taking it, so that a meter starting meanwhile is never refused.
    // Where others may open the file, only a write lock is a meter's: others
    // can take no more than a read lock (see othersMayOpen).
    const bool held = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::fcntl(fd, F_OFD_GETLK, &lock) == 0
                      && (othersMayOpen(st) ? lock.l_type == F_WRLCK : lock.l_type != F_UNLCK);
    ::close(fd);
    return held;
}

QString SingleInstance::runtimeFile(const QDir &appFolder, const QString &ending)
{
    return keyedPath(appFolder, ending);
}

SingleInstance::SingleInstance(const QDir &appFolder) : m_folder(appFolder), m_socket(keyedPath(appFolder)) {}

SingleInstance::~SingleInstance()
{
    if (m_lock >= 0)
        ::close(m_lock);
}

SingleInstance::Claim SingleInstance::claim(Asking asking)
{
    // Through the folder as this meter holds it, where it does.
    const QString path = TextFiles::through(m_folder).filePath(Program::LockFileName);
    const QByteArray name = QFile::encodeName(path);
    auto notOurs = [this, &path](const QString &what) {
        m_why = tr("'%1' is not Tolvane's lock file: %2. Tolvane keeps one meter per folder by a lock on that "
                   "file, so it does not start; remove it, or start Tolvane from another folder.")
                    .arg(TextFiles::shownPath(path), what);
        return Claim::NoLock;
    };
    // Never through a link, never waiting on whatever is there (a FIFO).
    int fd = ::open(name.constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
    // A lock file of the user's that cannot be written (chmod 400) is
    // opened to be looked at, and then a new one takes its place: only a
    // file open for writing can be locked against another meter.
    bool unwritable = false;
    if (fd < 0 && errno == EACCES) {
        fd = ::open(name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        unwritable = fd >= 0;
        if (fd < 0)
            errno = EACCES;
    }
    if (fd < 0) {
        const int error = errno;
        if (error == ELOOP)
            return notOurs(tr("it is a symbolic link"));
        if (error == EISDIR)
            return notOurs(tr("it is a folder"));
        m_why = tr("No lock can be taken in '%1' to keep one meter per folder (%2), so Tolvane does not start.")
                    .arg(m_folder.path(), qt_error_string(error));
        return Claim::NoLock;
    }
    struct stat st = {};
    ::fstat(fd, &st);
    auto refuse = [fd, &notOurs](const QString &what) {
        ::close(fd);
        return notOurs(what);
    };
    if (S_ISDIR(st.st_mode))
        return refuse(tr("it is a folder"));
    if (S_ISFIFO(st.st_mode))
        return refuse(tr("it is a named pipe (FIFO)"));
    if (!S_ISREG(st.st_mode))
        return refuse(tr("it is a device or a socket"));
    if (st.st_uid != ::geteuid())
        return refuse(tr("it belongs to another user"));
    // A lock file a running meter holds is never replaced, however readable
    // it was made since (a restore, chmod -R): a write lock is taken only
    // through a file open for writing, which others cannot open.
    struct flock held = wholeFile(F_WRLCK);
    const bool heldByAMeter = ::fcntl(fd, F_OFD_GETLK, &held) == 0 && held.l_type == F_WRLCK;
    if ((othersMayOpen(st) || unwritable) && !heldByAMeter) {
        ::close(fd);
        fd = newLockFile(path);
        if (fd < 0) {
            m_why = (unwritable ? tr("No lock can be taken on '%1' to keep one meter per folder: it cannot be "
                                     "written, and no new one can be made in its place (%2), so Tolvane does not "
                                     "start. Make it writable by you alone (chmod 600), or remove it.")
                                : tr("No lock can be taken on '%1' to keep one meter per folder: others than you may "
                                     "open it, and no new one can be made in its place (%2), so Tolvane does not "
                                     "start. Make it yours alone (chmod 600), or remove it."))
                        .arg(TextFiles::shownPath(path), qt_error_string(errno));
            return Claim::NoLock;
        }
    }
    if (!heldByAMeter && holdLock(fd)) {
        // A meter that still answers here holds the folder though its lock
        // file was removed or replaced before it could make it again.
        if (aMeterAnswers()) {
            ::close(fd);
            if (asking == Asking::Not)
                return Claim::HeldSilent;
            return Claim::CameForward;
        }
        m_lock = fd;
        m_lockWatch.addPath(path);
        connect(&m_lockWatch, &QFileSystemWatcher::fileChanged, this, &SingleInstance::keepLockFile);
        return Claim::Claimed;
    }
    const int error = heldByAMeter ? EAGAIN : errno;
    ::close(fd);
    if (error != EAGAIN && error != EACCES) {
        m_why = tr("No lock can be taken on '%1' to keep one meter per folder (%2), so Tolvane does not start.")
                    .arg(TextFiles::shownPath(path), qt_error_string(error));
        return Claim::NoLock;
    }
    // Held by a meter that answers: it comes forward instead. Held by one
    // that does not: no second meter runs on the same log.
    if (m_socket.isEmpty() || asking == Asking::Not)
        return Claim::HeldSilent;
    // A meter that has only just started listens a moment after it takes
    // the lock: it is asked again until it answers or the time is up.
    QElapsedTimer waited;
    waited.start();
    do {
        QLocalSocket peer;
        peer.connectToServer(m_socket);
        if (peer.waitForConnected(int(std::max<qint64>(1, AnswerMs - waited.elapsed())))) {
            // Its answer says whether it has a window to bring forward.
            char face = 0;
            while (peer.bytesAvailable() == 0 && peer.state() == QLocalSocket::ConnectedState
                   && peer.waitForReadyRead(int(std::max<qint64>(1, AnswerMs - waited.elapsed()))))
                ;
            peer.getChar(&face);
            return face == NoWindowAnswer ? Claim::HeldWithoutWindow : Claim::CameForward;
        }
        QThread::msleep(50);
    } while (waited.elapsed() < AnswerMs);
    return Claim::HeldSilent;
}

bool SingleInstance::aMeterAnswers() const
{
    if (m_socket.isEmpty())
        return false;
    QLocalSocket peer;
    peer.connectToServer(m_socket);
    return peer.waitForConnected(AnswerMs / 10);
}

void SingleInstance::keepLockFile()
{
    const QString path = TextFiles::through(m_folder).filePath(Program::LockFileName);
    struct stat held = {};
    struct stat named = {};
    if (m_lock < 0 || ::fstat(m_lock, &held) != 0)
        return;
    if (::lstat(QFile::encodeName(path).constData(), &named) == 0 && named.st_dev == held.st_dev
        && named.st_ino == held.st_ino) {
        if (!m_lockWatch.files().contains(path))
            m_lockWatch.addPath(path);
        return;
    }
    // Removed, or another file put in its place: a second start would find
    // no lock there and meter the same calls again.
    const int fd = newLockFile(path);
    if (fd >= 0 && holdLock(fd)) {
        ::close(std::exchange(m_lock, fd));
        // The watch was on the file that went; the new one is watched afresh.
        m_lockWatch.removePath(path);
        m_lockWatch.addPath(path);
        sayOnStderr(tr("'%1', which keeps one meter in this folder, was removed or replaced while Tolvane ran; a new "
                       "one has taken its place.")
                        .arg(TextFiles::shownPath(path)));
        return;
    }
    const int error = errno;
    if (fd >= 0)
        ::close(fd);
    sayOnStderr(tr("'%1', which keeps one meter in this folder, was removed or replaced while Tolvane ran, and no new "
                   "one can be made (%2): until Tolvane is started again, a second start in this folder is stopped "
                   "only while this meter answers it.")
                    .arg(TextFiles::shownPath(path), qt_error_string(error)));
}

void SingleInstance::listen(Face face)
{
    if (m_lock < 0 || m_socket.isEmpty() || m_server.isListening())
        return;
    QLocalServer::removeServer(m_socket);
    m_server.setSocketOptions(QLocalServer::UserAccessOption);
    connect(&m_server, &QLocalServer::newConnection, this, [this, face] {
        // Being asked is the whole message; the answer, one byte, says
        // whether there is a window to come forward.
        while (QLocalSocket *peer = m_server.nextPendingConnection()) {
            peer->putChar(face == Face::NoWindow ? NoWindowAnswer : WindowAnswer);
            peer->flush();
            connect(peer, &QLocalSocket::disconnected, peer, &QObject::deleteLater);
            peer->disconnectFromServer();
        }
        emit comeForward();
    });
    m_server.listen(m_socket);
}
