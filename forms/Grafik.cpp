/*
 * Draws a report's rows as a chart, with one column for X and a numeric one for Y: bars for a date
 * X, a pie for any other. FormShow fills the two combo boxes from the dataset, and GrafikCiz draws
 * whatever dsGrafik points to. The tab bar switches dsGrafik between the report dataset q and
 * qOzet, which sums Y per X in a statement wrapped around the report's SQL. Both must offer the
 * chosen columns under the same names, because GrafikCiz looks them up by the combo texts.
 */
#include "Grafik.h"

#include "DDField.h"
#include "DDSet.h"
#include "FSDM.h"
#include "Messages.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLegendMarker>
#include <QLocale>
#include <QPainter>
#include <QPieLegendMarker>
#include <QPieSeries>
#include <QPieSlice>
#include <QPrinter>
#include <QPushButton>
#include <QTabBar>
#include <QValueAxis>
#include <QVBoxLayout>
#include <algorithm>

namespace {

bool isYType(TFieldType t)
{
    // Decides which combo box a field goes to: these types can be summed and drawn as Y, and any
    // type not listed here is offered for X.
    switch (t) {
    case TFieldType::ftSmallint:
    case TFieldType::ftInteger:
    case TFieldType::ftWord:
    case TFieldType::ftFloat:
    case TFieldType::ftCurrency:
    case TFieldType::ftAutoInc:
        return true;
    default:
        return false;
    }
}

bool isDateTimeType(TFieldType t)
{
    return t == TFieldType::ftDateTime || t == TFieldType::ftDate || t == TFieldType::ftTimeStamp;
}

QString bracket(const QString& name)
{
    // A "]" inside the name is doubled so that it does not end the quoted name: "a]b" becomes
    // "[a]]b]".
    return QLatin1Char('[') + QString(name).replace(QLatin1Char(']'), QLatin1String("]]")) + QLatin1Char(']');
}

} // namespace

QString CutTopLevelOrderBy(const QString& sql)
{
    // Scans once, skipping quoted text, bracketed names and comments and counting parentheses, so
    // an ORDER BY in a subquery or an OVER clause stays. For "SELECT A FROM T ORDER BY A" the cut
    // is at 16, leaving "SELECT A FROM T ". The "O" of FROM is passed over because a letter
    // precedes it.
    int depth = 0;
    int cut = -1;
    const int n = int(sql.size());
    for (int i = 0; i < n; ++i) {
        const QChar c = sql[i];
        if (c == QLatin1Char('\'') || c == QLatin1Char('"') || c == QLatin1Char('[')) {
            const QChar close = c == QLatin1Char('[') ? QLatin1Char(']') : c;
            for (++i; i < n; ++i) {
                if (sql[i] == close) {
                    // In 'it''s' the second quote is followed by another, so both are skipped and
                    // the text ends at the last one.
                    if (i + 1 < n && sql[i + 1] == close) {   // doubled: an escaped closer
                        ++i;
                        continue;
                    }
                    break;
                }
            }
        } else if (c == QLatin1Char('-') && i + 1 < n && sql[i + 1] == QLatin1Char('-')) {
            while (i < n && sql[i] != QLatin1Char('\n'))
                ++i;
        } else if (c == QLatin1Char('/') && i + 1 < n && sql[i + 1] == QLatin1Char('*')) {
            const int end = int(sql.indexOf(QLatin1String("*/"), i + 2));
            // Left on the closing slash, which the loop's own increment then passes; an unclosed
            // comment ends the scan.
            i = end < 0 ? n : end + 1;
        } else if (c == QLatin1Char('(')) {
            ++depth;
        } else if (c == QLatin1Char(')')) {
            --depth;
        } else if (depth == 0 && (c == QLatin1Char('O') || c == QLatin1Char('o'))
                   && (i == 0 || !(sql[i - 1].isLetterOrNumber() || sql[i - 1] == QLatin1Char('_')))
                   && sql.mid(i, 5).compare(QLatin1String("ORDER"), Qt::CaseInsensitive) == 0) {
            int j = i + 5;
            // A longer word such as ORDER_ID has no space here and is an ordinary name.
            if (j < n && !sql[j].isSpace())
                continue;
            while (j < n && sql[j].isSpace())
                ++j;
            // BY must end as a word too. A later match at the top level overwrites an earlier one,
            // so the last ORDER BY is the one cut.
            if (sql.mid(j, 2).compare(QLatin1String("BY"), Qt::CaseInsensitive) == 0
                && (j + 2 >= n || !(sql[j + 2].isLetterOrNumber() || sql[j + 2] == QLatin1Char('_'))))
                cut = i;
        }
    }
    return cut < 0 ? sql : sql.left(cut);
}

QString GrafikOzetSql(const QString& reportSql, const QString& xField, const QString& yField)
{
    // For "Ay" and "Tutar" this gives SELECT [Ay],SUM([Tutar]) AS [Tutar] FROM (...) AS TBL1 GROUP
    // BY [Ay]. The sum keeps the name of its column so that GrafikCiz finds it. The ORDER BY is
    // cut because SQL Server refuses a plain one inside a derived table.
    const QString x = bracket(xField), y = bracket(yField);
    return QStringLiteral("SELECT ") + x + QStringLiteral(",SUM(") + y + QStringLiteral(") AS ") + y
           + QStringLiteral(" FROM (") + CutTopLevelOrderBy(reportSql) + QStringLiteral(") AS TBL1 GROUP BY ") + x;
}

TFGrafik::TFGrafik(QWidget* parent)
    : TFSimple(parent)
{
    setObjectName(QStringLiteral("FGrafik"));
    setWindowTitle(QStringLiteral("Grafik"));
    resize(900, 600);
    qOzet = new TDDSet(this);
    qOzet->setObjectName(QStringLiteral("qOzet"));

    auto* layout = new QVBoxLayout(Panel3);
    auto* axes = new QHBoxLayout;
    cbXFields = new QComboBox(Panel3);
    cbXFields->setObjectName(QStringLiteral("cbXFields"));
    cbYFields = new QComboBox(Panel3);
    cbYFields->setObjectName(QStringLiteral("cbYFields"));
    axes->addWidget(new QLabel(QStringLiteral("X Ekseni"), Panel3));
    axes->addWidget(cbXFields, 1);
    axes->addWidget(new QLabel(QStringLiteral("Y Ekseni"), Panel3));
    axes->addWidget(cbYFields, 1);
    layout->addLayout(axes);
    tcDetayOzet = new QTabBar(Panel3);
    tcDetayOzet->setObjectName(QStringLiteral("tcDetayOzet"));
    tcDetayOzet->addTab(QStringLiteral("DETAY"));
    tcDetayOzet->addTab(QStringLiteral("ÖZET"));
    layout->addWidget(tcDetayOzet);
    GChart = new QChartView(new QChart, Panel3);
    GChart->setObjectName(QStringLiteral("GChart"));
    GChart->setRenderHint(QPainter::Antialiasing);
    layout->addWidget(GChart, 1);

    BtnPost->setText(QStringLiteral("&Grafiği Hazırla"));
    BtnVazgec->setText(QStringLiteral("&Kapat"));
    Report = new QPushButton(QStringLiteral("&Yazdır"), Panel44);
    Report->setObjectName(QStringLiteral("Report"));
    Report->setMinimumSize(90, 30);
    // The cast is unchecked: Panel44 must have a box layout. Index 1 puts the button second.
    static_cast<QBoxLayout*>(Panel44->layout())->insertWidget(1, Report);
    // Drops the connections the button already has to this form, so that a click only prepares the
    // chart.
    disconnect(BtnPost, nullptr, this, nullptr);
    connect(BtnPost, &QPushButton::clicked, this, [this] { RunGuarded([this] { BtnPostClick(); }); });
    connect(Report, &QPushButton::clicked, this, [this] { RunGuarded([this] { ReportClick(); }); });
    // FormShow sets m_filling while it fills the boxes, since each added or cleared item can
    // change the index and would start a redraw on half-filled lists.
    connect(cbXFields, &QComboBox::currentIndexChanged, this, [this] {
        if (!m_filling)
            RunGuarded([this] { cbXFieldsChange(); });
    });
    connect(cbYFields, &QComboBox::currentIndexChanged, this, [this] {
        if (!m_filling)
            RunGuarded([this] { cbYFieldsChange(); });
    });
    // Connected after the tabs were added, because adding the first one already emits
    // currentChanged.
    connect(tcDetayOzet, &QTabBar::currentChanged, this, [this] { RunGuarded([this] { tcDetayOzetChange(); }); });
}

TFGrafik::~TFGrafik() = default;

QChart* TFGrafik::Chart() const
{
    return GChart->chart();
}

void TFGrafik::FormShow()
{
    TFSimple::FormShow();
    // A dataset set before the form is shown is kept; FSDM's is only the default.
    if (!q && FSDM)
        q = FSDM->q;
    if (!dsGrafik)
        dsGrafik = q;
    m_filling = true;
    cbXFields->clear();
    cbYFields->clear();
    if (dsGrafik) {
        for (int i = 0; i < dsGrafik->FieldCount(); ++i) {
            const TField* f = dsGrafik->Field(i);
            (isYType(f->DataType()) ? cbYFields : cbXFields)->addItem(f->FieldName());
        }
    }
    // An empty box gets -1 and so an empty text, which GrafikCiz does not find among the fields
    // and answers with an empty chart.
    cbXFields->setCurrentIndex(cbXFields->count() > 0 ? 0 : -1);
    cbYFields->setCurrentIndex(cbYFields->count() > 0 ? 0 : -1);
    m_filling = false;
    setWindowState(windowState() | Qt::WindowMaximized);
    GrafikCiz();
}

void TFGrafik::GrafikCiz()
{
    QChart* chart = Chart();
    // The old chart is cleared before the checks, so a closed dataset or a missing column leaves
    // an empty chart, not the previous one.
    chart->removeAllSeries();
    for (QAbstractAxis* axis : chart->axes())
        chart->removeAxis(axis);
    if (!dsGrafik || !dsGrafik->Active())
        return;
    const QStringList names = dsGrafik->FieldNames();
    const int xi = int(names.indexOf(cbXFields->currentText()));
    const int yi = int(names.indexOf(cbYFields->currentText()));
    if (xi < 0 || yi < 0)
        return;

    struct TPoint {
        QVariant x;
        double y;
    };
    QList<TPoint> points;
    // The rows are copied, so the sorting below leaves the dataset's order alone.
    for (int row = 0; row < dsGrafik->ViewRowCount(); ++row)
        points.append({dsGrafik->ViewValue(row, xi), dsGrafik->ViewValue(row, yi).toDouble()});

    if (isDateTimeType(dsGrafik->Field(xi)->DataType())) {
        // Bars in date order, each with its value above it; the axis shows "dd MMM".
        std::stable_sort(points.begin(), points.end(),
                         [](const TPoint& a, const TPoint& b) { return a.x.toDateTime() < b.x.toDateTime(); });
        // Month names are Turkish whatever the system's language; the pie's numbers follow the
        // default locale.
        const QLocale turkish(QLocale::Turkish, QLocale::Turkey);
        auto* set = new QBarSet(QStringLiteral("Bar"));
        set->setColor(QColor(0x00, 0x80, 0xFF));
        QStringList categories;
        for (const TPoint& p : points) {
            *set << p.y;
            categories << turkish.toString(p.x.toDateTime().date(), QStringLiteral("dd MMM"));
        }
        auto* bars = new QBarSeries;
        bars->append(set);
        bars->setLabelsVisible(true);
        bars->setLabelsPosition(QAbstractBarSeries::LabelsOutsideEnd);
        chart->addSeries(bars);
        auto* xAxis = new QBarCategoryAxis;
        xAxis->append(categories);
        chart->addAxis(xAxis, Qt::AlignBottom);
        bars->attachAxis(xAxis);
        auto* yAxis = new QValueAxis;
        chart->addAxis(yAxis, Qt::AlignLeft);
        bars->attachAxis(yAxis);
        chart->legend()->hide();
    } else {
        // Slices from the smallest value up, each labelled with its X text and share.
        std::stable_sort(points.begin(), points.end(), [](const TPoint& a, const TPoint& b) { return a.y < b.y; });
        auto* pie = new QPieSeries;
        pie->setName(QStringLiteral("Pie"));
        for (const TPoint& p : points)
            pie->append(p.x.toString(), p.y);
        chart->addSeries(pie);
        const QLocale locale;
        // The shares depend on the total, so labels are set after the last slice was added.
        // percentage() is a fraction: values 10, 15 and 25 get 20%, 30% and 50%.
        for (QPieSlice* slice : pie->slices()) {
            const QString text = slice->label();
            slice->setLabel(text + QStringLiteral(" ") + locale.toString(slice->percentage() * 100, 'f', 0) + QStringLiteral("%"));
            slice->setLabelVisible(true);
        }
        chart->legend()->show();
        chart->legend()->setAlignment(Qt::AlignRight);
        const QList<QLegendMarker*> markers = chart->legend()->markers(pie);
        // Slices were appended in the order of points, so marker and point share an index. The
        // text comes from the point because the slice's label already carries the share.
        for (int i = 0; i < markers.size() && i < points.size(); ++i)
            markers[i]->setLabel(points[i].x.toString() + QStringLiteral("  ") + locale.toString(points[i].y));
    }
    GChart->update();
}

void TFGrafik::tcDetayOzetChange()
{
    if (tcDetayOzet->currentIndex() == 1) {
        if (!q)
            return;
        // The summary is built anew at each switch to this tab, from the columns chosen at that
        // moment and on the connection of q.
        qOzet->Close();
        qOzet->Connection = q->EffectiveConnection();
        qOzet->CommandText = GrafikOzetSql(q->CommandText, cbXFields->currentText(), cbYFields->currentText());
        qOzet->Open();
        // Assigned after Open, so an exception there leaves the chart on its former dataset.
        dsGrafik = qOzet;
    } else {
        dsGrafik = q;
    }
    GrafikCiz();
}

void TFGrafik::PrintChart(QPrinter& printer)
{
    // The page layout must be set before the painter starts on the printer. The view is then
    // scaled to the page with its proportions kept.
    printer.setPageOrientation(QPageLayout::Landscape);
    printer.setPageMargins(QMarginsF(5, 5, 5, 5), QPageLayout::Millimeter);
    QPainter painter(&printer);
    GChart->render(&painter, painter.viewport(), GChart->rect(), Qt::KeepAspectRatio);
}

void TFGrafik::ReportClick()
{
    if (!ConfirmMsg(QStringLiteral("Grafik Yazdırılacaktır. Emin misiniz ?")))
        return;
    QPrinter printer(QPrinter::HighResolution);
    PrintChart(printer);
}
