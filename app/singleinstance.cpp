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
    // Where Qt finds no runtime folder of the user's own (it refuses one
    // another user could have made), there is no socket.
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (runtime.isEmpty())
        return {};
    return runtime + QStringLiteral("/tolvane-") + QString::fromLatin1(key) + QStringLiteral(".socket");
}

} // namespace

SingleInstance::SingleInstance(const QDir &appFolder)
    : m_socket(keyedPath(appFolder)), m_lock(appFolder.filePath(QStringLiteral(".tolvane.lock")))
{
}

SingleInstance::Claim SingleInstance::claim()
{
    const QString &socket = m_socket;
    // A lock left by a program that has ended is taken over.
    if (m_lock.tryLock(0)) {
        if (socket.isEmpty())
            return Claim::Claimed;
        QLocalServer::removeServer(socket);
        m_server.setSocketOptions(QLocalServer::UserAccessOption);
        connect(&m_server, &QLocalServer::newConnection, this, [this] {
            while (QLocalSocket *peer = m_server.nextPendingConnection())
                peer->deleteLater(); // being asked is the whole message
            emit comeForward();
        });
        m_server.listen(socket);
        return Claim::Claimed;
    }
    // Where no lock can be made at all (a folder that cannot be written),
    // the meter runs as it always did rather than not at all.
    if (m_lock.error() != QLockFile::LockFailedError)
        return Claim::NoLock;
    // Held by a meter that answers: it comes forward instead. Held by one
    // that does not: no second meter runs on the same log.
    if (socket.isEmpty())
        return Claim::HeldSilent;
    QLocalSocket peer;
    peer.connectToServer(socket);
    return peer.waitForConnected(2000) ? Claim::CameForward : Claim::HeldSilent;
}
