/*
 * Builds the preferences dialog from the values in force, previews the coming holidays as the
 * fields change, and hands the choice back by signal without saving it. Both the preview and OK go
 * through holidays(), which turns the region and the typed dates into one value or nothing, so
 * they cannot disagree on what is valid. OK leads to choose(), which either reports bad dates or
 * emits chosen(). Neither that nor saveFailed() closes the dialog, so the fields keep what was
 * typed.
 */
#include "metering/frmpreferences.h"

#include "calllog/billperiod.h"
#include "foundations/ui.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The most holidays the preview asks for at a time.
constexpr int HolidaysListed = 5;

} // namespace

// `today` is kept as given and is where the holiday preview starts from; it does not move on if
// the dialog stays open past midnight.
frmPreferences::frmPreferences(const Preferences &inForce, const QStringList &interfaces, QDate today,
                               MessageBoxes &boxes, QWidget *parent)
    : QDialog(parent, Gui::dialogFrame(true)), m_boxes(boxes), m_today(today)
{
    setObjectName(QStringLiteral("frmPreferences"));
    setWindowTitle(tr("Preferences"));
    setWindowIcon(Gui::programIcon());

    cboInterface = new QComboBox(this);
    cboInterface->setObjectName(QStringLiteral("cboInterface"));
    cboInterface->setEditable(true);
    // Without this, pressing Enter in the box would add the typed name to the list.
    cboInterface->setInsertPolicy(QComboBox::NoInsert);
    // The blank first entry lets the user go back to no interface from the list as well as by
    // clearing the text.
    cboInterface->addItem(QString());
    cboInterface->addItems(interfaces);
    // In an editable box this sets the text itself, so a saved name that is not among the
    // interfaces present, such as a modem's while offline, still shows.
    cboInterface->setCurrentText(inForce.interfaceName);
    cboInterface->lineEdit()->setPlaceholderText(tr("none"));
    cboInterface->setAccessibleName(tr("Network interface of the paid connection"));
    auto *caption = new QLabel(tr("&Network interface of the paid connection:"), this);
    caption->setBuddy(cboInterface);
    auto *hint = new QLabel(tr("When it comes up a call starts, and when it goes down the call stops. A modem's "
                               "interface (ppp0) exists only while it is connected: type its name. 'ip link' in a "
                               "terminal lists the interfaces. Empty: Start and Stop alone."),
                            this);
    hint->setWordWrap(true);

    chkStartAtLogin = new QCheckBox(tr("Start Tolvane when I log in"), this);
    chkStartAtLogin->setObjectName(QStringLiteral("chkStartAtLogin"));
    chkStartAtLogin->setChecked(inForce.startAtLogin);

    // The phone bill: the day its month starts, and the holidays charged as a Saturday.
    auto *bill = new QGroupBox(tr("The phone bill"), this);
    spnBillFirstDay = new QSpinBox(bill);
    spnBillFirstDay->setObjectName(QStringLiteral("spnBillFirstDay"));
    // The range comes before the value, since a spin box forces its value into whatever range it
    // has at the time.
    spnBillFirstDay->setRange(1, BillPeriod::LastFirstDay);
    spnBillFirstDay->setValue(inForce.billFirstDay);
    spnBillFirstDay->setAccessibleName(tr("Day of the month the bill starts on"));
    cboHolidays = new QComboBox(bill);
    cboHolidays->setObjectName(QStringLiteral("cboHolidays"));
    // Each entry carries its region's number as data, so that reading and restoring the choice
    // depends neither on the order of the list nor on the translated names.
    for (Holidays::Region region : Holidays::regions())
        cboHolidays->addItem(Holidays::regionName(region), int(region));
    cboHolidays->setCurrentIndex(cboHolidays->findData(int(inForce.holidays.region())));
    cboHolidays->setAccessibleName(tr("Bank holidays at the weekend rate"));
    txtOwnHolidays = new QLineEdit(bill);
    txtOwnHolidays->setObjectName(QStringLiteral("txtOwnHolidays"));
    QStringList own;
    // Written as year-month-day, the form the user is asked to type, so that dates left untouched
    // can be read again on OK.
    for (QDate date : inForce.holidays.ownDates())
        own.append(date.toString(Qt::ISODate));
    txtOwnHolidays->setText(own.join(QStringLiteral(", ")));
    txtOwnHolidays->setPlaceholderText(tr("e.g. 2027-06-04, 2027-06-07"));
    // Wide enough for its example to be read whole.
    txtOwnHolidays->setMinimumWidth(txtOwnHolidays->fontMetrics().horizontalAdvance(txtOwnHolidays->placeholderText())
                                    + 4 * txtOwnHolidays->fontMetrics().averageCharWidth());
    txtOwnHolidays->setAccessibleName(tr("Other holidays, as year-month-day, separated by commas"));
    lblNextHolidays = new QLabel(bill);
    lblNextHolidays->setObjectName(QStringLiteral("lblNextHolidays"));
    lblNextHolidays->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto *billForm = new QFormLayout(bill);
    auto *firstDayCaption = new QLabel(tr("Each month starts on &day:"), bill);
    firstDayCaption->setBuddy(spnBillFirstDay);
    billForm->addRow(firstDayCaption, spnBillFirstDay);
    auto *holidaysCaption = new QLabel(tr("&Bank holidays at the weekend rate:"), bill);
    holidaysCaption->setBuddy(cboHolidays);
    billForm->addRow(holidaysCaption, cboHolidays);
    auto *ownCaption = new QLabel(tr("&Other holidays:"), bill);
    ownCaption->setBuddy(txtOwnHolidays);
    billForm->addRow(ownCaption, txtOwnHolidays);
    billForm->addRow(tr("The next holidays:"), lblNextHolidays);
    // Connected only after both fields are filled, so that filling them does not run the preview
    // before its label exists. The direct call below then shows it for the starting values.
    connect(cboHolidays, &QComboBox::currentIndexChanged, this, &frmPreferences::showNextHolidays);
    connect(txtOwnHolidays, &QLineEdit::textChanged, this, &frmPreferences::showNextHolidays);
    showNextHolidays();

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    cmdOk = buttons->button(QDialogButtonBox::Ok);
    cmdOk->setObjectName(QStringLiteral("cmdOk"));
    cmdCancel = buttons->button(QDialogButtonBox::Cancel);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    // OK goes to choose() and not to accept(), because the dialog must stay open when the dates
    // are wrong or saving fails.
    connect(buttons, &QDialogButtonBox::accepted, this, &frmPreferences::choose);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // The dialog deletes itself once finished, so it must be created with new, and a pointer kept
    // to it must cope with its going.
    connect(this, &QDialog::finished, this, &QObject::deleteLater);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(caption);
    layout->addWidget(cboInterface);
    layout->addWidget(hint);
    layout->addWidget(chkStartAtLogin);
    layout->addWidget(bill);
    layout->addWidget(buttons);
    // The window keeps to the size its contents ask for, and so grows or shrinks as the preview
    // gains or loses lines; the user cannot resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    Gui::centreOnScreen(this);
}

// Reads the fields afresh at each call and keeps nothing. One invalid date refuses the whole list,
// so a mistyped holiday is never silently dropped.
std::optional<Holidays> frmPreferences::holidays() const
{
    const QList<QDate> dates = Holidays::datesIn(txtOwnHolidays->text());
    // True only if some date is invalid, so a list with no dates at all passes and leaves the
    // region's holidays alone.
    if (std::any_of(dates.cbegin(), dates.cend(), [](QDate date) { return !date.isValid(); }))
        return std::nullopt;
    return Holidays(Holidays::Region(cboHolidays->currentData().toInt()), dates);
}

void frmPreferences::showNextHolidays()
{
    const std::optional<Holidays> chosen = holidays();
    // Half-typed dates land here on the way to a full one, so the preview gives a hint in place
    // and leaves the message box to choose().
    if (!chosen) {
        lblNextHolidays->setText(tr("Type each date as year-month-day, such as 2027-06-04."));
        return;
    }
    const QLocale locale;
    QStringList lines;
    // Day and month names follow the user's locale, while the order of the parts is fixed by the
    // pattern.
    for (const Holidays::Holiday &holiday : chosen->next(m_today, HolidaysListed))
        lines.append(locale.toString(holiday.date, QStringLiteral("ddd d MMM yyyy")) + QStringLiteral(": ")
                     + holiday.name);
    lblNextHolidays->setText(lines.isEmpty() ? tr("none") : lines.join(u'\n'));
}

void frmPreferences::choose()
{
    // Checked again here because the preview only shows a hint and does not disable OK.
    const std::optional<Holidays> chosenHolidays = holidays();
    if (!chosenHolidays) {
        m_boxes.tell(this,
                     tr("'%1' is not a list of dates. Type each as year-month-day, such as 2027-06-04, "
                        "separated by commas.")
                         .arg(txtOwnHolidays->text()),
                     windowTitle(), MessageBoxes::Icon::Error);
        // Puts the user back in the field to correct, with the text still as typed.
        txtOwnHolidays->setFocus();
        return;
    }
    // Spaces around the interface name are removed, as " ppp0" would match no link; a name of
    // spaces alone becomes empty, which means no interface is watched. Whoever receives the signal
    // decides whether the dialog closes.
    emit chosen({cboInterface->currentText().trimmed(), chkStartAtLogin->isChecked(), spnBillFirstDay->value(),
                 *chosenHolidays});
}

// For the receiver of chosen() to call when it could not save. The dialog is left open, so OK can
// be tried again with the same values.
void frmPreferences::saveFailed(const QString &error)
{
    m_boxes.tell(this, tr("The preferences could not be saved:\r\n%1").arg(error), windowTitle(),
                 MessageBoxes::Icon::Error);
}
