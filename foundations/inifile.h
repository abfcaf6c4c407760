#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

// The text of an INI file of the program's ("Tolvane.ini"), read the way
// QSettings reads it, so that a file written by hand or by an earlier
// version means what it always meant: sections, keys, values in double
// quotes with backslash escapes, a value with commas outside quotes a list,
// ';' beginning a comment, "[General]" (or no section) for keys of their own.
// A change is made a key at a time in the text itself, so that every other
// line (other keys, comments, their order) stays as it was; the owner of the
// file writes the text back whole.
class IniFile
{
public:
    explicit IniFile(QByteArray text = {});

    // "Section/Key", or "Key" for a key of [General]: a QString, or a
    // QStringList where the value is a list; invalid where the key is not there.
    QVariant value(const QString &key) const;
    bool contains(const QString &key) const { return value(key).isValid(); }
    // Every key in the file, as value() names them, in file order.
    QStringList keys() const;

    // Sets the key to a text (or a number), or to a list of texts; an
    // invalid value removes the key.
    void setValue(const QString &key, const QVariant &value);

    const QByteArray &text() const { return m_text; }

    // A value as the file holds it: quoted where QSettings would need it to
    // be, with its escapes.
    static QByteArray escaped(const QString &value);

private:
    struct Entry
    {
        QString section; // empty for [General]
        QString key;
        qsizetype lineBegin = 0;  // where its line begins
        qsizetype valueBegin = 0; // just after the '='
        qsizetype valueEnd = 0;   // where the value ends (a comment or the line's end)
        qsizetype lineEnd = 0;    // after its line's end
    };
    struct Section
    {
        QString name;
        qsizetype headerEnd = 0; // after the header's line
    };
    void parse();
    const Entry *find(const QString &section, const QString &key) const;

    QByteArray m_text;
    QList<Entry> m_entries;
    QList<Section> m_sections;
};
