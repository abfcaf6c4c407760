/*
 * Opens the about window from a real main window and checks its wording, layout, focus, ways of
 * closing and picture. Each of those tests builds a MainWindowFixture, shows its window and goes
 * through openAbout(), so the menu action is tested as well; renderAt() then turns a control into
 * pixels where the drawing matters. The application's name and version are shared by the whole
 * process and one test changes them, so cleanup() sets the application up again between tests. The
 * icon test needs no about window and samples pixels of the program's icon directly.
 */
#include "about/frmabout.h"
#include "foundations/ui.h"
#include "mainwindowfixture.h"
#include "sessionparts.h"

#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

namespace {

// Finds the window as a child of the main window, so the action must return while it is still
// open; one that waited for it to close would leave nothing to find. The pointer is null if no
// window was made.
frmAbout *openAbout(MainWindowFixture &f)
{
    f.window->mnuAbout->trigger();
    return f.window->findChild<frmAbout *>();
}

// The window drawn at the given resolution, cut down to one of its controls.
QImage renderAt(QWidget *control, qreal ratio)
{
    QWidget *window = control->window();
    QImage image(window->size() * ratio, QImage::Format_RGB32);
    image.setDevicePixelRatio(ratio);
    window->render(&image);
    // geometry() is relative to the control's parent, so the cut is right for a direct child of
    // the window. Logical pixels times the ratio give the image's own pixels.
    const QRect area(control->geometry().topLeft() * ratio, control->size() * ratio);
    return image.copy(area);
}

} // namespace

class TestFrmAbout : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { Gui::setUpApplication(); }
    // Runs after each test. Windows closed with deleteLater() are destroyed here, so none is left
    // for the next test to find.
    void cleanup()
    {
        Gui::setUpApplication();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void showsTitleVersionAndNotices()
    {
        MainWindowFixture f;
        f.open().show();
        f.start();
        frmAbout *about = openAbout(f);
        QVERIFY(about->isVisible());
        QVERIFY(!f.window->isVisible());
        // The session goes on counting seconds while the main window is hidden.
        QVERIFY(secondTimer(f.window->session())->isActive());
        QCOMPARE(about->windowTitle(), QStringLiteral("About Tolvane"));
        QCOMPARE(about->lblTitle->text(), QStringLiteral("Tolvane"));
        QCOMPARE(about->lblVersion->text(), QStringLiteral("Version 1.0.0"));
        QCOMPARE(about->lblDescription->text(),
                 QStringLiteral("This program is provided as is, the author has no responsibility for any damage or "
                                "errors resuting from the use of the program."));
        QVERIFY(about->lblDescription->wordWrap());
        // Where this start keeps its files, whole in the tooltip.
        const QString folder = QDir::toNativeSeparators(f.folder.dir().absolutePath());
        QVERIFY2(about->lblFiles->text().startsWith(QStringLiteral("Its rates and log are kept in:\n")),
                 qPrintable(about->lblFiles->text()));
        QCOMPARE(about->lblFiles->toolTip(), folder);
        // The label may shorten a long path, but the last 8 characters must still be readable.
        QVERIFY(about->lblFiles->text().endsWith(folder.right(8)));
        QVERIFY(about->lblTitle->font().bold());
        QCOMPARE(about->lblTitle->font().pointSizeF(), 13.5);
        QCOMPARE(about->lblTitle->palette().color(QPalette::WindowText), QColor(Qt::black));
        QCOMPARE(about->lblDescription->palette().color(QPalette::WindowText), QColor(Qt::black));
        QCOMPARE(about->lblDisclaimer->palette().color(QPalette::WindowText), QColor(Qt::black));
        QVERIFY(!about->lblDisclaimer->text().isEmpty());
        QVERIFY(about->Label1->text().contains(u'©'));
        // At 96 dpi 15 twips make a pixel, so 5730 by 3555 twips come to 382 by 237 pixels.
        QCOMPARE(about->size(), Gui::twipsSize(5730, 3555));
        QCOMPARE(about->picIcon->geometry(), Gui::twips(120, 240, 855, 1515));
        QCOMPARE(about->cmdOK->geometry(), Gui::twips(4245, 3000, 1260, 345));
        // The etched rule: a grey line at 2445 twips with a white one below it.
        QCOMPARE(about->Line1->frameShape(), QFrame::HLine);
        QCOMPARE(about->Line1->frameShadow(), QFrame::Sunken);
        QCOMPARE(about->Line1->geometry().left(), Gui::px(90));
        // QRect::right() is the last column inside the rectangle, left + width - 1, not the one
        // after it.
        QCOMPARE(about->Line1->geometry().right(), Gui::px(5654));
        QCOMPARE(about->Line1->geometry().top(), Gui::px(2445));
        QVERIFY(about->cmdOK->isDefault());
        QVERIFY(!(about->windowFlags() & Qt::WindowCloseButtonHint));
        QVERIFY(about->windowIcon().isNull());
        // focusWidget() is null while no window of the application is active, so the focus checks
        // must wait for this.
        QVERIFY(QTest::qWaitForWindowActive(about, LongWait));
        QCOMPARE(QApplication::focusWidget(), about->cmdOK);
        QTest::keyClick(about->cmdOK, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), about->picIcon);
    }

    void theVersionComesFromTheApplication()
    {
        QCoreApplication::setApplicationVersion(QStringLiteral("2.10.3"));
        QCoreApplication::setApplicationName(QStringLiteral("Other"));
        MainWindowFixture f;
        f.open().show();
        frmAbout *about = openAbout(f);
        QCOMPARE(about->lblVersion->text(), QStringLiteral("Version 2.10.3"));
        QCOMPARE(about->windowTitle(), QStringLiteral("About Other"));
    }

    void enterAndEscapeCloseItAndBringTheMainWindowBack_data()
    {
        QTest::addColumn<int>("key");
        QTest::newRow("Enter") << int(Qt::Key_Return);
        QTest::newRow("Escape") << int(Qt::Key_Escape);
        QTest::newRow("OK by mouse") << 0;
    }
    void enterAndEscapeCloseItAndBringTheMainWindowBack()
    {
        QFETCH(int, key);
        MainWindowFixture f;
        f.open().show();
        // A QPointer turns null when its object is destroyed, which shows that closing deletes the
        // window and does not just hide it.
        QPointer<frmAbout> about = openAbout(f);
        QVERIFY(QTest::qWaitForWindowActive(about, LongWait));
        if (key)
            QTest::keyClick(about, Qt::Key(key));
        else
            QTest::mouseClick(about->cmdOK, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(about.isNull(), LongWait);
        QVERIFY(f.window->isVisible());
    }

    void thePictureFitsTheBoxWithItsShapeKept()
    {
        MainWindowFixture f;
        f.open().show();
        frmAbout *about = openAbout(f);
        const QImage image = renderAt(about->picIcon, 1);
        const QColor background = about->palette().color(QPalette::Window);
        // The drawing is taller than the box's shape: it fills the height and
        // leaves a margin at each side.
        QCOMPARE(image.pixelColor(1, 50), background);
        // The box is 57 by 101 pixels at 15 twips each, so columns 1 and 55 lie in the side
        // margins and column 28 is the middle.
        QCOMPARE(image.pixelColor(55, 50), background);
        QVERIFY(image.pixelColor(28, 50) != background);
        QVERIFY(image.pixelColor(28, 1) != background);
        QVERIFY(image.pixelColor(28, 99) != background);
    }

    void thePictureIsDrawnAtTheScreensResolution()
    {
        MainWindowFixture f;
        f.open().show();
        frmAbout *about = openAbout(f);
        // Drawn at twice the resolution, the picture has detail that an enlarged
        // 1x picture lacks.
        const QImage twice = renderAt(about->picIcon, 2);
        // scaled() repeats pixels by default and adds no detail, so a picture merely enlarged by
        // the window would match this one almost everywhere.
        const QImage enlarged = renderAt(about->picIcon, 1).scaled(twice.size());
        QCOMPARE(twice.size(), Gui::twipsSize(855, 1515) * 2);
        int differing = 0;
        for (int y = 0; y < twice.height(); ++y)
            for (int x = 0; x < twice.width(); ++x)
                differing += twice.pixel(x, y) != enlarged.pixel(x, y);
        QVERIFY2(differing > twice.width() * twice.height() / 10, qPrintable(QString::number(differing)));
    }

    void theClockIconComesInSixteenAndThirtyTwoPixels()
    {
        const QIcon icon = Gui::programIcon();
        for (int size : {16, 32}) {
            const QImage image = icon.pixmap(size, size).toImage();
            QCOMPARE(image.size(), QSize(size, size));
            QCOMPARE(qAlpha(image.pixel(0, 0)), 0); // transparent outside the dial
            QCOMPARE(qAlpha(image.pixel(size - 1, size - 1)), 0);
            QVERIFY(QColor(image.pixel(size / 2, 1)).lightness() < 64); // the thick black rim
            // A point below and left of the centre, clear of the hands: (5, 11) at 16 pixels and
            // (9, 21) at 32.
            const QColor dial = image.pixelColor(size / 4 + 1, size / 2 + size / 8 + 1);
            QCOMPARE(dial, QColor(Qt::white));
            // The red second hand points to the upper right.
            bool red = false;
            // Searches the upper right quarter. White fails on its green and black on its red, so
            // a match must be the hand's colour.
            for (int y = 0; y < size / 2; ++y)
                for (int x = size / 2; x < size; ++x)
                    red |= image.pixelColor(x, y).red() > 200 && image.pixelColor(x, y).green() < 80;
            QVERIFY(red);
        }
        QVERIFY(!f_windowIconOf().isNull());
    }

private:
    // Returns the icon by value because the fixture and its window are gone when this returns.
    static QIcon f_windowIconOf()
    {
        MainWindowFixture f;
        return f.open().windowIcon();
    }
};

QTEST_MAIN(TestFrmAbout)
#include "tst_frmabout.moc"
