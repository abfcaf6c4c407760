#pragma once

#include <QTemporaryDir>
#include <QtGlobal>

// A home folder of the test's own, so that a log cleared into the trash
// goes to a trash the test can look in and throws away, not the user's.
// It lies beside the tests' temporary folders, on the same disk, where the
// trash of the home folder takes their files.
class TrashHome
{
public:
    TrashHome()
    {
        qputenv("HOME", m_home.path().toLocal8Bit());
        qputenv("XDG_DATA_HOME", (m_home.path() + QStringLiteral("/share")).toLocal8Bit());
    }
    QString trashFiles() const { return m_home.path() + QStringLiteral("/share/Trash/files"); }
    QString trash() const { return m_home.path() + QStringLiteral("/share/Trash"); }

private:
    QTemporaryDir m_home;
};
