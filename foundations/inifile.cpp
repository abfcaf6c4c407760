/*
 * Reads an INI text and edits it in place, so that unrelated lines, their comments and the order
 * stay as they were. parse() splits the text with nextLine() and notes for each key the byte
 * places of its line and value; value() decodes those bytes only when asked. setValue() encodes
 * the new value, splices it in at the noted places and parses again, because an edit moves
 * whatever comes after it. Everything rests on these places matching m_text, so nothing may change
 * the text without a parse() following.
 */
#include "foundations/inifile.h"

#include <QStringDecoder>

#include <algorithm>

namespace {

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

bool isLineEnd(char c)
{
    return c == '\n' || c == '\r';
}

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

int octValue(char c)
{
    return c >= '0' && c <= '7' ? c - '0' : -1;
}

// One line as the reader takes it: a comment line is passed over, a line
// ends at its line break unless inside double quotes or escaped with a
// backslash, and a ';' outside quotes ends it (the rest is a comment).
struct Line
{
    qsizetype begin = 0;
    qsizetype end = 0;
    qsizetype equals = -1; // the first '=' outside quotes
};

// Reads from `pos` and leaves it where the line ended. A line begins at a character that is not a
// space, so an empty one can only mean that the text is used up; that is when false is returned.
bool nextLine(const QByteArray &text, qsizetype &pos, Line &line)
{
    const qsizetype size = text.size();
    qsizetype begin = pos;
    while (begin < size && isSpace(text.at(begin)))
        ++begin;
    qsizetype i = begin;
    qsizetype equals = -1;
    bool inQuotes = false;
    while (i < size) {
        const char c = text.at(i++);
        if (c == '=') {
            if (!inQuotes && equals < 0)
                equals = i - 1;
        } else if (isLineEnd(c)) {
            if (!inQuotes) {
                --i;
                break;
            }
        } else if (c == '\\') {
            if (i < size) {
                // The escaped character is stepped over unseen, so an escaped quote does not open
                // or close quotes. Two different break characters in a row are one break (\r\n),
                // two alike are two.
                const char escaped = text.at(i++);
                if (i < size && isLineEnd(escaped) && isLineEnd(text.at(i)) && text.at(i) != escaped)
                    ++i;
            }
        } else if (c == '"') {
            inQuotes = !inQuotes;
        } else if (c == ';') {
            if (i == begin + 1) {
                // A comment line: passed over, and the next line read instead.
                while (i < size && !isLineEnd(text.at(i)))
                    ++i;
                while (i < size && isSpace(text.at(i)))
                    ++i;
                begin = i;
            } else if (!inQuotes) {
                // `pos` is left on the ';', so the next call finds it at its beginning and passes
                // the rest over as a comment: "a=1;note" gives "a=1" and then the line below.
                --i;
                break;
            }
        }
    }
    pos = i;
    line = {begin, i, equals};
    return i > begin;
}

// A key or section name: "%XX" and "%UXXXX" stand for the character of that code.
QString unescapedName(QByteArrayView name)
{
    QString result;
    const QString text = QString::fromUtf8(name);
    for (qsizetype i = 0; i < text.size();) {
        if (text.at(i) != u'%' || i + 1 >= text.size()) {
            result += text.at(i++);
            continue;
        }
        // "%41" gives "A" and "%U20AC" the euro sign; where the digits are missing or not
        // hexadecimal, the '%' is kept as it stands.
        const bool wide = text.at(i + 1) == u'U';
        const qsizetype digits = wide ? 4 : 2;
        const qsizetype first = i + 1 + (wide ? 1 : 0);
        bool ok = false;
        const ushort code =
            first + digits <= text.size() ? QStringView(text).sliced(first, digits).toUShort(&ok, 16) : 0;
        if (!ok) {
            result += u'%';
            ++i;
            continue;
        }
        result += QChar(code);
        i = first + digits;
    }
    return result;
}

// The text up to `limit` ends in something escaped or quoted, so blanks there were meant and stay.
void chopTrailingBlanks(QString &text, qsizetype limit)
{
    while (text.size() > limit && (text.endsWith(u' ') || text.endsWith(u'\t')))
        text.chop(1);
}

// A value: quotes (which may hold anything), backslash escapes, and commas
// outside quotes between the items of a list; blanks around an item that
// is not quoted are not part of it.
QVariant unescapedValue(QByteArrayView text)
{
    QString item;
    QStringList items;
    bool isList = false;
    bool inQuotes = false;
    bool quoted = false;
    qsizetype i = 0;
    QStringDecoder fromUtf8(QStringDecoder::Utf8);
    auto skipBlanks = [&] {
        while (i < text.size() && (text.at(i) == ' ' || text.at(i) == '\t'))
            ++i;
    };
    skipBlanks();
    qsizetype chopLimit = 0;
    while (i < text.size()) {
        const char c = text.at(i);
        if (c == '\\') {
            ++i;
            if (i >= text.size())
                break;
            const char e = text.at(i++);
            static const char simple[][2] = {{'a', '\a'}, {'b', '\b'},  {'f', '\f'}, {'n', '\n'},
                                             {'r', '\r'}, {'t', '\t'},  {'v', '\v'}, {'"', '"'},
                                             {'?', '?'},  {'\'', '\''}, {'\\', '\\'}};
            const auto *found =
                std::find_if(std::begin(simple), std::end(simple), [e](const char(&pair)[2]) { return pair[0] == e; });
            if (found != std::end(simple)) {
                item += QLatin1Char(found[0][1]);
            } else if (e == 'x') {
                // The code runs as far as the hex digits do.
                if (i < text.size() && hexValue(text.at(i)) >= 0) {
                    // Four digits fill the code; with more, only the last four count, as the
                    // higher bits fall off. "\x41" is 4 * 16 + 1 = 65, "A".
                    char16_t code = 0;
                    for (; i < text.size() && hexValue(text.at(i)) >= 0; ++i)
                        code = char16_t(code * 16 + hexValue(text.at(i)));
                    item += QChar(code);
                }
            } else if (octValue(e) >= 0) {
                char16_t code = char16_t(octValue(e));
                for (; i < text.size() && octValue(text.at(i)) >= 0; ++i)
                    code = char16_t(code * 8 + octValue(text.at(i)));
                item += QChar(code);
            } else if (isLineEnd(e)) {
                if (i < text.size() && isLineEnd(text.at(i)) && text.at(i) != e)
                    ++i;
            }
            // What an escape gave is not trimmed: after "a\t" and two blanks, the tab stays and
            // the blanks go.
            chopLimit = item.size();
            continue;
        }
        if (c == '"') {
            ++i;
            quoted = true;
            inQuotes = !inQuotes;
            if (!inQuotes) {
                skipBlanks();
                chopLimit = item.size();
            }
            continue;
        }
        if (c == ',' && !inQuotes) {
            if (!quoted)
                chopTrailingBlanks(item, chopLimit);
            isList = true;
            items.append(item);
            item.clear();
            quoted = false;
            ++i;
            skipBlanks();
            chopLimit = 0;
            continue;
        }
        // Starting one past the current character lets a comma inside quotes go in as text and
        // moves the loop on in every case. The run ends at ASCII characters, which are never part
        // of a longer UTF-8 sequence, so no character is cut in two.
        qsizetype j = i + 1;
        while (j < text.size() && text.at(j) != '\\' && text.at(j) != '"' && text.at(j) != ',')
            ++j;
        item += fromUtf8(text.sliced(i, j - i));
        i = j;
    }
    if (!quoted)
        chopTrailingBlanks(item, chopLimit);
    // What QSettings writes for a value of its own kind: "@Invalid()" for
    // none, "@@" for a text that begins with '@'.
    auto plain = [](const QString &value) -> QVariant {
        if (value == QLatin1String("@Invalid()"))
            return {};
        if (value.startsWith(QLatin1String("@@")))
            return value.mid(1);
        // The 11 characters of the opening and the closing bracket are cut off: "@ByteArray(abc)"
        // has 15, and the 3 from place 11 are "abc". It is given as text, not as bytes.
        if (value.startsWith(QLatin1String("@ByteArray(")) && value.endsWith(u')'))
            return value.mid(11, value.size() - 12);
        return value;
    };
    // An empty value is a valid empty text, unlike a missing key, for which value() gives an
    // invalid QVariant.
    if (!isList)
        return plain(item);
    items.append(item);
    for (QString &each : items)
        each = plain(each).toString();
    return items;
}

} // namespace

IniFile::IniFile(QByteArray text) : m_text(std::move(text))
{
    parse();
}

QStringList IniFile::keys() const
{
    QStringList keys;
    for (const Entry &entry : m_entries) {
        const QString key = entry.section.isEmpty() ? entry.key : entry.section + u'/' + entry.key;
        if (!keys.contains(key))
            keys.append(key);
    }
    return keys;
}

void IniFile::parse()
{
    m_entries.clear();
    m_sections.clear();
    QByteArrayView text = m_text;
    qsizetype pos = text.startsWith("\xef\xbb\xbf") ? 3 : 0;
    QString section;
    Line line;
    auto lineBeginOf = [this](qsizetype at) {
        while (at > 0 && !isLineEnd(m_text.at(at - 1)))
            --at;
        return at;
    };
    // Goes past a comment at the end of the line and past its break, so that removing from
    // lineBegin to here takes the whole line.
    auto lineEndAfter = [this](qsizetype at) {
        while (at < m_text.size() && !isLineEnd(m_text.at(at)))
            ++at;
        if (at < m_text.size())
            at += at + 1 < m_text.size() && m_text.at(at) == '\r' && m_text.at(at + 1) == '\n' ? 2 : 1;
        return at;
    };
    while (nextLine(m_text, pos, line)) {
        const QByteArrayView content = text.sliced(line.begin, line.end - line.begin);
        if (content.startsWith('[')) {
            qsizetype close = content.indexOf(']');
            if (close < 0)
                close = content.size();
            const QByteArrayView name = content.sliced(1, close - 1).trimmed();
            // "[General]" stands for keys with no section, in any case of letters; "[%General]" is
            // a section that is really called General.
            if (name.compare("general", Qt::CaseInsensitive) == 0)
                section.clear();
            else if (name.compare("%general", Qt::CaseInsensitive) == 0)
                section = QString::fromLatin1(name.sliced(1));
            else
                section = unescapedName(name);
            m_sections.append({section, lineEndAfter(line.end)});
            continue;
        }
        if (line.equals < 0)
            continue;
        Entry entry;
        entry.section = section;
        entry.key = unescapedName(text.sliced(line.begin, line.equals - line.begin).trimmed());
        entry.lineBegin = lineBeginOf(line.begin);
        // In "a = 1;x" with a \n after it the value runs from 3 to 5, its blank included, and the
        // line ends at 8.
        entry.valueBegin = line.equals + 1;
        entry.valueEnd = line.end;
        entry.lineEnd = lineEndAfter(line.end);
        m_entries.append(entry);
    }
}

// Names are compared with their case. The pointer is into m_entries and is no longer good after
// the next parse().
const IniFile::Entry *IniFile::find(const QString &section, const QString &key) const
{
    // Where a key is there twice, the last one counts.
    for (auto it = m_entries.crbegin(); it != m_entries.crend(); ++it) {
        if (it->section == section && it->key == key)
            return &*it;
    }
    return nullptr;
}

namespace {

// Cut at the first slash: "a/b/c" is key "b/c" in section "a", and a key with no slash is in the
// general section.
std::pair<QString, QString> split(const QString &key)
{
    const qsizetype slash = key.indexOf(u'/');
    if (slash < 0)
        return {QString(), key};
    return {key.left(slash), key.mid(slash + 1)};
}

} // namespace

QVariant IniFile::value(const QString &key) const
{
    const auto [section, name] = split(key);
    const Entry *entry = find(section, name);
    if (!entry)
        return {};
    return unescapedValue(QByteArrayView(m_text).sliced(entry->valueBegin, entry->valueEnd - entry->valueBegin));
}

QByteArray IniFile::escaped(const QString &value)
{
    QByteArray result;
    bool needsQuotes = false;
    bool escapeNextIfHexDigit = false;
    // Doubled so that the text "@Invalid()" is written "@@Invalid()" and reads back as itself, not
    // as no value.
    const QString text = value.startsWith(u'@') ? u'@' + value : value;
    for (const QChar qc : text) {
        const char16_t c = qc.unicode();
        if (c == u';' || c == u',' || c == u'=')
            needsQuotes = true;
        // "\x4" followed by "1" would read as "\x41": the digit is escaped too.
        if (escapeNextIfHexDigit && c < 0x80 && hexValue(char(c)) >= 0) {
            // The flag stays set, so a run of digits is escaped to its end: the code 4 followed by
            // "12" becomes \x4\x31\x32.
            result += "\\x" + QByteArray::number(c, 16);
            continue;
        }
        escapeNextIfHexDigit = false;
        switch (c) {
        case u'\0':
            result += "\\0";
            // The reader takes octal digits as far as they go, so a digit after \0 would become
            // part of its code.
            escapeNextIfHexDigit = true;
            break;
        case u'\a':
            result += "\\a";
            break;
        case u'\b':
            result += "\\b";
            break;
        case u'\f':
            result += "\\f";
            break;
        case u'\n':
            result += "\\n";
            break;
        case u'\r':
            result += "\\r";
            break;
        case u'\t':
            result += "\\t";
            break;
        case u'\v':
            result += "\\v";
            break;
        case u'"':
        case u'\\':
            result += '\\';
            result += char(c);
            break;
        default:
            if (c <= 0x1f) {
                result += "\\x" + QByteArray::number(c, 16);
                escapeNextIfHexDigit = true;
            } else {
                result += QString(qc).toUtf8();
            }
        }
    }
    // The reader drops blanks at either end outside quotes; a tab there is already written as \t.
    if (needsQuotes || result.startsWith(' ') || result.endsWith(' '))
        result = '"' + result + '"';
    return result;
}

// An invalid value removes the key. Otherwise the value is replaced where it stands, or a new line
// is added when the key is not there.
void IniFile::setValue(const QString &key, const QVariant &value)
{
    const auto [section, name] = split(key);
    QByteArray formatted;
    if (value.typeId() == QMetaType::QStringList) {
        QByteArrayList items;
        for (const QString &item : value.toStringList())
            items.append(escaped(item));
        // An item's own commas are inside quotes by now, so only these part the list. With a
        // single item there is none, and it reads back as a plain text.
        formatted = items.join(", ");
    } else if (value.isValid()) {
        formatted = escaped(value.toString());
    }
    const QByteArray lineEnd = m_text.contains("\r\n") ? "\r\n" : "\n";
    QList<Entry> matches;
    for (const Entry &entry : std::as_const(m_entries)) {
        if (entry.section == section && entry.key == name)
            matches.append(entry);
    }
    // The last of them is the one that counts: its value is replaced and
    // the others go, from the end of the text so that the places stay true.
    if (value.isValid() && !matches.isEmpty()) {
        const Entry kept = matches.takeLast();
        qsizetype begin = kept.valueBegin;
        while (begin < kept.valueEnd && (m_text.at(begin) == ' ' || m_text.at(begin) == '\t'))
            ++begin;
        // Blanks before a comment belong to the old value and go with it, so one is put back: "a =
        // 1 ;x" set to 2 gives "a = 2 ;x".
        const bool commentAfter = kept.valueEnd < m_text.size() && m_text.at(kept.valueEnd) == ';';
        m_text.replace(begin, kept.valueEnd - begin, commentAfter ? formatted + ' ' : formatted);
        // Those before it are earlier in the text, so removing them from
        // the last backwards keeps the places still to use true.
    }
    for (auto it = matches.crbegin(); it != matches.crend(); ++it)
        m_text.remove(it->lineBegin, it->lineEnd - it->lineBegin);
    // m_entries still describes the text before the edit, but a new line is added only when the
    // key had no match, and then nothing above has touched the text: the places used below are
    // true.
    if (value.isValid() && !find(section, name)) {
        const QByteArray line = name.toUtf8() + '=' + formatted + lineEnd;
        auto insertAt = [this, &lineEnd](qsizetype at, const QByteArray &bytes) {
            // A last line without its line break gets one first.
            if (at == m_text.size() && !m_text.isEmpty() && !m_text.endsWith('\n') && !m_text.endsWith('\r')) {
                m_text += lineEnd;
                at = m_text.size();
            }
            m_text.insert(at, bytes);
        };
        const Entry *last = nullptr;
        for (const Entry &entry : std::as_const(m_entries)) {
            if (entry.section == section)
                last = &entry;
        }
        const Section *header = nullptr;
        for (const Section &each : std::as_const(m_sections)) {
            if (each.name == section)
                header = &each;
        }
        if (last) {
            insertAt(last->lineEnd, line);
        } else if (header) {
            insertAt(header->headerEnd, line);
        } else if (section.isEmpty()) {
            m_text.prepend("[General]" + lineEnd + line + (m_text.isEmpty() ? QByteArray() : lineEnd));
        } else {
            const QByteArray block = "[" + section.toUtf8() + "]" + lineEnd + line;
            // Adding b/y to a text that ends in "x=1" first gives that line its break, then an
            // empty line, then "[b]" and the key.
            insertAt(m_text.size(), m_text.isEmpty() ? block : lineEnd + block);
        }
    }
    parse();
}
