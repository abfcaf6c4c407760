#include "app/singleinstance.h"

#include <QCryptographicHash>
#include <QFile>
#include <QLocalSocket>
#include <QStandardPaths>

#include <sys/stat.h>

namespace {

// Keyed by the folder itself (its disk and inode) rather than its name, which
// may be spelt in several ways, or not be a valid path of Qt's at all.
QString keyedPath(const QDir &appFolder)
{
    struct stat st = {};
    QByteArray folder;
    if (::stat(QFile::encodeName(appFolder.absolutePath()).constData(), &st) == 0)
        folder = QByteArray::number(quint64(st.st_dev)) + ':' + QByteArray::number(quint64(st.st_ino));
    else
        folder = appFolder.absolutePath().toUtf8();
    const QByteArray key = QCryptographicHash::hash(folder, QCryptographicHash::Sha256).toHex().left(16);
    return QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation) + QStringLiteral("/tolvane-")
           + QString::fromLatin1(key);
}

} // namespace

SingleInstance::SingleInstance(const QDir &appFolder)
    : m_path(keyedPath(appFolder)), m_lock(m_path + QStringLiteral(".lock"))
{
}

bool SingleInstance::claim()
{
    const QString socket = m_path + QStringLiteral(".socket");
    // A lock left by a program that has ended is taken over.
    if (m_lock.tryLock(0)) {
        QLocalServer::removeServer(socket);
        m_server.setSocketOptions(QLocalServer::UserAccessOption);
        connect(&m_server, &QLocalServer::newConnection, this, [this] {
            while (QLocalSocket *peer = m_server.nextPendingConnection())
                peer->deleteLater(); // being asked is the whole message
            emit comeForward();
        });
        m_server.listen(socket);
        return true;
    }
    // Where no lock can be made at all (no runtime folder to write in), the
    // meter runs as it always did rather than not at all.
    if (m_lock.error() != QLockFile::LockFailedError)
        return true;
    // Held by a meter that answers: it comes forward instead. Held by
    // nothing that answers (another user's stale lock, a lock that cannot
    // be taken over): this start runs, as where no lock can be made at all,
    // rather than end without a word.
    QLocalSocket peer;
    peer.connectToServer(socket);
    return !peer.waitForConnected(2000);
}
