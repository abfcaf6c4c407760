/*
 * Builds the preferences dialog, checks what was typed and emits it as a Preferences value. The
 * constructor fills the controls from the values in force; after that a change of region or of
 * typed dates runs showNextHolidays(). That preview and choose(), which runs on OK, both get their
 * dates from holidays(), so they judge a typed date alike. choose() emits the result once the
 * interface name and the dates have passed, and leaves closing to the receiver of the signal.
 * Label heights are set by hand, so a label's width must be fixed before fitHeight() is called for
 * it.
 */
#include "settings/frmpreferences.h"

#include "foundations/billperiod.h"
#include "foundations/ui.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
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
#include <limits>

namespace {

// The most holidays the preview asks for, which also bounds how tall its label makes the window.
constexpr int HolidaysListed = 5;

// A text typed by the user, as much of it as a message has room for.
QString shortened(const QString &text)
{
    constexpr qsizetype Most = 40;
    // The length is counted in UTF-16 units: 40 are left as they are, 41 become the first 40 and
    // an ellipsis.
    return text.size() <= Most ? text : text.left(Most) + u'…';
}

// The first few of a list, so that a message fits on the screen however
// long the list is: "…and 12 more".
QString firstOf(const QStringList &items, qsizetype count = 1, const QString &separator = QStringLiteral("; "))
{
    // first() must not be asked for more than the list holds, hence the minimum; an empty list
    // gives an empty text. With 7 items and a count of 5, five are joined and "and 2 more" follows
    // after one more separator.
    QString text = items.first(std::min(count, items.size())).join(separator);
    if (items.size() > count)
        text += separator + QCoreApplication::translate("frmPreferences", "and %1 more").arg(items.size() - count);
    return text;
}

} // namespace

// `boxes` is kept by reference and must outlive the dialog, while `problems` is read during
// construction alone. `today` is stored, so the preview counts from the same day for as long as
// the dialog is open.
frmPreferences::frmPreferences(const Preferences &inForce, const QStringList &interfaces, QDate today,
                               MessageBoxes &boxes, const QList<Settings::Problem> &problems, QWidget *parent)
    : QDialog(parent, Gui::dialogFrame(true)), m_boxes(boxes), m_today(today)
{
    setObjectName(QStringLiteral("frmPreferences"));
    setWindowTitle(tr("Preferences"));
    setWindowIcon(Gui::programIcon());

    cboInterface = new QComboBox(this);
    cboInterface->setObjectName(QStringLiteral("cboInterface"));
    cboInterface->setEditable(true);
    // Pressing Enter in the field must not add the typed text to the list; choose() reads the edit
    // text and needs no item for it.
    cboInterface->setInsertPolicy(QComboBox::NoInsert);
    // The empty item lets the user go back to no interface from the list; the field then shows its
    // placeholder.
    cboInterface->addItem(QString());
    cboInterface->addItems(interfaces);
    // In an editable box this sets the text itself, so a name that is not among `interfaces` is
    // shown too.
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
    // What the settings file holds that cannot be taken is said beside the field it is for.
    auto problemLabel = [this, &problems](const char *name, std::initializer_list<Settings::Setting> settings) {
        // One label may serve several settings: their problems are put one to a line, in the order
        // they were given.
        QStringList texts;
        for (const Settings::Problem &problem : problems)
            if (std::find(settings.begin(), settings.end(), problem.setting) != settings.end())
                texts.append(problem.text);
        auto *label = new QLabel(texts.join(u'\n'), this);
        label->setObjectName(QLatin1String(name));
        label->setWordWrap(true);
        label->setStyleSheet(QStringLiteral("color: #a00000"));
        // A hidden label takes no room in the layout, so a dialog without problems has no gap
        // there.
        label->setVisible(!texts.isEmpty());
        return label;
    };
    lblInterfaceProblem = problemLabel("lblInterfaceProblem", {Settings::Setting::Interface});

    chkStartAtLogin = new QCheckBox(tr("Start Tolvane when I log in"), this);
    chkStartAtLogin->setObjectName(QStringLiteral("chkStartAtLogin"));
    chkStartAtLogin->setChecked(inForce.startAtLogin);

    // The phone bill: the day its month starts, and the holidays charged as a Saturday.
    auto *bill = new QGroupBox(tr("The phone bill"), this);
    spnBillFirstDay = new QSpinBox(bill);
    spnBillFirstDay->setObjectName(QStringLiteral("spnBillFirstDay"));
    // The spin box keeps its value within this range, so choose() can take the day without a check
    // of its own.
    spnBillFirstDay->setRange(1, BillPeriod::LastFirstDay);
    spnBillFirstDay->setValue(inForce.billFirstDay);
    spnBillFirstDay->setAccessibleName(tr("Day of the month the bill starts on"));
    cboHolidays = new QComboBox(bill);
    cboHolidays->setObjectName(QStringLiteral("cboHolidays"));
    // The region's number goes along as the item's data: choosing and reading back then depend
    // neither on the order of the list nor on the translated names.
    for (Holidays::Region region : Holidays::regions())
        cboHolidays->addItem(Holidays::regionName(region), int(region));
    cboHolidays->setCurrentIndex(cboHolidays->findData(int(inForce.holidays.region())));
    cboHolidays->setAccessibleName(tr("Bank holidays at the weekend rate"));
    txtOwnHolidays = new QLineEdit(bill);
    txtOwnHolidays->setObjectName(QStringLiteral("txtOwnHolidays"));
    // The dates are put in the form the user is asked to type, since holidays() reads this field
    // again even when nobody has touched it.
    QStringList own;
    for (QDate date : inForce.holidays.ownDates())
        own.append(date.toString(Qt::ISODate));
    txtOwnHolidays->setText(own.join(QStringLiteral(", ")));
    txtOwnHolidays->setPlaceholderText(tr("e.g. 2027-06-04, 2027-06-07"));
    // As many dates as anyone keeps: no length limit.
    txtOwnHolidays->setMaxLength(std::numeric_limits<int>::max());
    // Wide enough for its example to be read whole.
    txtOwnHolidays->setMinimumWidth(txtOwnHolidays->fontMetrics().horizontalAdvance(txtOwnHolidays->placeholderText())
                                    + 4 * txtOwnHolidays->fontMetrics().averageCharWidth());
    txtOwnHolidays->setAccessibleName(tr("Other holidays, as year-month-day, separated by commas"));
    lblNextHolidays = new QLabel(bill);
    lblNextHolidays->setObjectName(QStringLiteral("lblNextHolidays"));
    lblNextHolidays->setTextInteractionFlags(Qt::TextSelectableByMouse);
    lblNextHolidays->setWordWrap(true);
    // A problem with the file as a whole belongs to no single field and is said here. Problems of
    // settings that neither label names are not shown in this dialog.
    lblBillProblem = problemLabel("lblBillProblem", {Settings::Setting::BillFirstDay, Settings::Setting::HolidayRegion,
                                                     Settings::Setting::HolidayDates, Settings::Setting::File});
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
    // The width is settled once, from the controls whose size never
    // changes: a list, a hint or a message that changes makes the window
    // taller, never wider.
    const int formWidth =
        billForm->sizeHint().width() + bill->contentsMargins().left() + bill->contentsMargins().right();
    // The form holds just the three rows of controls at this point; the labels added to it below
    // would otherwise have a say in its size hint.
    const int width = std::max({formWidth, cboInterface->sizeHint().width(), 60 * fontMetrics().averageCharWidth()});
    // The margins around the form are taken off again. With a width of 500, box margins of 10 and
    // form margins of 9 on each side, 500 - 20 - 18 leaves 462 for the text.
    m_wrapWidth = width - bill->contentsMargins().left() - bill->contentsMargins().right()
                  - billForm->contentsMargins().left() - billForm->contentsMargins().right();
    billForm->addRow(new QLabel(tr("The next holidays:"), bill));
    billForm->addRow(lblNextHolidays);
    billForm->addRow(lblBillProblem);
    for (QLabel *label : {lblNextHolidays, lblBillProblem})
        label->setFixedWidth(m_wrapWidth);
    for (QLabel *label : {hint, lblInterfaceProblem})
        label->setFixedWidth(width);
    // lblNextHolidays is missing here because it has no text yet; showNextHolidays() fits it.
    for (QLabel *label : {hint, lblInterfaceProblem, lblBillProblem})
        fitHeight(label);
    // Connected after both controls are filled: filling them earlier would have run the slot
    // before lblNextHolidays existed. The first listing therefore needs the call of its own below.
    connect(cboHolidays, &QComboBox::currentIndexChanged, this, &frmPreferences::showNextHolidays);
    connect(txtOwnHolidays, &QLineEdit::textChanged, this, &frmPreferences::showNextHolidays);
    showNextHolidays();

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    cmdOk = buttons->button(QDialogButtonBox::Ok);
    cmdOk->setObjectName(QStringLiteral("cmdOk"));
    cmdCancel = buttons->button(QDialogButtonBox::Cancel);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    // OK leads to choose() and not to accept(), so pressing it does not close the dialog by
    // itself. Cancel closes it at once.
    connect(buttons, &QDialogButtonBox::accepted, this, &frmPreferences::choose);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // The dialog deletes itself once it is accepted or rejected, so it has to be created with new,
    // and a pointer to it must not be used afterwards.
    connect(this, &QDialog::finished, this, &QObject::deleteLater);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(caption);
    layout->addWidget(cboInterface);
    layout->addWidget(hint);
    layout->addWidget(lblInterfaceProblem);
    layout->addWidget(chkStartAtLogin);
    layout->addWidget(bill);
    layout->addWidget(buttons);
    // The window takes the size its layout asks for, so it grows or shrinks when fitHeight()
    // changes a label.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    Gui::centreOnScreen(this);
}

// All or nothing: a single wrong date gives no value, though the others could be read. `problems`
// is overwritten at each call, with an empty list where all went well.
std::optional<Holidays> frmPreferences::holidays(QStringList *problems) const
{
    const Holidays::DateList dates = Holidays::readDates(txtOwnHolidays->text());
    if (problems)
        *problems = dates.problems;
    if (!dates.problems.isEmpty())
        return std::nullopt;
    return Holidays(Holidays::Region(cboHolidays->currentData().toInt()), dates.dates);
}

void frmPreferences::showNextHolidays()
{
    QStringList problems;
    const std::optional<Holidays> chosen = holidays(&problems);
    if (!chosen) {
        // A half-typed date is an ordinary state here, so the problem replaces the list and no
        // message box comes up. Three problems are shown as the first one followed by "; and 2
        // more.".
        lblNextHolidays->setText(firstOf(problems) + u'.');
        return fitHeight(lblNextHolidays);
    }
    const QLocale locale;
    QStringList lines;
    // The names of days and months follow the default locale, but the order of day, month and year
    // is fixed by the format.
    for (const Holidays::Holiday &holiday : chosen->next(m_today, HolidaysListed))
        lines.append(locale.toString(holiday.date, QStringLiteral("ddd d MMM yyyy")) + QStringLiteral(": ")
                     + holiday.name);
    lblNextHolidays->setText(lines.isEmpty() ? tr("none") : lines.join(u'\n'));
    fitHeight(lblNextHolidays);
}

// A label of a fixed width, as tall as its text wrapped to it.
void frmPreferences::fitHeight(QLabel *label)
{
    // The height has to be worked out again after each change of text, because it is fixed. An
    // empty label gets none at all, where a line's height would leave a gap.
    label->setFixedHeight(label->text().isEmpty() ? 0 : label->heightForWidth(label->width()));
}

// The fields are checked from the top of the window down, stopping at the first that fails: one
// message, the focus in that field, and nothing emitted.
void frmPreferences::choose()
{
    const QString interfaceName = cboInterface->currentText().trimmed();
    // whyNoInterfaceName() has a reason against an empty name too, but here empty means no
    // interface and has to pass.
    if (const QString why = Settings::whyNoInterfaceName(interfaceName); !interfaceName.isEmpty() && !why.isEmpty()) {
        m_boxes.tell(this,
                     tr("No network interface can be called '%1': %2. An interface's name has at most 15 "
                        "letters, and no '/', ':' or blank.")
                         .arg(shortened(interfaceName), why),
                     windowTitle(), MessageBoxes::Icon::Error);
        cboInterface->setFocus();
        return;
    }
    QStringList problems;
    const std::optional<Holidays> chosenHolidays = holidays(&problems);
    if (!chosenHolidays) {
        m_boxes.tell(this,
                     tr("Not every other holiday is a date:\r\n%1\r\nType each as year-month-day, such as "
                        "2027-06-04, separated by commas.")
                         .arg(firstOf(problems, 5, QStringLiteral("\r\n"))),
                     windowTitle(), MessageBoxes::Icon::Error);
        txtOwnHolidays->setFocus();
        return;
    }
    // The braces fill Preferences in the order its members are declared; a member added or moved
    // there must be matched here.
    emit chosen({interfaceName, chkStartAtLogin->isChecked(), spnBillFirstDay->value(), *chosenHolidays});
}

// What was typed stays in the controls, so the user can press OK again once the cause is gone.
void frmPreferences::saveFailed(const QString &error)
{
    m_boxes.tell(this, tr("The preferences could not be saved:\r\n%1").arg(error), windowTitle(),
                 MessageBoxes::Icon::Error);
}
