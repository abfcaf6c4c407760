// A value label must look exactly like the plain label it stands for, whether
// it draws the glyphs itself or hands the text over, and it must grow to fit
// its value without ever jittering.
#include "foundations/ui.h"
#include "foundations/valuelabel.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QtTest>

namespace {

const QRect Place(104, 136, 48, 16); // where Time Online sits in the main window

QFont labelFont()
{
    QFont font = Gui::msSansSerif(Gui::LabelPoints);
    font.setKerning(false);
    return font;
}

// The widget drawn over the window's background, as it is on screen.
QImage drawn(QWidget &widget, qreal scale, QColor background = QApplication::palette().color(QPalette::Window))
{
    QImage image(widget.size() * scale, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(scale);
    image.fill(background);
    widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

// What a plain label shows with the value label's text, font, place and state.
QImage drawnPlainly(const Gui::ValueLabel &value, qreal scale)
{
    QLabel plain(value.text());
    plain.setFont(value.font());
    plain.setGeometry(value.geometry());
    plain.setEnabled(value.isEnabled());
    return drawn(plain, scale);
}

} // namespace

class TestValueLabel : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { Gui::setUpApplication(); }

    // Pixel for pixel what a plain label with the same font, place and text
    // draws, at the usual scale and at twice it.
    void looksLikeAPlainLabel_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qreal>("scale");
        QTest::addColumn<bool>("drawsGlyphs");
        const struct
        {
            const char *name;
            QString text;
            bool glyphs;
        } texts[] = {
            {"time", QStringLiteral("00:00:00"), true},
            {"time with ones", QStringLiteral("11:11:11"), true},
            {"late time", QStringLiteral("23:59:59"), true},
            {"twelve-hour time", QStringLiteral("12:00:07 PM"), true},
            {"narrow space before am", QStringLiteral("9:05:01\u202Fa.m."), true},
            {"costs", QStringLiteral("£0.05"), true},
            {"large costs", QStringLiteral("£1,234,567.89"), true},
            {"rate", QStringLiteral("£0.015"), true},
            {"ligature", QStringLiteral("fi fl ff"), false},
            {"arabic digits", QStringLiteral("\u0661\u0662:\u0663\u0664"), false},
            {"hebrew", QStringLiteral("\u05E9\u05E2\u05D4"), false},
            {"character the face lacks", QStringLiteral("10\u2603"), false},
            {"combining mark", QStringLiteral("e\u0301"), false},
        };
        for (const auto &t : texts)
            for (qreal scale : {1.0, 2.0})
                QTest::addRow("%s at %gx", t.name, scale) << t.text << scale << t.glyphs;
    }
    void looksLikeAPlainLabel()
    {
        QFETCH(QString, text);
        QFETCH(qreal, scale);
        QFETCH(bool, drawsGlyphs);

        Gui::ValueLabel value(nullptr, "value", text, Place, labelFont());
        const QImage expected = drawnPlainly(value, scale);
        const QImage actual = drawn(value, scale);
        QCOMPARE(actual, expected);
        QCOMPARE(value.drewGlyphs(), drawsGlyphs);
        // Something was drawn at all.
        QImage blank(expected.size(), expected.format());
        blank.setDevicePixelRatio(scale);
        blank.fill(QApplication::palette().color(QPalette::Window));
        QVERIFY(expected != blank);
    }

    // Changing values repaint from fresh glyphs, not the last text's.
    void followsItsValue()
    {
        Gui::ValueLabel value(nullptr, "value", QStringLiteral("00:00:01"), Place, labelFont());
        const QImage first = drawn(value, 1);
        value.setValue(QStringLiteral("00:00:02"));
        const QImage second = drawn(value, 1);
        QVERIFY(first != second);
        QCOMPARE(second, drawnPlainly(value, 1));
        QVERIFY(value.drewGlyphs());
    }

    // On a plain background the label paints the background itself, so the
    // window need not be repainted beneath it; on a patterned one it leaves
    // the background to the window.
    void paintsItsBackground()
    {
        Gui::ValueLabel value(nullptr, "value", QStringLiteral("00:00:01"), Place, labelFont());
        QVERIFY(value.testAttribute(Qt::WA_OpaquePaintEvent));
        QCOMPARE(drawn(value, 1, Qt::red), drawnPlainly(value, 1));
        value.setEnabled(false); // drawn by the plain label's code
        QCOMPARE(drawn(value, 1, Qt::red), drawnPlainly(value, 1));

        QPalette patterned = value.palette();
        patterned.setBrush(QPalette::Window, QBrush(Qt::gray, Qt::Dense4Pattern));
        value.setPalette(patterned);
        QVERIFY(!value.testAttribute(Qt::WA_OpaquePaintEvent));
        QCOMPARE(drawn(value, 1, Qt::red).pixelColor(0, 0), QColor(Qt::red));
    }

    // A disabled or re-aligned label is drawn by the plain label's own code.
    void leavesOtherLooksToThePlainLabel()
    {
        Gui::ValueLabel value(nullptr, "value", QStringLiteral("00:00:01"), Place, labelFont());
        value.setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        drawn(value, 1);
        QVERIFY(!value.drewGlyphs());
        value.setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        value.setEnabled(false);
        drawn(value, 1);
        QVERIFY(!value.drewGlyphs());
    }

    // Never narrower than placed; wider exactly when the text needs it, and
    // as wide for every value of one shape.
    void grows_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("wider");
        QTest::newRow("time") << QStringLiteral("00:00:00") << true;
        QTest::newRow("short costs") << QStringLiteral("£0.05") << false;
        QTest::newRow("long costs") << QStringLiteral("£12,345.67") << true;
        QTest::newRow("long time") << QStringLiteral("12:00:00 PM") << true;
    }
    void grows()
    {
        QFETCH(QString, text);
        QFETCH(bool, wider);
        Gui::ValueLabel value(nullptr, "value", QStringLiteral("0"), Place, labelFont());
        value.setValue(text);
        const int advance = QFontMetrics(labelFont()).horizontalAdvance(text);
        QCOMPARE(value.width() > Place.width(), wider);
        QVERIFY(value.width() > advance);
        QCOMPARE(value.height(), Place.height());
        QCOMPARE(value.pos(), Place.topLeft());

        // Every digit the same, so the width does not follow the value.
        QString other = text;
        for (QChar &c : other)
            if (c.isDigit())
                c = u'8';
        const int width = value.width();
        value.setValue(other);
        QCOMPARE(value.width(), width);
    }

    // A new font is measured again and kept unkerned.
    void newFont()
    {
        Gui::ValueLabel value(nullptr, "value", QStringLiteral("£12,345.67"), Place, labelFont());
        const int width = value.width();
        value.setFont(Gui::msSansSerif(2 * Gui::LabelPoints));
        QVERIFY(!value.font().kerning());
        QVERIFY(value.width() > width);
        QCOMPARE(drawn(value, 1), drawnPlainly(value, 1));
    }
};

QTEST_MAIN(TestValueLabel)
#include "tst_valuelabel.moc"
