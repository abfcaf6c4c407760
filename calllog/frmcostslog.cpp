/*
 * Builds the window that lists the call log and lets the user clear it. load() fills the box from
 * the file, and clearLog() asks first, then hands over to moveLogToTrash(), which asks again
 * before deleting for good where there is no trash. The answers arrive in callbacks, so the box is
 * emptied there or after a removal, not when the button is pressed. A missing log ends in noLog()
 * on each of these paths, which tells the user and then signals the opener.
 */
#include "calllog/frmcostslog.h"

#include "calllog/calllog.h"
#include "calllog/logview.h"
#include "foundations/ui.h"

#include <QCloseEvent>
#include <QLabel>
#include <QPushButton>

frmCostsLog::frmCostsLog(MessageBoxes &boxes, QDir appFolder, QWidget *parent)
    : QDialog(parent, Gui::dialogFrame(false)), m_boxes(boxes), m_appFolder(std::move(appFolder))
{
    setObjectName(QStringLiteral("frmCostsLog"));
    setWindowTitle(tr("Costs Log"));
    // A dialog frame without an icon: an empty one stops the main window's showing through.
    setWindowIcon(QIcon());
    setFont(Gui::msSansSerif(Gui::DefaultPoints));
    setFixedSize(Gui::twipsSize(4530, 3900));

    Label1 = Gui::addLabel(this, "Label1", tr("Date"), Gui::twips(120, 240, 1215, 255));
    Label2 = Gui::addLabel(this, "Label2", tr("Time"), Gui::twips(1680, 240, 975, 255));
    Label3 = Gui::addLabel(this, "Label3", tr("Costs"), Gui::twips(2880, 240, 1215, 255));
    cmdClear = Gui::addButton(this, "cmdClear", tr("&Clear Log"), Gui::twips(120, 3240, 1215, 495));
    cmdOk = Gui::addButton(this, "cmdOk", tr("&OK"), Gui::twips(3120, 3240, 1215, 495));
    Text1 = new LogView(this);
    Text1->setObjectName(QStringLiteral("Text1"));
    Text1->setGeometry(Gui::twips(120, 480, 4215, 2655));
    Text1->setAccessibleName(tr("Costs log"));
    Text1->setAccessibleDescription(tr("Date, time and cost of each call, one call a line"));
    setTabOrder(cmdClear, cmdOk);
    setTabOrder(cmdOk, Text1);
    connect(cmdClear, &QPushButton::clicked, this, &frmCostsLog::clearLog);
    connect(cmdOk, &QPushButton::clicked, this, &QDialog::accept);
    // The window frees itself once finished, so its opener must not use the pointer after that.
    connect(this, &QDialog::finished, this, &QObject::deleteLater);

    Gui::centreOnScreen(this);
    cmdClear->setFocus();
}

void frmCostsLog::noLog()
{
    m_boxes.tell(this, tr("No log exists at the moment!"), tr("File Error"));
    emit noLogShown();
}

void frmCostsLog::load()
{
    CallLog::ReadResult read = CallLog::read(m_appFolder);
    // Done before the checks below, so the box matches what was read even when a message follows.
    Text1->setRecords(std::move(read.records));
    // Tested ahead of `ok`, so that a log too large to show gets its own message and is not
    // reported as missing; noLogShown is not sent for it.
    if (read.tooLarge > 0) {
        const QLocale locale;
        m_boxes.tell(
            this,
            tr("The log 'Calls.log' is %1, more than the Costs Log can show (at most %2). "
               "It is left as it is.")
                .arg(locale.formattedDataSize(read.tooLarge, 1), locale.formattedDataSize(CallLog::MostBytesShown, 1)),
            tr("Costs Log"), MessageBoxes::Icon::Error);
    } else if (!read.ok) {
        noLog();
    }
}

void frmCostsLog::clearLog()
{
    // Enter answers No, so a log is never lost to a key pressed once too often.
    // The question says where the log and each call's record go.
    const QString where =
        CallLog::trashUsable()
            ? tr("The log and each call's record ('Calls.log', 'Calls.details') go to the trash, where they can be "
                 "put back.")
            : tr("No trash here can take the log and each call's record ('Calls.log', 'Calls.details'): you will be "
                 "asked whether to delete them for good.");
    m_boxes.ask(this, tr("Are you sure?") + QStringLiteral("\r\n") + where, tr("Clear Log?"), MessageBoxes::Icon::None,
                MessageBoxes::Answer::No, this, [this](MessageBoxes::Answer answer) {
                    if (answer == MessageBoxes::Answer::Yes)
                        moveLogToTrash();
                });
}

void frmCostsLog::moveLogToTrash()
{
    // The box is emptied only once the files are gone: here for the trash, in the callback for a
    // deletion. With no log, or after a No, it keeps what it shows.
    switch (CallLog::moveToTrash(m_appFolder)) {
    case CallLog::Removal::NoLog:
        return noLog();
    case CallLog::Removal::NoTrash:
        // Where no trash can take it, a log is deleted for good only when the user says so.
        return m_boxes.ask(this,
                           tr("The log and each call's record cannot be moved to the trash here, so they could "
                              "not be put back.\r\nDelete them for good?"),
                           tr("Clear Log?"), MessageBoxes::Icon::None, MessageBoxes::Answer::No, this,
                           [this](MessageBoxes::Answer answer) {
                               if (answer != MessageBoxes::Answer::Yes)
                                   return;
                               if (!CallLog::deleteForGood(m_appFolder))
                                   return noLog();
                               Text1->clear();
                           });
    case CallLog::Removal::Trashed:
        break;
    }
    Text1->clear();
}

// The window has no close box, but a window manager can still ask it to
// close: that is OK too.
void frmCostsLog::closeEvent(QCloseEvent *event)
{
    // QDialog's own handler would go through reject(), which does nothing here, and the window
    // would stay open. accept() sends finished, and with it the deletion.
    event->accept();
    accept();
}
