#include "app/singleinstance.h"

#include <QCryptographicHash>
#include <QLocalSocket>
#include <QStandardPaths>

namespace {

QString keyedPath(const QDir &appFolder)
{
    const QString folder = appFolder.canonicalPath().isEmpty() ? appFolder.absolutePath() : appFolder.canonicalPath();
    const QByteArray key = QCryptographicHash::hash(folder.toUtf8(), QCryptographicHash::Sha256).toHex().left(16);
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
    QLocalSocket peer;
    peer.connectToServer(socket);
    peer.waitForConnected(2000);
    return false;
}
