#pragma once

#include <QDir>
#include <QString>

class QIODevice;

// What --calls prints: every call of the log in order, with its whole
// record where it has one, one line each for a person or one JSON array
// for scripts. Written to `out` as it goes, so that a long log needs no
// more memory than its records. Nothing is written where the log cannot
// be read: the status is then 1, with the reason.
struct CallsList
{
    QString error;
    int status = 0;
    // Lines of the log that are not calls, left out of the list.
    qsizetype leftOut = 0;
    QString recordsTooLarge; // said where each call's record is too large to read
};
// With `other`, each call also says what it would have cost on that
// tariff ("not known" where its length is not known).
class Recosting;
CallsList writeCallsList(const QDir &folder, bool json, QIODevice &out, Recosting *other = nullptr);
