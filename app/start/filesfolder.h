#pragma once

#include <QDir>
#include <QString>

// Where the rates file, the log and what goes beside them live. Beside the
// program wherever the user can write there, as a copy in a folder of its
// own has always kept them. Where the program folder cannot be written, or
// a system install put it there (a package under /usr), each user keeps a
// set of their own in their data folder; the first time, that folder is
// given a copy of the files found beside the program (rates, log, a call
// left running, settings), so that an administrator can ship rates for
// everyone and a folder made read-only keeps its history.
// The program folder's files are never changed. Where neither folder can be
// written, the program folder it is, and `unwritable` says why, naming each
// folder tried with the system's reason, and what the user can do.
struct FilesFolder
{
    QDir folder;
    bool perUser = false;
    // The rates file or log copied into a new per-user folder.
    QStringList copied;
    QString unwritable;
};

FilesFolder chooseFilesFolder(const QDir &programFolder, const QString &userDataFolder);
// The same choice made without writing anything, for a reader such as the
// command line's export: a per-user folder not yet set up has no files of its own.
QDir filesFolderInUse(const QDir &programFolder, const QString &userDataFolder);

// The user's data folder for Tolvane: $XDG_DATA_HOME/tolvane, usually
// ~/.local/share/tolvane; a relative XDG_DATA_HOME is ignored.
QString userDataFolder();

// Whether a system install put the program in this folder (under /usr or
// /opt): it then keeps no files of its own there, even when run by root.
bool isSystemFolder(const QDir &folder);
