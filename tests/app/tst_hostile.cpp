// Hostile and unlucky folders and files, met for real: links, devices,
// FIFOs and folders where the program's files belong, a huge sparse log, a
// huge rates file, a negative rate. Each must give a message or the sound
// result, leave the entry as it was, touch nothing outside the folder, and
// leave the meter running.
#include "calllog/frmcostslog.h"
#include "calllog/logview.h"
#include "foundations/ui.h"
#include "mainwindowfixture.h"
#include "rates/frmchangerates.h"
#include "trashhome.h"
#include "windowparts.h"

#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace {

// What an entry is, as lstat says, and where a link leads.
QString kindOf(const QString &path)
{
    struct stat st = {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return QStringLiteral("nothing");
    if (S_ISLNK(st.st_mode))
        return QStringLiteral("link to ") + QFile::symLinkTarget(path);
    if (S_ISFIFO(st.st_mode))
        return QStringLiteral("fifo");
    if (S_ISCHR(st.st_mode))
        return QStringLiteral("device");
    if (S_ISDIR(st.st_mode))
        return QStringLiteral("folder");
    return QStringLiteral("file of %1 bytes").arg(st.st_size);
}

} // namespace

class TestHostile : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { Gui::setUpApplication(); }

    // Saving the rates or appending to the log acts only on a regular file:
    // anything else in its place is refused by name and left as it is.
    void onlyARegularFileIsWritten_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("told");
        for (const char *file : {"PhoneRates.Txt", "Calls.log"}) {
            QTest::addRow("%s, a link to a file outside", file) << file << "link outside"
                                                                << "is a symbolic link";
            QTest::addRow("%s, a link to a device", file) << file << "link device"
                                                          << "is a symbolic link";
            QTest::addRow("%s, a device", file) << file << "device"
                                                << "is a device";
            QTest::addRow("%s, a FIFO", file) << file << "fifo"
                                              << "is a named pipe (FIFO)";
            QTest::addRow("%s, a folder", file) << file << "folder"
                                                << "is a folder";
        }
    }
    void onlyARegularFileIsWritten()
    {
        QFETCH(QString, file);
        QFETCH(QString, entry);
        QFETCH(QString, told);
        QTemporaryDir outside;
        const QString outsideFile = outside.filePath(QStringLiteral(".bashrc"));
        const QByteArray outsideBytes("export PATH=$HOME/bin:$PATH\n");
        {
            QFile f(outsideFile);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(outsideBytes);
        }
        const bool rates = file == QLatin1String("PhoneRates.Txt");
        MainWindowFixture f(rates ? QByteArray() : UsualRates);
        const QString path = f.folder.path(file);
        if (entry == QLatin1String("link outside"))
            QVERIFY(QFile::link(outsideFile, path));
        else if (entry == QLatin1String("link device"))
            QVERIFY(QFile::link(QStringLiteral("/dev/null"), path));
        else if (entry == QLatin1String("device")) {
            if (::mknod(QFile::encodeName(path).constData(), S_IFCHR | 0666, makedev(1, 3)) != 0)
                QSKIP("making a device node needs root");
        } else if (entry == QLatin1String("fifo"))
            QVERIFY(::mkfifo(QFile::encodeName(path).constData(), 0666) == 0);
        else
            QVERIFY(f.folder.dir().mkdir(file));
        const QString before = kindOf(path);

        // A rates file that cannot be read asks to make one; Yes, then OK saves.
        if (rates)
            f.boxes.answers = {MessageBoxes::Answer::Yes};
        frmTolvane &w = f.open();
        w.showAtStartup();
        if (rates) {
            QCOMPARE(f.boxes.shown.size(), 1);
            frmChangeRates *dialog = changeRatesOf(w);
            dialog->txtRate[0]->setText(QStringLiteral("0.04"));
            dialog->OKButton->click();
            QVERIFY(dialog->isVisible()); // the dialog stays, with what was typed
        } else {
            f.start();
            f.run(60);
            w.cmdStop->click(); // returns at once, whatever is there
            // The call is kept beside the log, not lost, with its whole record.
            QVERIFY(f.folder.read(QStringLiteral("Calls.pending"))
                        .startsWith("\"09/12/2026      -      10:00:00      -      \xA3"
                                    "0.09\"\r\nstart=2026-12-09T10:00:00"));
        }
        const QString message = f.boxes.shown.last().text;
        QVERIFY2(message.contains(QStringLiteral("'%1' %2").arg(file, told)), qPrintable(message));
        QCOMPARE(f.boxes.shown.last().icon, MessageBoxes::Icon::Error);
        QCOMPARE(kindOf(path), before);
        QCOMPARE(kindOf(outsideFile), QStringLiteral("file of %1 bytes").arg(outsideBytes.size()));
        QVERIFY(!w.session().hasEnded());
        QVERIFY(!w.session().meter().isRunning());
    }

    // A log far larger than the machine can hold (sparse, 64 GB) is not
    // read: Display Log says so with its size, the call goes on, and Stop
    // still appends to it.
    void aHugeLogDuringACall()
    {
        MainWindowFixture f;
        const QString log = f.folder.path(QStringLiteral("Calls.log"));
        {
            QFile file(log);
            QVERIFY(file.open(QIODevice::WriteOnly));
            if (!file.resize(qint64(64) << 30))
                QSKIP("this disk holds no sparse 64 GB file");
            file.seek(file.size() - 2);
            file.write("\r\n");
        }
        frmTolvane &w = f.startCall(QDate(2026, 12, 9), 10, 0, 0);
        w.show();
        f.run(30);
        w.mnuOptionsDisplayLog->trigger();
        QCOMPARE(f.boxes.shown.size(), 1);
        QVERIFY2(f.boxes.shown[0].text.contains(
                     QStringLiteral("is 64.0 GiB, more than the Costs Log can show (at most 256.0 MiB)")),
                 qPrintable(f.boxes.shown[0].text));
        QVERIFY(w.session().meter().isRunning());
        f.run(30);
        w.session().stop();
        QCOMPARE(QFileInfo(log).size(), (qint64(64) << 30) + 53);
        QFile file(log);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(file.seek(file.size() - 53));
        QCOMPARE(file.read(53), QByteArray("\"09/12/2026      -      10:00:00      -      \xA3"
                                           "0.09\"\r\n"));
    }

    // However large the rates file, the reader stops where it can no longer
    // be rates: the start-up question comes at once.
    void aHugeRatesFileIsNoRatesFile_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("4 GB sparse") << "sparse";
        QTest::newRow("64 MB of zeros") << "zeros";
        QTest::newRow("64 MB of blanks") << "blanks";
        QTest::newRow("a negative rate") << "negative";
    }
    void aHugeRatesFileIsNoRatesFile()
    {
        QFETCH(QString, kind);
        MainWindowFixture f(QByteArray{});
        QFile file(f.folder.path(QStringLiteral("PhoneRates.Txt")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        if (kind == QLatin1String("sparse"))
            QVERIFY(file.resize(qint64(4) << 30));
        else if (kind == QLatin1String("negative"))
            file.write("-0.50\r\n0.015\r\n0.01\r\n");
        else
            for (int i = 0; i < 64; ++i)
                file.write(QByteArray(1 << 20, kind == QLatin1String("zeros") ? '0' : ' '));
        file.close();
        f.boxes.answers = {MessageBoxes::Answer::No};
        frmTolvane &w = f.open();
        QCOMPARE(f.boxes.shown.size(), 1);
        QVERIFY(f.boxes.shown[0].question);
        QVERIFY(w.session().hasEnded());
        QCOMPARE(w.session().meter().rates(), Rates{});
    }

    // Where no trash can take the log, Clear Log asks before deleting it
    // for good, and No (also Enter) keeps it.
    void clearLogWithoutATrashAsksFirst_data()
    {
        QTest::addColumn<bool>("yes");
        QTest::newRow("No keeps it") << false;
        QTest::newRow("Yes deletes it") << true;
    }
    void clearLogWithoutATrashAsksFirst()
    {
        QFETCH(bool, yes);
        const TrashHome home;
        // A file where the trash folder would be: no trash can be had.
        QVERIFY(QDir().mkpath(QFileInfo(home.trash()).path()));
        QFile blocker(home.trash());
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        MainWindowFixture f;
        const QByteArray log("\"09/12/2026      -      10:00:00      -      \xA3"
                             "0.09\"\r\n");
        f.folder.write(QStringLiteral("Calls.log"), log);
        f.folder.write(QStringLiteral("Calls.details"), "start=2026-12-09T10:00:00+00:00 cost=0.09\n");
        frmTolvane &w = f.open();
        w.show();
        w.mnuOptionsDisplayLog->trigger();
        frmCostsLog *costs = w.findChild<frmCostsLog *>();
        f.boxes.answers = {MessageBoxes::Answer::Yes, yes ? MessageBoxes::Answer::Yes : MessageBoxes::Answer::No};
        costs->cmdClear->click();
        f.boxes.settle();
        QCOMPARE(f.boxes.shown.size(), 2);
        // The first question already says that no trash can take them.
        QVERIFY2(f.boxes.shown[0].text.contains(QStringLiteral("No trash here")), qPrintable(f.boxes.shown[0].text));
        QVERIFY2(f.boxes.shown[1].text.contains(QStringLiteral("Delete them for good?")),
                 qPrintable(f.boxes.shown[1].text));
        QCOMPARE(f.boxes.shown[1].byDefault, std::optional(MessageBoxes::Answer::No));
        QCOMPARE(f.folder.exists(QStringLiteral("Calls.log")), !yes);
        QCOMPARE(f.folder.exists(QStringLiteral("Calls.details")), !yes);
        QCOMPARE(costs->Text1->recordCount(), yes ? 0 : 1);
    }
};

QTEST_MAIN(TestHostile)
#include "tst_hostile.moc"
