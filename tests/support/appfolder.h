#pragma once

#include "folderfiles.h"

#include <QTemporaryDir>

// A temporary application folder holding hand-made files.
class AppFolder : public FolderFiles
{
public:
    QDir dir() const override { return QDir(m_dir.path()); }

private:
    QTemporaryDir m_dir;
};
