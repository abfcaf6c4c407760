// The real message boxes, checked on the live QMessageBox while it waits
// for its answer: buttons, icon, title, text and the button Enter presses.
#include "foundations/messageboxes.h"
#include "recordingmessageboxes.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <QtTest>
#include <optional>

Q_DECLARE_METATYPE(MessageBoxes::Icon)
Q_DECLARE_METATYPE(MessageBoxes::Answer)

class TestMessageBoxes : public QObject
{
    Q_OBJECT

private slots:
    void liveBoxes_data()
    {
        QTest::addColumn<bool>("question");
        QTest::addColumn<MessageBoxes::Icon>("icon");
        QTest::addColumn<MessageBoxes::Answer>("byDefault");
        QTest::addColumn<QMessageBox::Icon>("qtIcon");
        QTest::addColumn<QMessageBox::StandardButtons>("buttons");
        QTest::addColumn<QMessageBox::StandardButton>("enterPresses");
        QTest::addColumn<MessageBoxes::Answer>("answer");
        using A = MessageBoxes::Answer;
        using I = MessageBoxes::Icon;
        QTest::newRow("tell") << false << I::None << A::Yes << QMessageBox::NoIcon
                              << QMessageBox::StandardButtons(QMessageBox::Ok) << QMessageBox::Ok << A::Yes;
        QTest::newRow("tell an error") << false << I::Error << A::Yes << QMessageBox::Critical
                                       << QMessageBox::StandardButtons(QMessageBox::Ok) << QMessageBox::Ok << A::Yes;
        QTest::newRow("ask, Yes by default") << true << I::Error << A::Yes << QMessageBox::Critical
                                             << (QMessageBox::Yes | QMessageBox::No) << QMessageBox::Yes << A::Yes;
        QTest::newRow("ask, No by default") << true << I::None << A::No << QMessageBox::NoIcon
                                            << (QMessageBox::Yes | QMessageBox::No) << QMessageBox::No << A::No;
    }
    void liveBoxes()
    {
        QFETCH(bool, question);
        QFETCH(MessageBoxes::Icon, icon);
        QFETCH(MessageBoxes::Answer, byDefault);
        QFETCH(QMessageBox::Icon, qtIcon);
        QFETCH(QMessageBox::StandardButtons, buttons);
        QFETCH(QMessageBox::StandardButton, enterPresses);
        QFETCH(MessageBoxes::Answer, answer);
        QtMessageBoxes boxes;
        const QString text = QStringLiteral("Are you sure?\r\nReally?");
        const QString title = QStringLiteral("Clear Log?");
        std::optional<MessageBoxes::Answer> got;
        QObject receiver;
        // Nothing waits for the box: the call returns with it up and unanswered.
        if (question)
            boxes.ask(nullptr, text, title, icon, byDefault, &receiver, [&](MessageBoxes::Answer a) { got = a; });
        else
            boxes.tell(nullptr, text, title, icon, {}, &receiver, [&] { got = MessageBoxes::Answer::Yes; });
        QVERIFY(!got);
        QMessageBox *box = shownBox();
        QVERIFY(box);
        QVERIFY(box->isModal());
        QCOMPARE(box->windowTitle(), QStringLiteral("Clear Log?"));
        // Line ends are CR LF in the program's texts and a plain line feed on screen.
        QCOMPARE(box->text(), QStringLiteral("Are you sure?\nReally?"));
        QCOMPARE(box->icon(), qtIcon);
        QCOMPARE(box->standardButtons(), buttons);
        QCOMPARE(box->standardButton(box->defaultButton()), enterPresses);
        QTest::keyClick(box, Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(got.has_value(), 30000);
        QCOMPARE(*got, answer);
    }

    // A message of a kind already up shows its new text in the same box; at
    // the end, the boxes still up are closed, unanswered, and their texts
    // given back; an answer for an object that has gone is not delivered.
    void oneBoxAKindAndTheEnd()
    {
        {
            // Messages of no kind are never merged; each closes on its own,
            // and one merged into a box of its kind hears when that closes.
            QtMessageBoxes boxes;
            int closed = 0;
            QObject receiver;
            for (const char *text : {"first", "second"})
                boxes.tell(nullptr, QString::fromLatin1(text), QStringLiteral("Tolvane"), MessageBoxes::Icon::None, {},
                           &receiver, [&] { ++closed; });
            QCOMPARE(boxes_shown(), 2);
            for (QMessageBox *box : visibleBoxes())
                box->button(QMessageBox::Ok)->click();
            QCOMPARE(closed, 2);
            for (const char *text : {"1 call owed", "2 calls owed"})
                boxes.tell(nullptr, QString::fromLatin1(text), QStringLiteral("Tolvane"), MessageBoxes::Icon::Error,
                           QStringLiteral("owed"), &receiver, [&] { ++closed; });
            QCOMPARE(boxes_shown(), 1);
            shownBox()->button(QMessageBox::Ok)->click();
            QCOMPARE(closed, 4);
            // An answer for an object that has gone is not delivered.
            bool answered = false;
            {
                QObject gone;
                boxes.ask(nullptr, QStringLiteral("Try again?"), QStringLiteral("Tolvane"), MessageBoxes::Icon::None,
                          MessageBoxes::Answer::Yes, &gone, [&](MessageBoxes::Answer) { answered = true; });
            }
            shownBox()->button(QMessageBox::Yes)->click();
            QVERIFY(!answered);
            // Nor is a message's closing, for one merged into its kind's box too.
            bool heard = false;
            boxes.tell(nullptr, QStringLiteral("3 calls owed"), QStringLiteral("Tolvane"), MessageBoxes::Icon::Error,
                       QStringLiteral("owed"), &receiver, [&] { ++closed; });
            {
                QObject gone;
                boxes.tell(nullptr, QStringLiteral("Told"), QStringLiteral("Tolvane"), MessageBoxes::Icon::None, {},
                           &gone, [&] { heard = true; });
                boxes.tell(nullptr, QStringLiteral("4 calls owed"), QStringLiteral("Tolvane"),
                           MessageBoxes::Icon::Error, QStringLiteral("owed"), &gone, [&] { heard = true; });
            }
            QCOMPARE(boxes_shown(), 2);
            for (QMessageBox *box : visibleBoxes())
                box->button(QMessageBox::Ok)->click();
            QVERIFY(!heard);
            QCOMPARE(closed, 5);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QCOMPARE(boxes_shown(), 0);
        }
        QtMessageBoxes boxes;
        int closed = 0;
        QObject receiver;
        boxes.tell(nullptr, QStringLiteral("1 call owed"), QStringLiteral("Tolvane"), MessageBoxes::Icon::Error,
                   QStringLiteral("owed"), &receiver, [&] { ++closed; });
        boxes.tell(nullptr, QStringLiteral("2 calls owed"), QStringLiteral("Tolvane"), MessageBoxes::Icon::Error,
                   QStringLiteral("owed"), &receiver, [&] { ++closed; });
        QCOMPARE(boxes_shown(), 1);
        QCOMPARE(shownBox()->text(), QStringLiteral("2 calls owed"));
        bool answered = false;
        {
            QObject gone;
            boxes.ask(nullptr, QStringLiteral("Try again?"), QStringLiteral("Tolvane"), MessageBoxes::Icon::None,
                      MessageBoxes::Answer::Yes, &gone, [&](MessageBoxes::Answer) { answered = true; });
        }
        QCOMPARE(boxes_shown(), 2);
        QCOMPARE(boxes.closeAll(), (QStringList{"2 calls owed", "Try again?"}));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(boxes_shown(), 0);
        QCOMPARE(closed, 0);
        QVERIFY(!answered);
    }

    // Which messages share a box, on the real boxes and on the recording
    // ones the window tests use (boxes left up, as a user who has not
    // clicked yet), so that those tests count boxes as a user would. A step
    // is a message "kind:text" (no kind before the colon: a kind of its
    // own), a question "?text", or "click" (the user closes every box up).
    void whichMessagesShareABox_data()
    {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QStringList>("up"); // the texts on screen after, in any order
        QTest::newRow("two of no kind") << QStringList{":first", ":second"} << QStringList{"first", "second"};
        QTest::newRow("two of one kind") << QStringList{"owed:1 call owed", "owed:2 calls owed"}
                                         << QStringList{"2 calls owed"};
        QTest::newRow("two kinds") << QStringList{"owed:owed", "kept:not kept"} << QStringList{"owed", "not kept"};
        QTest::newRow("a kind, then none") << QStringList{"owed:owed", ":plain"} << QStringList{"owed", "plain"};
        QTest::newRow("none, then a kind") << QStringList{":plain", "owed:owed"} << QStringList{"plain", "owed"};
        QTest::newRow("a kind after its box was closed")
            << QStringList{"owed:1 call owed", "click", "owed:2 calls owed"} << QStringList{"2 calls owed"};
        QTest::newRow("a question between two of a kind")
            << QStringList{"owed:1 call owed", "?Try again?", "owed:2 calls owed"}
            << QStringList{"2 calls owed", "Try again?"};
        QTest::newRow("a question is never merged")
            << QStringList{"?Try again?", "?Try again?"} << QStringList{"Try again?", "Try again?"};
    }
    void whichMessagesShareABox()
    {
        QFETCH(QStringList, steps);
        QFETCH(QStringList, up);
        std::sort(up.begin(), up.end());
        QObject receiver;
        auto play = [&](MessageBoxes &boxes, const std::function<void()> &click) {
            for (const QString &step : steps) {
                if (step == QLatin1String("click")) {
                    click();
                } else if (step.startsWith(u'?')) {
                    boxes.ask(nullptr, step.mid(1), QStringLiteral("Tolvane"), MessageBoxes::Icon::None,
                              MessageBoxes::Answer::Yes, &receiver, [](MessageBoxes::Answer) {});
                } else {
                    const qsizetype colon = step.indexOf(u':');
                    boxes.tell(nullptr, step.mid(colon + 1), QStringLiteral("Tolvane"), MessageBoxes::Icon::Error,
                               step.left(colon), &receiver, {});
                }
            }
        };
        {
            QtMessageBoxes real;
            play(real, [] {
                for (QMessageBox *box : visibleBoxes())
                    box->button(QMessageBox::Ok)->click();
            });
            QStringList texts;
            for (QMessageBox *box : visibleBoxes())
                texts << box->text();
            std::sort(texts.begin(), texts.end());
            QCOMPARE(texts, up);
            real.closeAll();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        RecordingMessageBoxes recording;
        recording.holdOpen = true;
        play(recording, [&recording] {
            while (recording.openCount() > 0)
                recording.closeOldest();
        });
        QStringList texts;
        for (int i = 0; i < recording.openCount(); ++i)
            texts << recording.open(i).text;
        std::sort(texts.begin(), texts.end());
        QCOMPARE(texts, up);
        recording.closeAll();
    }

private:
    static QList<QMessageBox *> visibleBoxes()
    {
        QList<QMessageBox *> found;
        for (QWidget *widget : QApplication::topLevelWidgets())
            if (auto *box = qobject_cast<QMessageBox *>(widget); box && box->isVisible())
                found.append(box);
        return found;
    }
    static int boxes_shown() { return int(visibleBoxes().size()); }
    static QMessageBox *shownBox()
    {
        const QList<QMessageBox *> found = visibleBoxes();
        return found.isEmpty() ? nullptr : found.first();
    }
};

QTEST_MAIN(TestMessageBoxes)
#include "tst_messageboxes.moc"
