// The real message boxes, checked on the live QMessageBox while it waits
// for its answer: buttons, icon, title, text and the button Enter presses.
#include "foundations/messageboxes.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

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
        // What the box showed, read while it waits; it is answered with Enter.
        bool looked = false;
        QString shownTitle, shownText;
        QMessageBox::Icon shownIcon = QMessageBox::NoIcon;
        QMessageBox::StandardButtons shownButtons;
        QMessageBox::StandardButton enterButton = QMessageBox::NoButton;
        QTimer::singleShot(0, this, [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box)
                return;
            looked = true;
            shownTitle = box->windowTitle();
            shownText = box->text();
            shownIcon = box->icon();
            shownButtons = box->standardButtons();
            enterButton = box->standardButton(box->defaultButton());
            QTest::keyClick(box, Qt::Key_Return);
        });
        QtMessageBoxes boxes;
        const QString text = QStringLiteral("Are you sure?\r\nReally?");
        const QString title = QStringLiteral("Clear Log?");
        MessageBoxes::Answer got = answer; // a box that only tells gives no answer
        if (question)
            got = boxes.ask(nullptr, text, title, icon, byDefault);
        else
            boxes.tell(nullptr, text, title, icon);
        QVERIFY(looked);
        QCOMPARE(shownTitle, QStringLiteral("Clear Log?"));
        // Line ends are CR LF in the program's texts and a plain line feed on screen.
        QCOMPARE(shownText, QStringLiteral("Are you sure?\nReally?"));
        QCOMPARE(shownIcon, qtIcon);
        QCOMPARE(shownButtons, buttons);
        QCOMPARE(enterButton, enterPresses);
        QCOMPARE(got, answer);
    }
};

QTEST_MAIN(TestMessageBoxes)
#include "tst_messageboxes.moc"
