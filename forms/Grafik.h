#pragma once
// The chart of report data: a bar chart over a date-time X field, a pie chart over any
// other, the Y values from a numeric field; the detail rows or their sums per X value.
#include "FormML.h"

#include <QPointer>

class QChart;
class QChartView;
class QComboBox;
class QPrinter;
class QTabBar;
class TDDSet;

// The statement of the summary: the X values with the sum of Y from the report
// statement as a derived table. Its last ORDER BY outside parentheses and quotes is cut
// away (SQL Server takes none in a derived table without TOP); the names are bracketed.
QString GrafikOzetSql(const QString& reportSql, const QString& xField, const QString& yField);
// The statement without its last ORDER BY at parenthesis depth 0 (outside strings,
// bracketed names and comments); the statement as it is when it has none.
QString CutTopLevelOrderBy(const QString& sql);

class TFGrafik : public TFSimple {
    Q_OBJECT
public:
    explicit TFGrafik(QWidget* parent = nullptr);
    ~TFGrafik() override;

    // The report query; the detail rows and the statement the summary is made from.
    // Set by the opener; the shared module's query when left unset.
    QPointer<TDDSet> q;
    // What the chart shows: q, or qOzet on the summary tab.
    QPointer<TDDSet> dsGrafik;
    TDDSet* qOzet = nullptr;

    QChartView* GChart = nullptr;
    QComboBox* cbXFields = nullptr;
    QComboBox* cbYFields = nullptr;
    QTabBar* tcDetayOzet = nullptr;     // 0 "DETAY", 1 "ÖZET"
    QPushButton* Report = nullptr;

    void FormShow() override;
    // Draws the chart anew from dsGrafik and the chosen fields.
    void GrafikCiz();
    void BtnPostClick() { GrafikCiz(); }
    void cbXFieldsChange() { GrafikCiz(); }
    void cbYFieldsChange() { GrafikCiz(); }
    void tcDetayOzetChange();
    // Asks, then prints the chart in landscape on the default printer.
    void ReportClick();
    // The chart on the printer's page: landscape, 5 mm margins.
    void PrintChart(QPrinter& printer);

    QChart* Chart() const;

private:
    bool m_filling = false;
};
