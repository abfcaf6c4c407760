/*
 * Drives a LogText with no window or font. textOf() builds one from raw log bytes with a fixed
 * width per byte; a test then moves the caret, selects or changes the wrap width, and compares the
 * caret, the rows or the text with values worked out by hand. Positions are {line, column}, both
 * from 0, while offsets count characters through the whole text. Several tests share TwoCalls and
 * use its columns as bare numbers, so a change to that text changes their expected values.
 */
#include "calllog/logtext.h"

#include <QtTest>

using Position = LogText::Position;
using Move = LogText::Move;

// QVariant carries the values of a test table, so this type has to be known to the meta-type
// system before addColumn() and QFETCH can use it.
Q_DECLARE_METATYPE(Move)

namespace {

// Every byte one pixel wide, so columns and pixels are the same numbers.
LogText textOf(const QByteArray &bytes, int wrapWidth = 1000)
{
    LogText text;
    std::array<qint32, 256> advances;
    // The table is indexed by byte value, and 64 of its units make one pixel: nine bytes come to
    // 576 units and just fit a box 9 wide.
    advances.fill(64);
    text.setAdvances(advances);
    text.setWrapWidth(wrapWidth);
    text.setRecords(CallLog::Records::split(bytes));
    return text;
}

// Without its quotes each record is 49 characters: the date from column 0 up to 10, the time from
// 23 to 31, the cost from 44 to 49. The literal is broken after \xA3 because a hex escape takes
// all the hex digits that follow it and would swallow the 0 of 0.13.
const QByteArray TwoCalls("\"09/12/2026      -      10:00:34      -      \xA3"
                          "0.13\"\r\n"
                          "\"10/12/2026      -      18:30:00      -      \xA3"
                          "1.20\"\r\n");

// Joins the rows with bars to show where the breaks fall. A text ending in CR LF has an empty last
// line with a row of its own, which is why the expected strings end in a bar.
QString rowsOf(const LogText &text)
{
    QStringList rows;
    for (int i = 0; i < text.rowCount(); ++i) {
        const LogText::Row r = text.row(i);
        // begin and end are columns within the row's line, end not included. Latin-1 makes one
        // character of each byte, so columns and characters stay in step.
        rows << QString::fromLatin1(text.lineBytes(r.line).sliced(r.begin, r.end - r.begin));
    }
    return rows.join(u'|');
}

} // namespace

class TestLogText : public QObject
{
    Q_OBJECT

private slots:
    void caretMoves_data()
    {
        QTest::addColumn<Position>("from");
        QTest::addColumn<Move>("move");
        QTest::addColumn<Position>("to");
        QTest::newRow("right, one column") << Position{0, 0} << Move::Right << Position{0, 1};
        // Column 49, after the last character, is a place for the caret too. One step from there
        // passes the whole line end.
        QTest::newRow("right at a line end") << Position{0, 49} << Move::Right << Position{1, 0};
        QTest::newRow("right at the end") << Position{2, 0} << Move::Right << Position{2, 0};
        QTest::newRow("left, one column") << Position{1, 5} << Move::Left << Position{1, 4};
        QTest::newRow("left at a line start") << Position{1, 0} << Move::Left << Position{0, 49};
        QTest::newRow("left at the start") << Position{0, 0} << Move::Left << Position{0, 0};
        QTest::newRow("down keeps the column") << Position{0, 7} << Move::Down << Position{1, 7};
        QTest::newRow("down onto the empty last line") << Position{1, 7} << Move::Down << Position{2, 0};
        // With no row above, the caret stays put and does not jump to the start of the text.
        QTest::newRow("up from the first line") << Position{0, 7} << Move::Up << Position{0, 7};
        QTest::newRow("row end") << Position{1, 7} << Move::RowEnd << Position{1, 49};
        QTest::newRow("row start") << Position{1, 7} << Move::RowStart << Position{1, 0};
        QTest::newRow("text end") << Position{0, 7} << Move::TextEnd << Position{2, 0};
        QTest::newRow("text start") << Position{1, 7} << Move::TextStart << Position{0, 0};
    }
    void caretMoves()
    {
        QFETCH(Position, from);
        QFETCH(Move, move);
        QFETCH(Position, to);
        LogText text = textOf(TwoCalls);
        // The false drops any selection; true would keep its fixed end and select up to the new
        // place.
        text.moveCaret(from, false);
        text.move(move, false);
        QCOMPARE(text.caret(), to);
        QVERIFY(!text.hasSelection());
    }

    // A page is the rows given, whole.
    void pageUpAndDownMoveAWholePage()
    {
        // Twenty records in a wide box take one row each, so rows and lines have the same numbers:
        // 0 + 5 = 5, 5 + 5 = 10, 10 - 3 = 7.
        LogText text = textOf(TwoCalls.repeated(10));
        text.move(LogText::Move::PageDown, false, 5);
        QCOMPARE(text.caret(), (LogText::Position{5, 0}));
        text.move(LogText::Move::PageDown, false, 5);
        QCOMPARE(text.caret(), (LogText::Position{10, 0}));
        text.move(LogText::Move::PageUp, false, 3);
        QCOMPARE(text.caret(), (LogText::Position{7, 0}));
    }

    // Up and down remember the column they started from across a shorter line.
    void upAndDownKeepTheirColumnAcrossAShortLine()
    {
        LogText text = textOf("\"abcdefgh\"\r\n\"ab\"\r\n\"abcdefgh\"\r\n");
        text.moveCaret({0, 6}, false);
        text.move(Move::Down, false);
        QCOMPARE(text.caret(), (Position{1, 2}));
        text.move(Move::Down, false);
        QCOMPARE(text.caret(), (Position{2, 6}));
    }

    void shiftSelects()
    {
        LogText text = textOf(TwoCalls);
        text.moveCaret({0, 0}, false);
        for (int i = 0; i < 10; ++i)
            text.move(Move::Right, true);
        QCOMPARE(text.selectedText(), QStringLiteral("09/12/2026"));
        // The caret goes from {0, 10} to {1, 10} while the fixed end stays at {0, 0}. Selected
        // text has a plain line feed between lines, where textRange() gives CR LF.
        text.move(Move::Down, true);
        QCOMPARE(text.selectedText(), QStringLiteral("09/12/2026      -      10:00:34      -      £0.13\n10/12/2026"));
    }

    void aDoubleClickSelectsAWord_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("word");
        QTest::newRow("in the date") << 3 << "09/12/2026";
        QTest::newRow("at the date's start") << 0 << "09/12/2026";
        // Blanks bound a word; slashes, colons and the point do not.
        QTest::newRow("in the time") << 26 << "10:00:34";
        QTest::newRow("in the cost") << 48 << "£0.13";
    }
    void aDoubleClickSelectsAWord()
    {
        QFETCH(int, column);
        QFETCH(QString, word);
        LogText text = textOf(TwoCalls);
        text.selectWordAt({0, column});
        QCOMPARE(text.selectedText(), word);
    }

    void longLinesWrapAtBlanks_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("rows");
        QTest::newRow("fits") << QByteArray("aaaa bbbb") << 9 << "aaaa bbbb|";
        // The second blank is the tenth column and still fits, so the break comes after it and the
        // blank stays on the first row.
        QTest::newRow("after the last blank that fits") << QByteArray("aaaa bbbb cccc") << 10 << "aaaa bbbb |cccc|";
        QTest::newRow("every blank") << QByteArray("aaaa bbbb cccc") << 6 << "aaaa |bbbb |cccc|";
        // The row is 10 wide in a box of 5: blanks never start a new row, so the next one begins
        // with a letter.
        QTest::newRow("blanks hang past the edge") << QByteArray("aaaa      bbbb") << 5 << "aaaa      |bbbb|";
        // With no blank to break at, the word is cut wherever the box is full.
        QTest::newRow("a word wider than the box") << QByteArray("abcdefghij") << 4 << "abcd|efgh|ij|";
    }
    void longLinesWrapAtBlanks()
    {
        QFETCH(QByteArray, line);
        QFETCH(int, width);
        QFETCH(QString, rows);
        LogText text = textOf(line + "\r\n", width);
        QCOMPARE(rowsOf(text), rows);
        // Narrower or wider, the rows always hold the whole line.
        QCOMPARE(text.textRange(0, -1), QString::fromLatin1(line + "\r\n"));
    }

    void aBoxThatDoesNotKnowItsWidthWrapsNothing()
    {
        LogText text = textOf("aaaa bbbb cccc\r\n", 0);
        QCOMPARE(rowsOf(text), QStringLiteral("aaaa bbbb cccc|"));
        // The new width wraps the records already there: rows of 5, 5 and 4 characters, and the
        // empty last one.
        text.setWrapWidth(6);
        QCOMPARE(text.rowCount(), 4);
    }

    // Offsets count each line's CR LF, as a screen reader reads the text.
    void offsets_data()
    {
        QTest::addColumn<qint64>("offset");
        QTest::addColumn<Position>("position");
        QTest::newRow("start") << qint64(0) << Position{0, 0};
        QTest::newRow("in the first line") << qint64(10) << Position{0, 10};
        QTest::newRow("first line's end") << qint64(49) << Position{0, 49};
        QTest::newRow("inside the CR LF") << qint64(50) << Position{0, 49};
        QTest::newRow("second line") << qint64(51) << Position{1, 0};
        QTest::newRow("the end") << qint64(102) << Position{2, 0};
        QTest::newRow("past the end") << qint64(1000) << Position{2, 0};
        QTest::newRow("before the start") << qint64(-5) << Position{0, 0};
    }
    void offsets()
    {
        QFETCH(qint64, offset);
        QFETCH(Position, position);
        LogText text = textOf(TwoCalls);
        QCOMPARE(text.characterCount(), 102); // two records of 49 characters, each with CR LF
        QCOMPARE(text.positionOf(offset), position);
        // Equal ends select nothing, so this places the caret, and it has to settle odd offsets
        // just as positionOf() does.
        text.setSelectionOffsets(offset, offset);
        QCOMPARE(text.caret(), position);
    }

    void textRangeByOffsets()
    {
        LogText text = textOf(TwoCalls);
        QCOMPARE(text.textRange(0, 10), QStringLiteral("09/12/2026"));
        // 44 to 49 is the cost, 49 to 51 the CR LF, and 51 to 61 the date of the second line.
        QCOMPARE(text.textRange(44, 61), QStringLiteral("£0.13\r\n10/12/2026"));
        // The two ends may come in either order.
        QCOMPARE(text.textRange(61, 44), QStringLiteral("£0.13\r\n10/12/2026"));
    }

    // A selection running on to the next line takes this line's end with it,
    // drawn as a selected blank after the row.
    void theSelectedLineEndIsHighlighted()
    {
        LogText text = textOf(TwoCalls);
        text.moveCaret({0, 44}, false);
        text.moveCaret({1, 10}, true);
        const LogText::RowSelection first = text.selectionIn(text.row(0));
        QCOMPARE(first.begin, 44);
        QCOMPARE(first.end, 49);
        QVERIFY(first.lineEnd);
        const LogText::RowSelection second = text.selectionIn(text.row(1));
        QCOMPARE(second.begin, 0);
        QCOMPARE(second.end, 10);
        QVERIFY(!second.lineEnd);
        // Moving without selecting clears the selection, so the row has no line end to highlight
        // although the caret is on it.
        text.moveCaret({0, 48}, false);
        QVERIFY(!text.selectionIn(text.row(0)).lineEnd);
    }

    void selectAllTakesEveryLine()
    {
        LogText text = textOf(TwoCalls);
        // The selection ends at {2, 0}, so the last record's line break is in it as well.
        text.selectAll();
        QCOMPARE(text.selectedText(), QStringLiteral("09/12/2026      -      10:00:34      -      £0.13\n"
                                                     "10/12/2026      -      18:30:00      -      £1.20\n"));
    }
};

QTEST_GUILESS_MAIN(TestLogText)
#include "tst_logtext.moc"
