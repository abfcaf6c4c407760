#pragma once

#include "folderfiles.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

// A tiny disk of its own (a tmpfs) for meeting real write failures: filled
// to the last byte, or mounted read-only so that even root cannot write.
// Mounting needs root; where it is refused, mounted() is false and why()
// says so, and the test skips.
class ScratchDisk : public FolderFiles
{
public:
    explicit ScratchDisk(int kib = 64)
    {
        const int rc = QProcess::execute(QStringLiteral("mount"),
                                         {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                                          QStringLiteral("size=%1k").arg(kib), QStringLiteral("tmpfs"), m_root.path()});
        m_mounted = rc == 0;
    }
    ~ScratchDisk() override
    {
        if (m_mounted)
            QProcess::execute(QStringLiteral("umount"), {QStringLiteral("-l"), m_root.path()});
    }
    ScratchDisk(const ScratchDisk &) = delete;
    ScratchDisk &operator=(const ScratchDisk &) = delete;

    bool mounted() const { return m_mounted; }
    static const char *why() { return "cannot mount a small tmpfs here (needs root)"; }
    QDir dir() const override { return QDir(m_root.path()); }

    // Takes every free byte, so that the next block any file needs is refused.
    void fill() const
    {
        QFile filler(path(QStringLiteral(".filler")));
        if (!filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
            return;
        const QByteArray block(512, 'x');
        while (filler.write(block) == block.size()) {
        }
        const QByteArray byte(1, 'x');
        while (filler.write(byte) == 1) {
        }
    }

    bool makeReadOnly() const
    {
        return QProcess::execute(QStringLiteral("mount"),
                                 {QStringLiteral("-o"), QStringLiteral("remount,ro"), m_root.path()})
               == 0;
    }

    // The faults a save meets on this disk, as rows of a test's table.
    static void addFaultRows()
    {
        QTest::addColumn<QString>("fault");
        QTest::newRow("disk full") << "full";
        QTest::newRow("read-only disk") << "readonly";
    }
    bool bringAbout(const QString &fault) const
    {
        if (fault == QLatin1String("full")) {
            fill();
            return true;
        }
        return makeReadOnly();
    }

    // Space again, or writable again.
    bool putRight(const QString &fault) const
    {
        if (fault == QLatin1String("full"))
            return QFile::remove(path(QStringLiteral(".filler")));
        return QProcess::execute(QStringLiteral("mount"),
                                 {QStringLiteral("-o"), QStringLiteral("remount,rw"), m_root.path()})
               == 0;
    }

private:
    QTemporaryDir m_root;
    bool m_mounted = false;
};
