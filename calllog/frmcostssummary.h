#pragma once

#include "calllog/costssummary.h"
#include "foundations/messageboxes.h"

#include <QDialog>
#include <QDir>

#include <optional>

class QFormLayout;
class QLabel;
class QLineEdit;
class QPushButton;

// A bar for each of the last twelve months, with its amount written above
// it, its month below, and below that the year wherever a year begins (and
// under the first bar). Each bar is also a child a screen reader reads: its
// month, amount and number of calls.
class CostsChart : public QWidget
{
    Q_OBJECT

public:
    explicit CostsChart(QWidget *parent = nullptr);
    // The bars are of the months' costs in one currency (the tariff's in
    // force); each bar's name for a screen reader tells every currency.
    void setMonths(const QList<CostsSummary::Month> &months, const Currency &currency = {});
    const QList<QWidget *> &bars() const { return m_bars; }
    // What stands under a bar: the month ("Nov"), or where the bill's
    // month is not a calendar month, the day it begins ("15 Nov").
    static QString barLabel(const BillPeriod &month);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QRect barRect(int index) const;
    int axis() const;

    Money costOf(int index) const;

    QList<CostsSummary::Month> m_months;
    Currency m_currency;
    QList<QWidget *> m_bars;
};

// What the calls cost: this month so far (and the call running now, apart),
// an estimate for the month (the running call counted as spent), last
// month, this year and all calls, the last twelve months as a chart; a month
// is the phone bill's, named by its dates where it is not a calendar month, the lines of the log that are not calls,
// the monthly limit, and an export of the log as CSV. It reads the log afresh at every opening and writes no file: the
// limit and the export's path go to the window that opened it, which tells it where saving them failed. It follows the
// desktop's colours and font.
class frmCostsSummary : public QDialog
{
    Q_OBJECT

public:
    frmCostsSummary(MessageBoxes &boxes, QDir folder, QDate today, int billFirstDay, QWidget *parent);

    // Reads the log and shows what it holds.
    // The log's calls and those owed to it (the meter's own, not yet in it),
    // at the amounts it will hold.
    void load(const QList<CallLog::Call> &owed);
    // The cost of the call running now, or nothing, and the currency of
    // the tariff in force, which the limit and the chart are counted in.
    void setRunningCall(std::optional<Money> cost, const Currency &currency = {});
    // The monthly limit in force, or nothing; where the one written in the
    // settings cannot be taken, it is shown as written, to be put right.
    void setLimit(std::optional<Money> limit, const QString &asWritten = {});
    // Each limit of the month as it stands now, the running call included:
    // what is used, what is left and the pace a day; none where none is set.
    void setLimitsNow(const QStringList &limits);
    // The prepaid balance now, the running call taken from it, and each
    // top-up with what was spent from it; nothing shown where none was recorded.
    void setBalanceNow(const QStringList &balance);
    // The top-up could not be recorded.
    void topUpNotRecorded(const QString &error);
    // The limit chosen could not be saved.
    void limitNotSaved(const QString &error);
    // The export could not be written, for this reason.
    void exportFailed(const QString &error);
    // The export was written: so many calls, so many lines left out.
    void exported(const QString &path, qsizetype calls, qsizetype leftOut);

    QLabel *lblThisMonth = nullptr;
    QLabel *lblRunning = nullptr;
    QLabel *lblEstimate = nullptr;
    QLabel *lblLastMonth = nullptr;
    QLabel *lblThisYear = nullptr;
    QLabel *lblAll = nullptr;
    CostsChart *chart = nullptr;
    QLabel *lblUnreadable = nullptr;
    QLineEdit *txtLimit = nullptr;
    QLabel *lblLimitSpent = nullptr;
    QLabel *lblLimits = nullptr;
    QLabel *lblBalance = nullptr;
    QPushButton *cmdTopUp = nullptr;
    QPushButton *cmdExport = nullptr;
    QPushButton *cmdClose = nullptr;

signals:
    // A monthly limit was typed (nothing: none).
    void limitChosen(std::optional<Money> limit);
    // A file was chosen to export the log to as CSV.
    void exportChosen(const QString &path);
    // Top Up… was chosen: the window that opened this one asks for it.
    void topUpWanted();

private:
    void chooseExportFile();
    void saveLimit();
    void showEstimate();
    void showLimitSpent();
    QLabel *captionOf(QWidget *field) const;

    MessageBoxes &m_boxes;
    QDir m_folder;
    QDate m_today;
    int m_billFirstDay;
    CostsSummary m_summary;
    std::optional<Money> m_running;
    Currency m_currency;
    std::optional<Money> m_limit;
    QString m_limitAsWritten; // a limit in the settings that cannot be taken
    QFormLayout *m_form = nullptr;
    QLabel *m_limitCaption = nullptr;
};
