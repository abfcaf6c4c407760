#pragma once

#include "calllog/costssummary.h"
#include "foundations/messageboxes.h"

#include <QDialog>
#include <QDir>

#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;

// A bar for each of the last twelve months, with its amount written above
// it. Each bar is also a child a screen reader reads: its month, amount and
// number of calls.
class CostsChart : public QWidget
{
    Q_OBJECT

public:
    explicit CostsChart(QWidget *parent = nullptr);
    void setMonths(const QList<CostsSummary::Month> &months);
    const QList<QWidget *> &bars() const { return m_bars; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QRect barRect(int index) const;

    QList<CostsSummary::Month> m_months;
    QList<QWidget *> m_bars;
};

// What the calls cost: this month so far (and the call running now, apart),
// an estimate for the month, last month, this year and all calls, the last
// twelve months as a chart, the lines of the log that are not calls, the
// monthly limit, and an export of the log as CSV. It reads the log afresh
// at every opening and writes nothing to it. It follows the desktop's
// colours and font.
class frmCostsSummary : public QDialog
{
    Q_OBJECT

public:
    frmCostsSummary(MessageBoxes &boxes, QDir folder, QDate today, QWidget *parent);

    // Reads the log and shows what it holds.
    void load();
    // The cost of the call running now, or nothing.
    void setRunningCall(std::optional<Money> cost);
    // Writes the whole log as CSV; false (and the user told) where it cannot.
    bool exportTo(const QString &path);
    const CostsSummary &summary() const { return m_summary; }

    QLabel *lblThisMonth = nullptr;
    QLabel *lblRunning = nullptr;
    QLabel *lblEstimate = nullptr;
    QLabel *lblLastMonth = nullptr;
    QLabel *lblThisYear = nullptr;
    QLabel *lblAll = nullptr;
    CostsChart *chart = nullptr;
    QLabel *lblUnreadable = nullptr;
    QLineEdit *txtLimit = nullptr;
    QPushButton *cmdExport = nullptr;
    QPushButton *cmdClose = nullptr;

signals:
    // The monthly limit was changed here.
    void limitChanged();

private:
    void chooseExportFile();
    void saveLimit();

    MessageBoxes &m_boxes;
    QDir m_folder;
    QDate m_today;
    CostsSummary m_summary;
    QLabel *m_runningCaption = nullptr;
};
