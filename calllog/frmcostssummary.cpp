/*
 * Shows what the calls cost, with a chart of twelve months, the monthly limit and the export to
 * CSV. load() sums the log into m_summary, and the running call is kept apart in m_running;
 * showEstimate() and showLimitSpent() join the two whenever either changes. The window writes
 * neither settings nor CSV itself: it sends signals such as limitChosen and exportChosen, and is
 * told the outcome through methods such as limitNotSaved and exported. In the chart, barRect()
 * places both the painted bars and the child widgets that make them reachable by keyboard.
 */
#include "calllog/frmcostssummary.h"

#include "foundations/ui.h"
#include "settings/settings.h"

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPainter>
#include <QPushButton>
#include <QStandardPaths>
#include <QVBoxLayout>

#include <algorithm>

namespace {

QLabel *valueLabel(const char *name, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setObjectName(QLatin1String(name));
    // Lets the user select an amount and copy it.
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

} // namespace

CostsChart::CostsChart(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("chart"));
    setAccessibleName(tr("Costs of the last twelve months"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // These widgets paint nothing: paintEvent draws the bars, and each child lies over its own to
    // take the focus and carry a name for a screen reader. The chart is their parent and frees
    // them.
    for (int i = 0; i < 12; ++i) {
        auto *bar = new QWidget(this);
        bar->setObjectName(QStringLiteral("bar%1").arg(i));
        bar->setAttribute(Qt::WA_TransparentForMouseEvents);
        bar->setFocusPolicy(Qt::TabFocus); // a keyboard and a screen reader can step through the months
        m_bars.append(bar);
    }
}

void CostsChart::setMonths(const QList<CostsSummary::Month> &months, const Currency &currency)
{
    m_months = months;
    m_currency = currency;
    const QLocale locale;
    for (int i = 0; i < m_bars.size(); ++i) {
        // With fewer than twelve months the spare bars are hidden, so that Tab does not stop at
        // them.
        if (i >= m_months.size()) {
            m_bars[i]->hide();
            continue;
        }
        const CostsSummary::Month &month = m_months[i];
        // Spoken with the costs in every currency, though the bar's height stands for `m_currency`
        // alone.
        m_bars[i]->setAccessibleName(month.period.label() + QStringLiteral(": ") + month.total.text());
        m_bars[i]->show();
    }
    // The bars' heights depend on the amounts as well as on the chart's size, so they are placed
    // again here. The handler does not use its event, so null will do.
    resizeEvent(nullptr);
    update();
}

QString CostsChart::barLabel(const BillPeriod &month)
{
    // A month from the 1st is labelled "Mar", one from the 15th "15 Mar", as the month's name
    // alone would not tell where the bill starts.
    return QLocale().toString(month.first, month.isCalendarMonth() ? QStringLiteral("MMM") : QStringLiteral("d MMM"));
}

Money CostsChart::costOf(int index) const
{
    // Zero past the end of the list, as resizeEvent also asks for the bars that have no month.
    return index < m_months.size() ? m_months[index].total.costIn(m_currency) : Money();
}

QSize CostsChart::sizeHint() const
{
    const QFontMetrics metrics(font());
    // Twelve columns, each with room for a two-digit amount and a gap of one character.
    return {12 * (metrics.horizontalAdvance(QStringLiteral("£00.00")) + metrics.averageCharWidth()),
            metrics.height() * 11};
}

// Room for the amounts, the months and bars that can still be told apart.
QSize CostsChart::minimumSizeHint() const
{
    const QFontMetrics metrics(font());
    return {12 * metrics.horizontalAdvance(QStringLiteral("£0.00")), metrics.height() * 7};
}

// The line the bars stand on, with a row for the months and one for the years below.
int CostsChart::axis() const
{
    // At a height of 200 with rows of 16 the axis is at 200 - 32 - 4 = 164.
    return height() - 2 * QFontMetrics(font()).height() - 4;
}

QRect CostsChart::barRect(int index) const
{
    const QFontMetrics metrics(font());
    // Whole pixels, so a width of 605 gives columns of 50 and leaves 5 pixels free at the right.
    // paintEvent must divide in the same way, or the texts drift from their bars.
    const int slot = width() / 12;
    const int top = metrics.height() + 2;
    const int bottom = axis();
    // Starts at zero, so that months without cost leave it there and the division below is
    // skipped.
    Money most;
    for (int i = 0; i < m_months.size(); ++i)
        most = std::max(most, costOf(i));
    // A negative cost is drawn as none.
    const qint64 cost = std::max<qint64>(0, costOf(index).tenThousandths());
    const int full = std::max(1, bottom - top);
    // Scaled to the dearest month: at a height of 200 with rows of 16 the top is 18 and the axis
    // 164, so `full` is 146 and a month of half the largest cost gets 73 pixels.
    const int height = most > Money() ? int(double(cost) / double(most.tenThousandths()) * full) : 0;
    const int margin = std::max(2, slot / 6);
    // At least one pixel high, so that a month without calls can still be seen and take the focus
    // frame. In a column of 50 the margin is 8 and the bar 34 wide.
    return QRect(index * slot + margin, bottom - std::max(height, 1), slot - 2 * margin, std::max(height, 1));
}

void CostsChart::resizeEvent(QResizeEvent *)
{
    for (int i = 0; i < m_bars.size(); ++i)
        m_bars[i]->setGeometry(barRect(i));
}

void CostsChart::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QPalette &pal = palette();
    const QFontMetrics metrics(font());
    const QLocale locale;
    const int slot = width() / 12;
    painter.setPen(pal.color(QPalette::Mid));
    const int axis = this->axis();
    painter.drawLine(0, axis, width(), axis);
    for (int i = 0; i < m_months.size(); ++i) {
        const QRect bar = barRect(i);
        painter.fillRect(bar, pal.brush(QPalette::Highlight));
        if (m_bars[i]->hasFocus()) {
            painter.setPen(QPen(pal.color(QPalette::WindowText), 1, Qt::DotLine));
            // The outline of drawRect falls one pixel beyond the rectangle at the right and
            // bottom, so 1 there and -2 at the left and top leave the same gap all round.
            painter.drawRect(bar.adjusted(-2, -2, 1, 1));
        }
        // Set again for each month, since the axis or a focus frame has left another pen behind.
        painter.setPen(pal.color(QPalette::WindowText));
        // The amount above its bar, and the month below the axis.
        QString amount = m_currency.shown(costOf(i));
        // An amount wider than its column would be cut off or run into its neighbour's, so the
        // short form takes its place.
        if (metrics.horizontalAdvance(amount) > slot)
            amount = m_currency.shortForm(costOf(i));
        painter.drawText(QRect(i * slot, bar.top() - metrics.height() - 1, slot, metrics.height()), Qt::AlignCenter,
                         amount);
        const QDate first = m_months[i].period.first;
        painter.drawText(QRect(i * slot, axis + 2, slot, metrics.height()), Qt::AlignCenter,
                         barLabel(m_months[i].period));
        // The year under the month it begins with, and under the first.
        if (i == 0 || first.year() != m_months[i - 1].period.first.year())
            painter.drawText(QRect(i * slot, axis + 2 + metrics.height(), slot, metrics.height()), Qt::AlignCenter,
                             locale.toString(first, QStringLiteral("yyyy")));
    }
}

frmCostsSummary::frmCostsSummary(MessageBoxes &boxes, QDir folder, QDate today, int billFirstDay, QWidget *parent)
    : QDialog(parent, Qt::Window), m_boxes(boxes), m_folder(std::move(folder)), m_today(today),
      m_billFirstDay(billFirstDay)
{
    setObjectName(QStringLiteral("frmCostsSummary"));
    setWindowTitle(tr("Costs Summary"));
    setWindowIcon(Gui::programIcon());

    // setRunningCall() at the end of this constructor already works out an estimate and needs a
    // month for it, before load() has read the log.
    m_summary.period = BillPeriod::containing(today, billFirstDay);
    // Kept in m_form, because the captions made by addRow() are found again through it.
    auto *form = m_form = new QFormLayout;
    lblThisMonth = valueLabel("lblThisMonth", this);
    lblRunning = valueLabel("lblRunning", this);
    lblEstimate = valueLabel("lblEstimate", this);
    lblLastMonth = valueLabel("lblLastMonth", this);
    lblThisYear = valueLabel("lblThisYear", this);
    lblAll = valueLabel("lblAll", this);
    form->addRow(tr("This month so far:"), lblThisMonth);
    form->addRow(tr("The call running now:"), lblRunning);
    form->addRow(tr("Estimate for the month:"), lblEstimate);
    form->addRow(tr("Last month:"), lblLastMonth);
    form->addRow(tr("This year:"), lblThisYear);
    form->addRow(tr("All calls:"), lblAll);

    chart = new CostsChart(this);
    lblUnreadable = valueLabel("lblUnreadable", this);

    txtLimit = new QLineEdit(this);
    txtLimit->setObjectName(QStringLiteral("txtLimit"));
    txtLimit->setValidator(new Gui::AmountValidator(txtLimit));
    txtLimit->setPlaceholderText(tr("none"));
    txtLimit->setAccessibleName(tr("Monthly limit in pounds"));
    auto *limitRow = new QHBoxLayout;
    m_limitCaption = new QLabel(tr("Monthly &limit: £"), this);
    m_limitCaption->setBuddy(txtLimit);
    limitRow->addWidget(m_limitCaption);
    limitRow->addWidget(txtLimit);
    limitRow->addWidget(new QLabel(tr("(empty for none)"), this));
    lblLimitSpent = new QLabel(this);
    lblLimitSpent->setObjectName(QStringLiteral("lblLimitSpent"));
    limitRow->addWidget(lblLimitSpent);
    limitRow->addStretch();
    // Sent on Enter and also on leaving the box, so saveLimit() is called with nothing changed too
    // and has to notice that.
    connect(txtLimit, &QLineEdit::editingFinished, this, &frmCostsSummary::saveLimit);
    lblLimits = new QLabel(this);
    lblLimits->setObjectName(QStringLiteral("lblLimits"));
    lblLimits->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Hidden until setLimitsNow() has lines for it, as is the balance below until setBalanceNow()
    // does.
    lblLimits->setVisible(false);
    lblBalance = new QLabel(this);
    lblBalance->setObjectName(QStringLiteral("lblBalance"));
    lblBalance->setTextInteractionFlags(Qt::TextSelectableByMouse);
    lblBalance->setVisible(false);
    cmdTopUp = new QPushButton(tr("&Top Up…"), this);
    cmdTopUp->setObjectName(QStringLiteral("cmdTopUp"));
    cmdTopUp->setAutoDefault(false);
    connect(cmdTopUp, &QPushButton::clicked, this, &frmCostsSummary::topUpWanted);

    cmdExport = new QPushButton(tr("&Export CSV…"), this);
    cmdExport->setObjectName(QStringLiteral("cmdExport"));
    cmdClose = new QPushButton(tr("&Close"), this);
    cmdClose->setObjectName(QStringLiteral("cmdClose"));
    // Neither button is pressed by Enter elsewhere: Enter in the limit's box
    // takes the limit, and nothing more.
    cmdExport->setAutoDefault(false);
    cmdClose->setAutoDefault(false);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(cmdExport);
    buttons->addWidget(cmdTopUp);
    buttons->addStretch();
    buttons->addWidget(cmdClose);
    connect(cmdExport, &QPushButton::clicked, this, &frmCostsSummary::chooseExportFile);
    connect(cmdClose, &QPushButton::clicked, this, &QDialog::accept);
    // Closing destroys the window, so a pointer kept elsewhere must be one that notices.
    connect(this, &QDialog::finished, this, &QObject::deleteLater);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(new QLabel(tr("The last twelve months:"), this));
    layout->addWidget(chart, 1);
    layout->addWidget(lblUnreadable);
    layout->addLayout(limitRow);
    layout->addWidget(lblLimits);
    layout->addWidget(lblBalance);
    layout->addLayout(buttons);
    // Last, as it uses the form, the labels and the limit's widgets made above. It hides the row
    // for the running call and fills in the first estimate.
    setRunningCall(std::nullopt);
}

QLabel *frmCostsSummary::captionOf(QWidget *field) const
{
    // Finds the caption that addRow() made for a field. It is null for a field outside the form,
    // such as lblUnreadable, so callers pass only fields with a row.
    return qobject_cast<QLabel *>(m_form->labelForField(field));
}

void frmCostsSummary::load(const QList<CallLog::Call> &owed)
{
    // The calls owed to the log count as it will hold them; the running call
    // is shown apart.
    const SummaryOfLog logged = summarizeLog(m_folder, m_today, m_billFirstDay, owed);
    // Stored before showEstimate() is called, which reads m_summary and not the local result.
    m_summary = logged.summary;
    const CostsSummary &summary = m_summary;
    // A bill's month that is not a calendar month is named by its dates.
    const QLocale locale;
    const bool calendar = summary.period.isCalendarMonth();
    captionOf(lblThisMonth)
        ->setText(calendar ? tr("This month so far:") : tr("%1 so far:").arg(summary.period.label()));
    captionOf(lblEstimate)
        ->setText(calendar
                      ? tr("Estimate for the month:")
                      : tr("Estimate to %1:").arg(locale.toString(summary.period.last, QStringLiteral("d MMM yyyy"))));
    captionOf(lblLastMonth)->setText(calendar ? tr("Last month:") : tr("%1:").arg(summary.period.previous().label()));
    lblThisMonth->setText(summary.thisMonth.textWithTimeOnline());
    // The running call is added in there, so this row can be higher than the pace of the row above
    // it suggests.
    showEstimate();
    lblLastMonth->setText(summary.lastMonth.textWithTimeOnline());
    lblThisYear->setText(summary.thisYear.textWithTimeOnline());
    lblAll->setText(summary.all.textWithTimeOnline());
    chart->setMonths(summary.lastTwelveMonths, m_currency);
    QString unreadable;
    // A log too large to read is named first; the count of lines left out matters only where the
    // log was read.
    if (logged.tooLarge > 0)
        unreadable = tr("The log is too large to read (%1).").arg(QLocale().formattedDataSize(logged.tooLarge, 1));
    else if (logged.unreadable > 0)
        unreadable = CallLog::linesLeftOut(logged.unreadable);
    // Concerns the calls' records rather than the log, so it can stand beside either message, on a
    // line of its own.
    if (!logged.recordsTooLarge.isEmpty())
        unreadable += (unreadable.isEmpty() ? QString() : QStringLiteral("\n")) + logged.recordsTooLarge;
    lblUnreadable->setText(unreadable);
    lblUnreadable->setVisible(!unreadable.isEmpty());
}

void frmCostsSummary::setLimit(std::optional<Money> limit, const QString &asWritten)
{
    m_limit = limit;
    // The text from the settings is kept only where it gave no limit. It is then shown as it
    // stands, and saveLimit() compares the box with it.
    m_limitAsWritten = limit ? QString() : asWritten;
    showLimitSpent();
    if (!m_limitAsWritten.isEmpty())
        return txtLimit->setText(m_limitAsWritten);
    // As money, in pennies at least ("0.20"), and exact where the limit
    // holds a fraction of a penny ("0.1125"), so that leaving the box as it
    // is never changes the limit.
    QString text = limit ? limit->plainForm() : QString();
    // Zeros are added up to two decimals: "5" becomes "5.00" and "0.2" lacks 2 - 1 = 1 zero.
    // "0.1125" gives -2, which is held at 0, so nothing is added or cut.
    if (limit) {
        const qsizetype point = text.indexOf(u'.');
        text +=
            point < 0 ? QStringLiteral(".00") : QString(std::max<qsizetype>(0, 2 - (text.size() - point - 1)), u'0');
    }
    // Setting the text by code does not send editingFinished, so this is not taken for a choice by
    // the user.
    txtLimit->setText(text);
}

void frmCostsSummary::setRunningCall(std::optional<Money> cost, const Currency &currency)
{
    m_running = cost;
    // The chart and captions are redone only when the currency changes, not at each new cost of
    // the running call.
    if (!(currency == m_currency)) {
        // The limit is counted in the currency of the tariff in force.
        m_currency = currency;
        chart->setMonths(m_summary.lastTwelveMonths, m_currency);
        // The & stays in both captions: it gives the shortcut that leads to the limit's box.
        m_limitCaption->setText(currency.isPounds() ? tr("Monthly &limit: £")
                                                    : tr("Monthly &limit: %1").arg(currency.symbol));
        txtLimit->setAccessibleName(currency.isPounds() ? tr("Monthly limit in pounds")
                                                        : tr("Monthly limit in %1").arg(currency.symbol));
    }
    lblRunning->setText(cost ? currency.shown(*cost) : QString());
    // Without a running call the whole row goes, caption included.
    lblRunning->setVisible(cost.has_value());
    captionOf(lblRunning)->setVisible(cost.has_value());
    showEstimate();
}

// The running call is as good as spent: the estimate counts it, as the limit's notices do.
void frmCostsSummary::showEstimate()
{
    // A copy, since adding the running call to m_summary itself would count it again at each
    // update. With £1.00 logged and £0.50 running on day 10 of 30, the estimate is £1.50 * 30 / 10
    // = £4.50.
    CostsSummary withRunning = m_summary;
    // Before the first load() m_summary has no date, and estimateText() needs one for currencies
    // other than pounds.
    withRunning.today = m_today;
    if (m_running)
        withRunning.thisMonth.add(m_currency, *m_running, std::nullopt);
    // Covers pounds only. A running call in another currency leaves this as it was and enters
    // through estimateText().
    withRunning.monthEstimate = monthEstimate(withRunning.thisMonth.cost, m_today, m_summary.period);
    lblEstimate->setText(withRunning.estimateText());
    // The share of the limit rests on the same two amounts, so whatever refreshes the estimate
    // refreshes it too.
    showLimitSpent();
}

void frmCostsSummary::setLimitsNow(const QStringList &lines)
{
    lblLimits->setText(lines.join(u'\n'));
    lblLimits->setAccessibleName(tr("This month's limits"));
    // An empty list takes the label out of the layout instead of leaving a blank line.
    lblLimits->setVisible(!lines.isEmpty());
}

void frmCostsSummary::setBalanceNow(const QStringList &lines)
{
    lblBalance->setText(lines.join(u'\n'));
    lblBalance->setAccessibleName(tr("Prepaid balance"));
    lblBalance->setVisible(!lines.isEmpty());
}

void frmCostsSummary::topUpNotRecorded(const QString &error)
{
    m_boxes.tell(this, tr("The top-up could not be recorded in '%1':\r\n%2").arg(QStringLiteral("TopUps.txt"), error),
                 windowTitle(), MessageBoxes::Icon::Error);
}

// How much of the limit this month has spent, the running call included.
void frmCostsSummary::showLimitSpent()
{
    if (!lblLimitSpent)
        return;
    // Only costs in the limit's currency count; others are not converted. £0.80 logged and £0.25
    // running against £1.00 show 105 %.
    const Money spent = addedUp(m_summary.thisMonth.costIn(m_currency), m_running.value_or(Money()));
    lblLimitSpent->setText(m_limit ? tr("%1 % of it spent").arg(percentSpent(spent, *m_limit)) : QString());
    lblLimitSpent->setVisible(m_limit.has_value());
}

void frmCostsSummary::saveLimit()
{
    const QString text = txtLimit->text();
    std::optional<Money> limit;
    if (!text.isEmpty())
        limit = Money::fromLeadingNumber(text);
    // Zero or less means no limit, the same as an empty box.
    if (limit && *limit <= Money())
        limit.reset();
    // A wrong limit in the settings is replaced by whatever the user puts
    // in its place, "none" included, so that it is not told again.
    if (limit == m_limit && (m_limitAsWritten.isEmpty() || text == m_limitAsWritten))
        return;
    // Stored before the signal, so that leaving the box after Enter finds the limit unchanged and
    // does not send it twice.
    m_limit = limit;
    // The wrong text has been replaced, so from now on only a different amount counts as a change.
    m_limitAsWritten.clear();
    showLimitSpent();
    emit limitChosen(limit);
}

void frmCostsSummary::limitNotSaved(const QString &error)
{
    // Only tells the user: m_limit and the box keep the limit just chosen, and the share spent
    // goes on being counted against it.
    m_boxes.tell(this, tr("The monthly limit could not be saved in '%1':\r\n%2").arg(Settings::FileName, error),
                 windowTitle(), MessageBoxes::Icon::Error);
}

void frmCostsSummary::chooseExportFile()
{
    // Opened, not waited for: the meter goes on while the user chooses.
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    auto *dialog = new QFileDialog(
        this, tr("Export CSV"), QDir(documents).filePath(QStringLiteral("Tolvane calls.csv")), tr("CSV files (*.csv)"));
    dialog->setObjectName(QStringLiteral("exportDialog"));
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    // A new dialog is made for each export and frees itself when closed.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // Sent only when a file is chosen, so cancelling ends here without a signal.
    connect(dialog, &QFileDialog::fileSelected, this, [this](const QString &path) {
        if (!path.isEmpty())
            emit exportChosen(path);
    });
    dialog->open();
}

void frmCostsSummary::exported(const QString &path, qsizetype calls, qsizetype leftOut)
{
    // The path is filled in last, since a "%1" within a file's name would otherwise be taken for
    // the next place to fill.
    QString text = calls == 1 ? tr("1 call was written to '%1'.").arg(path)
                              : tr("%1 calls were written to '%2'.").arg(calls).arg(path);
    // Lines that were not calls are missing from the CSV, so the user is told how many.
    if (leftOut > 0)
        text += QStringLiteral("\r\n") + CallLog::linesLeftOut(leftOut);
    m_boxes.tell(this, text, windowTitle(), MessageBoxes::Icon::Information);
}

void frmCostsSummary::exportFailed(const QString &error)
{
    m_boxes.tell(this, tr("The CSV could not be written:\r\n%1").arg(error), windowTitle(), MessageBoxes::Icon::Error);
}
