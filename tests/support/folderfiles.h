/*
 * Turns plain names into paths in whatever folder a subclass returns from dir(), asked afresh at
 * each call, and does the file work there.
 */
#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>

// Reading and writing hand-made files in a test's folder.
class FolderFiles
{
public:
    virtual ~FolderFiles() = default;
    virtual QDir dir() const = 0;

    QString path(const QString &name) const { return dir().filePath(name); }

    void write(const QString &name, const QByteArray &bytes) const
    {
        QFile file(path(name));
        if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            file.write(bytes);
    }

    // A missing file reads as empty; exists() tells the two apart.
    QByteArray read(const QString &name) const
    {
        QFile file(path(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    bool exists(const QString &name) const { return QFileInfo::exists(path(name)); }

    // Hidden files are listed too, sorted by name so that the order is predictable.
    QStringList entries() const
    {
        return dir().entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    }
};
