// The reporting tool's preview window over a real SQLite company database: the grid's
// filter and sort sent to the database, outputs read back (pdftotext, the workbook's
// sheet XML), printing through a private CUPS server, mail to a loopback SMTP server,
// saved views, and the entry points with their refusals.
#include "ReportStoreFixture.h"

#include "DDSet.h"
#include "FrmFilter.h"
#include "FrxPreview.h"
#include "GridView.h"
#include "LocalSmtpServer.h"
#include "MailSender.h"
#include "PrivateCups.h"
#include "PivotDesigner.h"
#include "PythonServer.h"
#include "ReportingDialogs.h"
#include "ReportingToolParts.h"
#include "ReportingToolPreview.h"
#include "Settings.h"

#include <QApplication>
#include <QCheckBox>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QLineEdit>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QHeaderView>

#include <gtest/gtest.h>

namespace {

// Returns what the program wrote to standard output within 30 seconds. The exit code and the error
// output are not looked at, so a missing or failing tool shows up as an empty or short string, and
// the caller's own expectation on the text then fails.
QString run(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start(program, args);
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// The "-" sends the text to standard output, where run() picks it up; -layout keeps the page's
// columns in place, so cells of one printed row stay on one line of text.
QString pdfText(const QString& path)
{
    return run("pdftotext", {"-layout", path, "-"});
}

// A sink that records the dialogs run modally and answers them with Cancel.
class TPreviewDialogSink : public TPromptAnsweringSink {
public:
    // The class name comes from the dialog's meta object, so a test can tell which dialog came up
    // by comparing strings. Returning Rejected at once means no modal loop waits for a user.
    int AnswerDialog(QDialog& dialog) override
    {
        dialogs << dialog.metaObject()->className();
        return QDialog::Rejected;
    }
};

// Each test gets its own store with a fresh SATIS table, and usually opens the window through
// open(), changes it through filter(), and reads the outcome back through names(). Tests that need
// another output type or ownership call ShowReport themselves.
class ReportingToolPreviewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // One text, one number, one date and one yes/no column, so that filters, formats and
        // exports of these kinds all have something to work on.
        db().ExecSql("CREATE TABLE SATIS (NAME NVARCHAR(50), TUTAR FLOAT, TARIH DATETIME, AKTIF BIT)");
        // The values carry edge cases: a name that begins with the word False, one with an
        // apostrophe, one with a non-ASCII letter, and amounts with and without decimals. The
        // amounts add up to 149.75, and the prefix "A" matches exactly Ali and Ayşe; several tests
        // count on both.
        const QList<QVariantList> rows{{"Ali", 12.5, "2024-01-05 00:00:00", 1},
                                       {"FalseStart", 7.0, "2024-01-06 00:00:00", 0},
                                       {"O'Brien", 100.0, "2024-02-01 00:00:00", 1},
                                       {"Ayşe", 30.25, "2024-02-02 00:00:00", 0}};
        for (const QVariantList& r : rows)
            db().ExecSql("INSERT INTO SATIS (NAME, TUTAR, TARIH, AKTIF) VALUES (?, ?, ?, ?)", r);
        // The hooks are one object shared by the whole process, so they are put back to their
        // defaults before this test installs its own.
        ReportPreviewHooks() = TReportPreviewHooks();
        // Stands in for the criteria dialog: it notes whether the output formats were offered and
        // confirms without showing anything. It captures the fixture, which is why TearDown must
        // clear the hooks before the fixture goes away.
        ReportPreviewHooks().ShowFilterForm = [this](TZnqReportDesigner*, TfrmFilter&, bool showFormats) {
            filterAsked << showFormats;
            return true;
        };
    }
    void TearDown() override { ReportPreviewHooks() = TReportPreviewHooks(); }

    TZenkoraDB& db() { return store.db(); }

    // A saved definition of SATIS; the window takes the loaded copy over.
    TFReportingToolPreview* open(const QString& sql = "SELECT NAME, TUTAR, TARIH, AKTIF FROM SATIS",
                                 const QByteArray& gridDesign = QByteArray(), const QByteArray& frDesign = QByteArray(),
                                 const QByteArray& pivotDesign = QByteArray())
    {
        // The definition is built in one designer, saved, and loaded into a second one by its id.
        // The window therefore works on what went through the database and not on values still
        // held in memory.
        auto d = TZnqReportDesigner::CreateNewReport(7, "Satış Raporu", QString());
        d->SetCnn(&db());
        d->SetCnnList(&db());
        d->SetReportSql(sql);
        d->GridDesign() = gridDesign;
        d->FastReportDesign() = frDesign;
        d->PivotDesign() = pivotDesign;
        d->SaveReport();
        auto loaded = store.designer();
        EXPECT_TRUE(loaded->LoadReport(d->ReportIdText(), true));
        // With false as the last argument the definition itself is handed over, hence release().
        // Tests that pass true keep ownership and let the window work on a copy.
        window.reset(TFReportingToolPreview::ShowReport(loaded.release(), nullptr, TZnqReportTypes::tznqRTExcel, false));
        return window.get();
    }
    // Walks the window's query from its first row to the end, so the list shows the rows and the
    // order the database delivered. The query's cursor is left at the end.
    QStringList names()
    {
        QStringList out;
        TDDSet* q = window->Query();
        for (q->First(); !q->Eof(); q->Next())
            out << q->FieldByName("NAME")->AsString();
        return out;
    }
    // The boxes are cleared first, so one call never adds to the filter of the call before.
    // GridFilterChanged is called directly, so the new filter is in force by the time this returns
    // and names() can be read next.
    void filter(const QString& field, const QString& text)
    {
        window->cxGrid1->FilterBar()->Clear();
        window->cxGrid1->FilterBar()->Box(field)->setText(text);
        window->GridFilterChanged();
    }

    // Declared before the window on purpose to be kept: members are destroyed in reverse order, so
    // the window goes first and the database it reads from outlives it.
    TReportStoreFixture store;
    std::unique_ptr<TFReportingToolPreview> window;
    // One entry per call of the stubbed criteria dialog, holding its showFormats flag. An empty
    // list proves that the dialog was not reached.
    QList<bool> filterAsked;
    QTemporaryDir dir;
};

} // namespace

TEST_F(ReportingToolPreviewTest, FinalSqlAndGridSqlComposition)
{
    // The token directly after the operator is replaced by a subquery for the latest date in
    // PTARIH. The next line shows the limit: with blanks around the equals sign the text stays as
    // it is.
    EXPECT_EQ(PreviewFinalSql("SELECT * FROM F WHERE TARIH>=BUGUN"),
              "SELECT * FROM F WHERE TARIH>=(SELECT MAX(P.TARIH) FROM PTARIH AS P)");
    EXPECT_EQ(PreviewFinalSql("SELECT * FROM F WHERE TARIH = BUGUN"), "SELECT * FROM F WHERE TARIH = BUGUN");
    // Applying the replacement twice gives the same text as applying it once, so SQL that was
    // already converted may pass through again.
    EXPECT_EQ(PreviewFinalSql(PreviewFinalSql("X=BUGUN")), PreviewFinalSql("X=BUGUN"));
    // The report's SQL becomes the derived table T. WHERE 1=1 lets the filter be joined with a
    // plain AND, and as the filter text begins with a blank of its own, two blanks follow AND;
    // other tests match this exact spacing.
    EXPECT_EQ(PreviewGridSql("S", " ([NAME] LIKE 'ABC%')", ""),
              "SELECT TOP 100 PERCENT * FROM (S) T WHERE 1=1 AND  ([NAME] LIKE 'ABC%') ");
    EXPECT_EQ(PreviewGridSql("S", "", "[A],[B] DESC"), "SELECT TOP 100 PERCENT * FROM (S) T  ORDER BY [A],[B] DESC");
    // Without filter and sort there is no wrapping at all: the SQL comes back with just one
    // trailing blank.
    EXPECT_EQ(PreviewGridSql("S", "", ""), "S ");
}

TEST_F(ReportingToolPreviewTest, FilterRendererTable)
{
    // Describes a column to the renderer by name and type. The timeOfDay flag marks a date column
    // that holds only a time, which the SAAT case below depends on.
    auto field = [](const QString& name, TFieldType type, bool timeOfDay = false) {
        TFilterField f;
        f.name = name;
        f.type = type;
        f.timeOfDay = timeOfDay;
        return f;
    };
    const QList<TFilterField> fields{field("NAME", TFieldType::ftString), field("TUTAR", TFieldType::ftFloat),
                                     field("SAAT", TFieldType::ftDateTime, true), field("AKTIF", TFieldType::ftBoolean)};
    struct Case {
        TFilterNode node;
        QString sql;
    };
    // Text equality means "begins with": ABC becomes LIKE 'ABC%', while AB% already ends in a
    // wildcard and gets no second one. FalseStart stays text, because the column's type decides
    // and not the word. Apostrophes are doubled, a decimal comma becomes a point (12,5 gives
    // 12.5), and midnight in a time-only column yields no condition. An OR at the top is wrapped
    // in parentheses, since it gets appended after "1=1 AND"; a top-level AND needs none.
    const QList<Case> cases{
        {TFilterNode::Cond("NAME", TFilterOp::Equal, "ABC"), " ([NAME] LIKE 'ABC%')"},
        {TFilterNode::Cond("NAME", TFilterOp::Equal, "AB%"), " ([NAME] LIKE 'AB%')"},
        {TFilterNode::Cond("NAME", TFilterOp::Equal, "FalseStart"), " ([NAME] LIKE 'FalseStart%')"},
        {TFilterNode::Cond("NAME", TFilterOp::Equal, "x' OR '1'='1"), " ([NAME] LIKE 'x'' OR ''1''=''1%')"},
        {TFilterNode::Cond("TUTAR", TFilterOp::Equal, "12,5"), " ([TUTAR] = 12.5)"},
        {TFilterNode::Cond("SAAT", TFilterOp::Equal, "00:00"), ""},
        {TFilterNode::Cond("NAME", TFilterOp::IsNull), " ([NAME] IS NULL)"},
        {TFilterNode::Cond("AKTIF", TFilterOp::Equal, "True"), " ([AKTIF] <> 0)"},
        {TFilterNode::Group(TFilterGroup::Or,
                            {TFilterNode::Cond("TUTAR", TFilterOp::Greater, "5"),
                             TFilterNode::Group(TFilterGroup::NotAnd,
                                                {TFilterNode::Cond("NAME", TFilterOp::Equal, "A"),
                                                 TFilterNode::Cond("AKTIF", TFilterOp::Equal, "False")})}),
         " (([TUTAR] > 5) OR NOT (([NAME] LIKE 'A%') AND ([AKTIF] = 0)))"},
        {TFilterNode::Group(TFilterGroup::And,
                            {TFilterNode::Cond("NAME", TFilterOp::Equal, "A"), TFilterNode::Cond("TUTAR", TFilterOp::Less, "1.5")}),
         " ([NAME] LIKE 'A%') AND ([TUTAR] < 1.5)"},
    };
    // The expected SQL is printed with a mismatch, which tells the rows of the table apart.
    for (const Case& c : cases)
        EXPECT_EQ(PreviewGridFilterSql(c.node, fields, SqlDialect::Sqlite), c.sql) << c.sql.toStdString();
    // Text typed into a number column never reaches the SQL.
    for (const QString bad : {"1; DELETE FROM SATIS", "12) OR (1=1", "0x10"})
        EXPECT_THROW(PreviewGridFilterSql(TFilterNode::Cond("TUTAR", TFilterOp::Equal, bad), fields, SqlDialect::Sqlite),
                     EFilterError)
            << bad.toStdString();
}

TEST_F(ReportingToolPreviewTest, GridFilterRowWithHostileValuesRunsOnTheDatabase)
{
    open();
    ASSERT_EQ(names().size(), 4);
    struct Case {
        QString field, text;
        QStringList rows;
    };
    // A value that tries to close the quotes is searched for as an ordinary name prefix and finds
    // nothing; had it ended the literal, the OR 1=1 would have returned all four rows. For the
    // yes/no column "false" in small letters works too and selects the two rows with AKTIF 0.
    const QList<Case> cases{
        {"NAME", "O'Br", {"O'Brien"}},
        {"NAME", "FalseSt", {"FalseStart"}},
        {"NAME", "x') OR 1=1 --", {}},
        {"NAME", "'; DROP TABLE SATIS; --", {}},
        {"TUTAR", "12,5", {"Ali"}},
        {"AKTIF", "false", {"FalseStart", "Ayşe"}},
    };
    for (const Case& c : cases) {
        filter(c.field, c.text);
        EXPECT_EQ(names(), c.rows) << c.text.toStdString() << " -> " << window->GridSql().toStdString();
        // Proves that the filter went into the SQL sent to the database, and that the rows were
        // not merely hidden in the grid.
        EXPECT_TRUE(window->GridSql().contains(") T WHERE 1=1 AND  ([" + c.field + "]"));
    }
    // The row count shows that none of the typed texts ran as a statement of its own.
    EXPECT_EQ(store.count("SELECT COUNT(*) FROM SATIS"), 4);
    // A value that does not fit refuses the filter and keeps the list as it was.
    filter("NAME", "Ali");
    const QString before = window->GridSql();
    {
        // The sink takes the message that would otherwise come up as a box, and the inner scope
        // limits that to this one refused filter.
        TRecordingMessageSink sink;
        filter("TUTAR", "5 OR 1=1");
        EXPECT_EQ(sink.count(), 1);
    }
    // The refusal leaves both the SQL and the rows of the earlier filter standing, although
    // filter() had already cleared the NAME box.
    EXPECT_EQ(window->GridSql(), before);
    EXPECT_EQ(names(), QStringList{"Ali"});
}

TEST_F(ReportingToolPreviewTest, SortingGoesToTheDatabaseAndStoredLayoutSorts)
{
    // A stored grid layout: a UTF-8 mark, then one section per field with CRLF line ends.
    // SortOrder=2 reads as descending. The bracket after the mark is not a hex digit, so the last
    // escape ends where it should.
    const QByteArray design = "\xEF\xBB\xBF[TUTAR]\r\nIndex=0\r\nCaption=Tutar\r\nSortOrder=2\r\nSortIndex=0\r\n"
                              "Summary.FooterKind=1\r\nSummary.FooterFormat=,0.00\r\n";
    open("SELECT NAME, TUTAR FROM SATIS", design);
    EXPECT_EQ(names(), (QStringList{"O'Brien", "Ayşe", "Ali", "FalseStart"}));
    EXPECT_TRUE(window->GridSql().endsWith("ORDER BY [TUTAR] DESC"));
    // Summaries: grid mode off so that the footer sums every row.
    EXPECT_FALSE(window->cxGrid1->GridMode());
    // The four amounts make 149.75; only the whole part is compared, so the format's decimal sign
    // does not matter here.
    EXPECT_TRUE(window->cxGrid1->FooterText(window->cxGrid1->Model()->ColumnOfField("TUTAR")).contains("149"));
    // Passing false sorts ascending. The stored order by amount is replaced and not kept as a
    // second key, and names() reads the query again, so the new order comes from the database.
    window->cxGrid1->SortByColumn(window->cxGrid1->Model()->ColumnOfField("NAME"), false);
    EXPECT_EQ(names(), (QStringList{"Ali", "Ayşe", "FalseStart", "O'Brien"}));
}

// A stored layout grouped by two columns, with a summary for the footer, another for the
// group footers and another for the group rows: the grid nests both levels, and its
// workbook carries every group's row at its outline level and its footer with the
// group's sum (a number in the group footer's format), equal to a GROUP BY.
TEST_F(ReportingToolPreviewTest, StoredGroupingGoesOutWithGroupRowsAndFooters)
{
    // GroupIndex sets the nesting: AKTIF is the outer level and NAME the inner one. The amount has
    // three separate summaries: kind 1, a sum, for the footer and the group footers, and kind 3,
    // the maximum, for the group rows, which shows there as "En Çok".
    const QByteArray design = "\xEF\xBB\xBF[AKTIF]\r\nIndex=0\r\nCaption=Aktif\r\nGroupIndex=0\r\n"
                              "[NAME]\r\nIndex=1\r\nCaption=Müşteri\r\nGroupIndex=1\r\n"
                              "[TUTAR]\r\nIndex=2\r\nCaption=Tutar\r\nSummary.FooterKind=1\r\nSummary.FooterFormat=,0.00\r\n"
                              "Summary.GroupFooterKind=1\r\nSummary.GroupFooterFormat=#,##0.00\r\n"
                              "Summary.GroupKind=3\r\nSummary.GroupFormat=#,##0.00\r\n";
    open("SELECT NAME, TUTAR, TARIH, AKTIF FROM SATIS", design);
    TDataGrid* grid = window->cxGrid1;
    ASSERT_EQ(grid->GroupColumns().size(), 2);
    EXPECT_TRUE(grid->GroupFootersVisible());
    // The first top-level row of the group model is a group row, and its caption carries the group
    // summary along with the group's value.
    const QString caption = grid->GroupModel()->data(grid->GroupModel()->index(0, 0)).toString();
    EXPECT_TRUE(caption.contains("Tutar En Çok: ")) << caption.toStdString();

    const QString xlsx = window->ExportXlsx(dir.filePath("grup.xlsx"));
    // The script leaves out the headings and the last row, the overall total. A row whose amount
    // format contains "Toplam" is a group footer and is printed as F with level, sum and format; a
    // row with text in front but no amount is a group row, printed as G with its level. Detail
    // rows print nothing.
    const QString rows = run(PythonWithModule("openpyxl", "python3-openpyxl"),
                             {"-c", "import sys,openpyxl\nws=openpyxl.load_workbook(sys.argv[1]).active\n"
                                    "head=[c.value for c in next(ws.iter_rows())]\nt=head.index('Tutar')\n"
                                    "for r in list(ws.iter_rows())[1:-1]:\n"
                                    "  if 'Toplam' in r[t].number_format: print('F', ws.row_dimensions[r[0].row].outline_level, r[t].value, r[t].number_format)\n"
                                    "  elif r[t].value is None and r[0].value: print('G', ws.row_dimensions[r[0].row].outline_level)\n",
                              xlsx});
    // Both maps are keyed by the outline level in the workbook: the sums of the footers, and the
    // number of group rows.
    QMap<int, QList<double>> footers;
    QMap<int, int> groups;
    for (const QString& line : rows.split('\n', Qt::SkipEmptyParts)) {
        const QStringList p = line.split(' ');
        if (p[0] == "F") {
            footers[p[1].toInt()] << p[2].toDouble();
            // The number format itself contains a blank, so splitting the line has cut it in two;
            // everything from the fourth part on is joined again before comparing.
            EXPECT_EQ(p.mid(3).join(' '), "\"Toplam: \"#,##0.00");
        } else {
            ++groups[p[1].toInt()];
        }
    }
    // The expected sums come from the database's own GROUP BY. They are sorted, as are the
    // workbook's, because the grid may show its groups in another order.
    auto sums = [&](const QString& by) {
        QList<double> out;
        const TQueryResult r = db().OpenQuery("SELECT SUM(TUTAR) FROM SATIS GROUP BY " + by);
        for (int i = 0; i < r.rowCount(); ++i)
            out << r.value(i, 0).toDouble();
        std::sort(out.begin(), out.end());
        return out;
    };
    for (QList<double>& l : footers)
        std::sort(l.begin(), l.end());
    // A footer lies one level below its group row: AKTIF groups have rows at level 0 and footers
    // at 1, NAME groups rows at 1 and footers at 2. With the four rows, AKTIF gives 12.5 + 100 =
    // 112.5 and 7 + 30.25 = 37.25, and each name forms a group of its own.
    EXPECT_EQ(footers.value(1), sums("AKTIF")) << rows.toStdString();
    EXPECT_EQ(footers.value(2), sums("AKTIF, NAME")) << rows.toStdString();
    EXPECT_EQ(groups.value(0), sums("AKTIF").size());
    EXPECT_EQ(groups.value(1), sums("AKTIF, NAME").size());

    // Printed through CUPS, the job carries the same group rows and footers.
    if (const QString why = TPrivateCups::UnavailableReason(); !why.isEmpty())
        GTEST_SKIP() << why.toStdString();
    // Where CUPS cannot run, the skip above ends the test as skipped, which is why the printing
    // part comes after the workbook checks.
    TPrivateCups cups;
    ASSERT_TRUE(cups.isRunning()) << cups.error().toStdString();
    ASSERT_TRUE(cups.addQueue("GRUP"));
    window->PrintTo("GRUP");
    // Printing only hands the job to the queue. The job's data can be read once it has arrived
    // there, so the wait has to come before jobs().
    ASSERT_TRUE(cups.waitForJobs("GRUP", 1));
    QFile f(dir.filePath("grup.pdf"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(cups.jobs("GRUP").first());
    // Closing writes out the buffered bytes; pdftotext opens the file by its path and would
    // otherwise see a shortened PDF.
    f.close();
    const QString printed = pdfText(f.fileName());
    EXPECT_EQ(printed.count("Aktif: "), sums("AKTIF").size()) << printed.toStdString();
    EXPECT_EQ(printed.count("Müşteri: "), sums("AKTIF, NAME").size()) << printed.toStdString();
    // The expected text is made by the program's own formatter, so the thousands and decimal signs
    // agree with those on the page.
    for (const double sum : sums("AKTIF") + sums("AKTIF, NAME"))
        EXPECT_TRUE(printed.contains("Toplam: " + FormattedValueText("#,##0.00", TFieldType::ftFloat, sum)))
            << sum << "\n" << printed.toStdString();
}

TEST_F(ReportingToolPreviewTest, DownloadedDefinitionIsGuardedAndConfirmedBeforeItsFirstLocalSave)
{
    // Puts a definition into the central database, not the local one. An empty layout is stored as
    // NULL; a given one is stored in its text form, as the column expects.
    auto central = [&](const QString& rpr, const QString& sql, const QByteArray& fr = QByteArray()) {
        store.central->ExecSql("INSERT INTO RT_REPORTS ([GUID], TITLE, SQL, RPRNAME, MODULEID, FRDESIGN) VALUES (?, ?, ?, ?, 8, ?)",
                               {ReportGuidText(NewReportGuid()), "Merkez " + rpr, sql, rpr,
                                fr.isEmpty() ? QVariant() : QVariant(DesignBytesToText(fr))});
    };
    // Three cases: a DELETE appended to a SELECT without a semicolon, a plain SELECT whose layout
    // brings an UPDATE in a query component of its own, and a definition with nothing to object
    // to.
    central("SIL.RPR", "SELECT NAME FROM SATIS DELETE FROM SATIS");
    central("TASARIM.RPR", "SELECT NAME FROM SATIS",
            FrxLayout("", "", "<TfrxADOQuery Name=\"Q1\" SQL.Text=\"UPDATE SATIS SET TUTAR = 0\"/>"));
    central("IYI.RPR", "SELECT NAME FROM SATIS");
    // Taken before any download, so that the count further down shows that neither a refusal nor a
    // "No" stored anything.
    const int local = store.count("SELECT COUNT(*) FROM RT_REPORTS");

    for (const QString rpr : {"SIL.RPR", "TASARIM.RPR"}) {
        TRecordingMessageSink sink;
        EXPECT_EQ(FindReportByRprName(rpr, true), nullptr);
        ASSERT_EQ(sink.count(), 1) << rpr.toStdString();
        EXPECT_TRUE(sink.lastText().contains("reddedildi")) << sink.lastText().toStdString();
        // No question was asked: the check of the SQL and the layout comes before the
        // confirmation, so the user cannot agree to a refused definition.
        EXPECT_EQ(sink.count(TMsgKind::Confirmation), 0);
    }
    {
        TRecordingMessageSink sink;
        // The question shows the title and the SQL of the definition, so the user sees what would
        // be taken over. Answering No gives nullptr and leaves the local table as it was.
        sink.answers << TMsgAnswer::No;
        EXPECT_EQ(FindReportByRprName("IYI.RPR", true), nullptr);
        ASSERT_EQ(sink.count(TMsgKind::Confirmation), 1);
        EXPECT_TRUE(sink.lastText().contains("Merkez IYI.RPR"));
        EXPECT_TRUE(sink.lastText().contains("SELECT NAME FROM SATIS"));
    }
    EXPECT_EQ(store.count("SELECT COUNT(*) FROM RT_REPORTS"), local);
    {
        TRecordingMessageSink sink;
        auto d = FindReportByRprName("IYI.RPR", true);
        ASSERT_NE(d, nullptr);
        // No answer was queued this time, and the sink's default lets the question pass; the
        // definition is then returned and saved locally exactly once.
        EXPECT_EQ(sink.count(TMsgKind::Confirmation), 1);
    }
    EXPECT_EQ(store.count("SELECT COUNT(*) FROM RT_REPORTS WHERE RPRNAME = 'IYI.RPR'"), 1);
    // Found locally now: no question and no second copy.
    TRecordingMessageSink sink;
    EXPECT_NE(FindReportByRprName("IYI.RPR", true), nullptr);
    EXPECT_EQ(sink.count(), 0);
    EXPECT_EQ(store.count("SELECT COUNT(*) FROM RT_REPORTS WHERE RPRNAME = 'IYI.RPR'"), 1);
    EXPECT_EQ(FindReportByRprName("YOK.RPR", false), nullptr);
}

TEST_F(ReportingToolPreviewTest, ReportRunsEndToEndToPdfXlsxAndHtml)
{
    open();
    // The prefix leaves Ali and Ayşe. The exports below must follow this filter, hence the check
    // that O'Brien is missing from the PDF.
    filter("NAME", "A");
    const QString pdf = window->ExportPdf(dir.filePath("rapor.pdf"));
    const QString text = pdfText(pdf);
    EXPECT_TRUE(text.contains("Satış Raporu")) << text.toStdString();
    EXPECT_TRUE(text.contains("Ali") && text.contains("Ayşe")) << text.toStdString();
    EXPECT_FALSE(text.contains("O'Brien"));

    const QString xlsx = window->ExportXlsx(dir.filePath("rapor.xls"));
    // The extension is corrected from .xls to .xlsx, so callers must go on with the returned path
    // and not with the one they asked for.
    EXPECT_TRUE(xlsx.endsWith("rapor.xlsx"));
    // A workbook may keep its texts in the sheet or in the shared strings, so both parts are read
    // together. The value 12.5 inside a v element shows that the amount was stored as a number.
    const QString sheet = run("unzip", {"-p", xlsx, "xl/worksheets/sheet1.xml"}) +
                          run("unzip", {"-p", xlsx, "xl/sharedStrings.xml"});
    EXPECT_TRUE(sheet.contains("Ayşe") && sheet.contains("<v>12.5</v>")) << sheet.toStdString();

    filter("NAME", "O'");
    const QString html = window->ExportHtml(dir.filePath("rapor.html"));
    QFile f(html);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString page = QString::fromUtf8(f.readAll());
    // The apostrophe may come out escaped or as it is; both are the same page to a browser.
    EXPECT_TRUE(page.contains("O&#x27;Brien") || page.contains("O'Brien")) << page.toStdString();
    EXPECT_FALSE(page.contains("Ali"));
}

// The column designer's display formats, alignment and footer format are what the grid
// shows and what its PDF and workbook hold (the total a number in the workbook).
TEST_F(ReportingToolPreviewTest, GridFormatsAndFooterReachTheExports)
{
    // This layout has no UTF-8 mark, unlike the one in the sorting test, and is read all the same.
    // NAME has no section and still appears. Alignment 2 turns out as centred.
    const QByteArray design = QStringLiteral(
                                  "[TUTAR]\r\nIndex=1\r\nCaption=Tutar (₺)\r\nProperties=TcxCurrencyEditProperties\r\n"
                                  "Properties.DisplayFormat=,0.00\r\nProperties.Alignment=2\r\nSummary.FooterKind=1\r\n"
                                  "Summary.FooterFormat=,0.00\r\n[TARIH]\r\nIndex=2\r\nProperties=TcxDateEditProperties\r\n"
                                  "Properties.DisplayFormat=dd.mm.yyyy\r\n")
                                  .toUtf8();
    // An amount over a thousand: the thousands separator shows in the list.
    db().ExecSql("INSERT INTO SATIS (NAME, TUTAR, TARIH, AKTIF) VALUES ('Büyük', 1234.5, '2024-03-01 00:00:00', 1)");
    open("SELECT NAME, TUTAR, TARIH FROM SATIS", design);
    TDataGrid* grid = window->cxGrid1;
    const int tutar = grid->Model()->ColumnOfField("TUTAR");
    const int tarih = grid->Model()->ColumnOfField("TARIH");
    // 149.75 from the four standard rows plus 1234.5 makes 1384.25, shown with a point for
    // thousands and a comma for decimals. The format ",0.00" is what asks for the thousands
    // separator.
    EXPECT_EQ(grid->FooterText(tutar), "Toplam: 1.384,25");
    EXPECT_EQ(grid->Model()->data(grid->Model()->index(0, tutar)).toString(), "12,50");
    EXPECT_EQ(grid->Model()->data(grid->Model()->index(0, tarih)).toString(), "05.01.2024");
    EXPECT_EQ(grid->Model()->data(grid->Model()->index(0, tutar), Qt::TextAlignmentRole).toInt(),
              int(Qt::AlignHCenter | Qt::AlignVCenter));

    const QString pdf = pdfText(window->ExportPdf(dir.filePath("grid.pdf")));
    EXPECT_TRUE(pdf.contains("Toplam: 1.384,25") && pdf.contains("100,00")) << pdf.toStdString();

    // A workbook's cells as openpyxl reads them: value~number format, a line a row.
    auto workbookCells = [](const QString& path) {
        // The cell values are printed with %r, so a text cell would appear in quotes. A match such
        // as 12.5~#,##0.00 therefore proves a number and not merely the right digits.
        return run(PythonWithModule("openpyxl", "python3-openpyxl"),
                   {"-c", "import sys,openpyxl\n"
                          "for row in openpyxl.load_workbook(sys.argv[1]).active.iter_rows():\n"
                          "    print('|'.join('%r~%s' % (c.value, c.number_format) for c in row))",
                    path});
    };
    const QString cells = workbookCells(window->ExportXlsx(dir.filePath("grid.xlsx")));
    EXPECT_TRUE(cells.contains("12.5~#,##0.00")) << cells.toStdString();
    EXPECT_TRUE(cells.contains("datetime.datetime(2024, 1, 5, 0, 0)~dd.mm.yyyy")) << cells.toStdString();
    // The word "Toplam: " is a quoted literal inside the number format, so the total cell shows
    // the label and still holds a number.
    EXPECT_TRUE(cells.contains("1384.25~\"Toplam: \"#,##0.00")) << cells.toStdString();

    // The layout the program builds from this grid view: its workbook holds dates as
    // dates and amounts as numbers in the view's formats.
    InstallReportingToolParts();
    // Changing to page 2 builds and prepares the layout, so the parts must be installed first:
    // without a layout builder the window only reports that there is none.
    window->Pages->setCurrentIndex(2);
    ASSERT_GT(window->frxPreview1->PageCount(), 0);
    // ExportXlsx follows the page in front. The same call that wrote the grid before now writes
    // the prepared layout.
    const QString layoutCells = workbookCells(window->ExportXlsx(dir.filePath("tasarim.xlsx")));
    EXPECT_TRUE(layoutCells.contains("12.5~#,##0.00")) << layoutCells.toStdString();
    EXPECT_TRUE(layoutCells.contains("1234.5~#,##0.00")) << layoutCells.toStdString();
    EXPECT_TRUE(layoutCells.contains("datetime.datetime(2024, 1, 5, 0, 0)~dd.mm.yyyy")) << layoutCells.toStdString();
}

// The layout page offers every format of the report engine.
TEST_F(ReportingToolPreviewTest, LayoutPageExportsInTheEnginesOtherFormats)
{
    // The quotes around field names are written as &#34; because the expression sits inside an XML
    // attribute. The names of the memos matter as well: Adi and Tutar become the DBF columns ADI
    // and TUTAR.
    const QByteArray fr = FrxLayout("<TfrxMasterData Name=\"MasterData1\" Top=\"40\" Height=\"20\" Width=\"700\" "
                                    "DataSet=\"MasterDataSet\"><TfrxMemoView Name=\"Adi\" Width=\"300\" Height=\"18\" "
                                    "Text=\"[MasterDataSet.&#34;NAME&#34;]\"/><TfrxMemoView Name=\"Tutar\" Left=\"400\" "
                                    "Width=\"100\" Height=\"18\" Text=\"[MasterDataSet.&#34;TUTAR&#34;]\"/></TfrxMasterData>");
    open("SELECT NAME, TUTAR FROM SATIS", QByteArray(), fr);
    EXPECT_FALSE(window->AFRExpOther->isVisible()) << "the grid page has its own exports";
    window->Pages->setCurrentIndex(2);
    EXPECT_TRUE(window->AFRExpOther->isVisible());
    const QString dbf = window->ExportLayout(TFrxExportKind::Dbf, dir.filePath("rapor.dbf"));
    const QString rows = run(PythonWithModule("dbfread", "python3-dbfread"),
                             {"-c", "import sys,dbfread\nfor r in dbfread.DBF(sys.argv[1]): print(r['ADI'], r['TUTAR'])", dbf});
    // The DBF file is read back by an independent reader, and "O'Brien 100" matches however the
    // reader prints the decimals of a whole amount.
    EXPECT_TRUE(rows.contains("Ayşe 30.25") && rows.contains("O'Brien 100")) << rows.toStdString();
    const QString first = window->ExportLayout(TFrxExportKind::Png, dir.filePath("rapor.png"));
    EXPECT_TRUE(QImage(first).width() > 700) << first.toStdString();
    // The choices of the format's options window reach the file: twice the resolution.
    TFrxExportOptions sharper;
    sharper.ImageDpi = 192;
    const QString fine = window->ExportLayout(TFrxExportKind::Png, dir.filePath("ince.png"), TFrxPageRange::All(), sharper);
    // At 192 dpi the picture must be twice as wide as with the default options; two pixels are
    // left for rounding.
    EXPECT_NEAR(QImage(fine).width(), 2 * QImage(first).width(), 2) << fine.toStdString();
}

// The cross table of the stored design: every cell and total equals a GROUP BY over
// the rows the report's filter leaves; shown, printed and exported from its page.
TEST_F(ReportingToolPreviewTest, CrossTabTotalsEqualAGroupByAndFollowTheFilter)
{
    // With these rows Ali and Ayşe occur under both AKTIF values, and one cell collects several
    // rows: Ali with AKTIF 1 has 12.5 + 2.25 + 1 = 15.75 from three rows.
    const QList<QVariantList> more{{"Ali", 40.0, "2024-03-01 00:00:00", 0}, {"Ayşe", 5.5, "2024-03-02 00:00:00", 1},
                                   {"Ali", 2.25, "2024-03-03 00:00:00", 1}, {"Ali", 1.0, "2024-03-04 00:00:00", 1}};
    for (const QVariantList& r : more)
        db().ExecSql("INSERT INTO SATIS (NAME, TUTAR, TARIH, AKTIF) VALUES (?, ?, ?, ?)", r);
    // Areas are read in both spellings, Row and faColumn. ADET is a second value over the same
    // column: its FieldName points to TUTAR, and its summary counts where the first one sums.
    const QByteArray pivot = QStringLiteral("[AKTIF]\r\nArea=Row\r\nAreaIndex=0\r\nCaption=Aktif\r\n"
                                            "[NAME]\r\nArea=faColumn\r\nCaption=Müşteri\r\n"
                                            "[TUTAR]\r\nArea=Data\r\nAreaIndex=0\r\nSummaryType=Sum\r\nCaption=Tutar\r\n"
                                            "[ADET]\r\nFieldName=TUTAR\r\nArea=Data\r\nAreaIndex=1\r\nSummaryType=Count\r\n"
                                            "Caption=Adet\r\n[TARIH]\r\nArea=Filter\r\n")
                                 .toUtf8();
    open("SELECT NAME, TUTAR, TARIH, AKTIF FROM SATIS", QByteArray(), QByteArray(), pivot);
    ASSERT_TRUE(window->Pages->isTabVisible(1));

    // Every cell against the database's own grouping.
    auto check = [&](const QString& where) {
        // The sheet is fetched again on each call, since a filter rebuilds it. An ASSERT in here
        // leaves only the lambda, and the test goes on after it.
        const TPivotSheet& s = window->PivotSheet();
        // Two heading rows, because the customer names stand above the captions of the two values;
        // one heading column for AKTIF.
        ASSERT_EQ(s.HeaderRows, 2);
        ASSERT_EQ(s.HeaderColumns, 1);
        // Looks a row up by its label and not by its position, so the check does not depend on how
        // the cross table orders its rows; -1 means the label is missing.
        auto rowOf = [&](const QString& label) {
            for (int r = s.HeaderRows; r < s.Cells.size(); ++r)
                if (s.Cells[r][0].toString() == label)
                    return r;
            return -1;
        };
        auto columnOf = [&](const QString& label) {
            // Steps by two because each customer takes two columns, sum then count, and the name
            // stands only above the first of them.
            for (int c = s.HeaderColumns; c < s.Cells[0].size(); c += 2)
                if (s.Cells[0][c].toString() == label)
                    return c;
            return -1;
        };
        // The database holds 0 and 1, while the cross table labels the rows Hayır and Evet.
        auto label = [](const QVariant& aktif) { return aktif.toInt() ? QStringLiteral("Evet") : QStringLiteral("Hayır"); };
        const TQueryResult cells = db().OpenQuery("SELECT AKTIF, NAME, SUM(TUTAR), COUNT(TUTAR) FROM SATIS" + where + " GROUP BY AKTIF, NAME");
        // Keeps the loop from passing on an empty or nearly empty result. There are six groups
        // without a filter and four with the prefix "A".
        ASSERT_GT(cells.rowCount(), 2);
        for (int i = 0; i < cells.rowCount(); ++i) {
            const int r = rowOf(label(cells.value(i, 0))), c = columnOf(cells.value(i, 1).toString());
            ASSERT_TRUE(r >= 0 && c >= 0) << cells.value(i, 1).toString().toStdString();
            EXPECT_DOUBLE_EQ(s.Cells[r][c].toDouble(), cells.value(i, 2).toDouble());
            EXPECT_EQ(s.Cells[r][c + 1].toLongLong(), cells.value(i, 3).toLongLong());
        }
        // The row totals form one more pair of columns after the customers, found through the
        // heading "Genel Toplam" like a customer's name.
        const int total = columnOf("Genel Toplam");
        const TQueryResult rows = db().OpenQuery("SELECT AKTIF, SUM(TUTAR), COUNT(TUTAR) FROM SATIS" + where + " GROUP BY AKTIF");
        for (int i = 0; i < rows.rowCount(); ++i) {
            const int r = rowOf(label(rows.value(i, 0)));
            EXPECT_DOUBLE_EQ(s.Cells[r][total].toDouble(), rows.value(i, 1).toDouble());
            EXPECT_EQ(s.Cells[r][total + 1].toLongLong(), rows.value(i, 2).toLongLong());
        }
        const TQueryResult columns = db().OpenQuery("SELECT NAME, SUM(TUTAR) FROM SATIS" + where + " GROUP BY NAME");
        const int grand = rowOf("Genel Toplam");
        for (int i = 0; i < columns.rowCount(); ++i)
            EXPECT_DOUBLE_EQ(s.Cells[grand][columnOf(columns.value(i, 0).toString())].toDouble(), columns.value(i, 1).toDouble());
        // The corner cell, where the totals row and the totals column meet, must equal the sum
        // over the rows that are left.
        EXPECT_DOUBLE_EQ(s.Cells[grand][total].toDouble(), db().OpenQuery("SELECT SUM(TUTAR) FROM SATIS" + where).value(0, 0).toDouble());
        EXPECT_EQ(window->PivotGrid->model()->rowCount(), s.Cells.size());
    };
    check(QString());
    filter("NAME", "A");
    // The same comparison with the filter on: the cross table follows the grid's filter without
    // the report being opened again.
    check(" WHERE NAME LIKE 'A%'");
    EXPECT_EQ(window->PivotSheet().Cells[0].size(), 1 + 3 * 2) << "Ali, Ayşe and the total";

    window->Pages->setCurrentIndex(1);
    EXPECT_TRUE(window->AFRExpOther->isVisible());
    // With page 1 in front, the workbook and PDF exports further down write the cross table too.
    QFile csv(window->ExportPivotCsv(dir.filePath("capraz.csv")));
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
    const QByteArray bytes = csv.readAll();
    EXPECT_TRUE(bytes.startsWith("\xEF\xBB\xBF"));
    // Drops the three bytes of the UTF-8 mark, which would otherwise be part of the first heading.
    const QStringList lines = QString::fromUtf8(bytes.mid(3)).split("\r\n");
    // The empty cell after each name is the second value column, which has no heading of its own.
    EXPECT_EQ(lines.value(0), "Müşteri;Ali;;Ayşe;;Genel Toplam;");
    EXPECT_EQ(lines.value(1), "Aktif;Tutar;Adet;Tutar;Adet;Tutar;Adet");
    // Semicolons separate the cells, so an amount with a decimal comma stays in one. Ali: 12.5 +
    // 40 + 2.25 + 1 = 55.75 from four rows; with Ayşe's 35.75 the total is 91.50 from six.
    EXPECT_TRUE(lines.contains("Genel Toplam;55,75;4;35,75;2;91,50;6")) << lines.join("\n").toStdString();
    const QString xlsx = window->ExportXlsx(dir.filePath("capraz.xlsx"));
    const QString book = run(PythonWithModule("openpyxl", "python3-openpyxl"),
                             {"-c", "import sys,openpyxl\nws=openpyxl.load_workbook(sys.argv[1]).active\n"
                                    "print([c.value for c in list(ws.iter_rows())[-1]])", xlsx});
    EXPECT_EQ(book.trimmed(), "['Genel Toplam', 55.75, 4, 35.75, 2, 91.5, 6]");
    const QString pdf = pdfText(window->ExportPdf(dir.filePath("capraz.pdf")));
    EXPECT_TRUE(pdf.contains("Genel Toplam") && pdf.contains("91,50") && pdf.contains("Müşteri")) << pdf.toStdString();
}

TEST_F(ReportingToolPreviewTest, CrossTabDesignInAnotherFormIsKeptAndNotShown)
{
    const QByteArray stream("TPF0\x00\x01\x02binary pivot", 22);
    open("SELECT NAME, TUTAR FROM SATIS", QByteArray(), QByteArray(), stream);
    // A design that cannot be read hides the page, whereas a report with no design at all keeps it
    // and offers the designer there. The bytes stay in the definition unchanged.
    EXPECT_FALSE(window->Pages->isTabVisible(1));
    EXPECT_TRUE(window->PivotSheet().IsEmpty());
    EXPECT_EQ(window->Designer()->PivotDesign(), stream);
}

// The cross-tab designer over a stored design: nothing changed leaves the bytes as they
// were; a change writes only its own keys in place (the rest, comments and unknown keys
// included, stays byte for byte); a field taken out keeps its section switched off and
// takes it back when it is added again.
TEST(CrossTabDesigner, WritesOnlyWhatChangedIntoTheStoredDesign)
{
    // The text holds what a rewrite could easily lose: a comment line, the unknown key Renk, the
    // faColumn spelling, a summary given as a number and a value without a column of its own name.
    const QByteArray stored = QStringLiteral("; çapraz\r\n[AKTIF]\r\nArea=Row\r\nAreaIndex=0\r\nCaption=Aktif\r\nRenk=12\r\n"
                                             "[NAME]\r\nArea=faColumn\r\nCaption=Müşteri\r\n"
                                             "[TUTAR]\r\nArea=Data\r\nAreaIndex=0\r\nSummaryType=Sum\r\nCaption=Tutar\r\n"
                                             "[ADET]\r\nFieldName=TUTAR\r\nArea=Data\r\nAreaIndex=1\r\nSummaryType=1\r\n"
                                             "Caption=Adet\r\n[TARIH]\r\nArea=Filter\r\n")
                                  .toUtf8();
    const QList<QPair<QString, QString>> fields{{"NAME", "Adı"}, {"TUTAR", "Tutar"}, {"TARIH", "Tarih"}, {"AKTIF", "Aktif"}};
    QByteArray written;
    auto designer = [&](const QByteArray& bytes) {
        auto d = std::make_unique<TFPivotDesigner>(fields, TPivotDesign::Read(bytes), bytes);
        // Applying writes the design into the same bytes the designer was opened on, which are
        // captured by copy; the result lands in written. Each later designer starts from the bytes
        // passed to it.
        d->Applied = [&written, bytes](const TPivotDesign& design) { written = design.Write(bytes); };
        return d;
    };
    // Cuts out one section, from its heading up to and including the line end before the next
    // heading, or to the end of the text for the last one. A missing section gives an empty
    // string.
    auto section = [](const QByteArray& text, const QByteArray& name) {
        const int at = int(text.indexOf("[" + name + "]"));
        const int end = int(text.indexOf("\r\n[", at + 1));
        return (at < 0 ? QByteArray() : text.mid(at, end < 0 ? -1 : end + 2 - at)).toStdString();
    };

    auto same = designer(stored);
    same->Apply();
    EXPECT_EQ(written, stored) << "an untouched design is written back byte for byte";

    // The customer goes to the rows under the activity, the count becomes an average, the
    // column of row totals goes.
    auto d = designer(stored);
    EXPECT_EQ(d->RowList->count(), 1);
    EXPECT_EQ(d->ColumnList->count(), 1);
    // SummaryType=1 was read as the count, and the list shows the caption together with the name
    // of the summary.
    EXPECT_EQ(d->DataList->item(1)->text(), "Adet (Sayı)");
    // ChooseDesignField picks an entry of the design by its key, which is needed for ADET, as no
    // table column has that name. ChooseField, used further down, picks a column of the report.
    d->ChooseDesignField("NAME");
    // Adding a field to another area moves it: NAME leaves the columns and lands behind AKTIF in
    // the rows.
    ASSERT_TRUE(d->AddTo(TPivotArea::Row));
    d->ChooseDesignField("ADET");
    ASSERT_TRUE(d->SetSummary(TSummaryKind::Average));
    EXPECT_FALSE(d->Move(1)) << "the last value cannot go further down";
    ASSERT_TRUE(d->Move(-1));
    d->TotalColumnBox->setChecked(false);
    d->Apply();
    const TPivotDesign read = TPivotDesign::Read(written);
    QStringList rows, data;
    for (const TPivotField& f : read.InArea(TPivotArea::Row))
        rows << f.Key;
    for (const TPivotField& f : read.InArea(TPivotArea::Data))
        data << f.Key + ":" + PivotSummaryName(f.Summary);
    EXPECT_EQ(rows, QStringList({"AKTIF", "NAME"}));
    EXPECT_TRUE(read.InArea(TPivotArea::Column).isEmpty());
    EXPECT_EQ(data, QStringList({"ADET:Ortalama", "TUTAR:Toplam"}));
    EXPECT_FALSE(read.ShowTotalColumn);
    EXPECT_TRUE(read.ShowTotalRow);
    EXPECT_EQ(read.InArea(TPivotArea::Filter).value(0).Key, "TARIH") << "the filter field is kept";
    EXPECT_TRUE(written.startsWith("; çapraz\r\n"));
    for (const QByteArray& kept : {QByteArray("AKTIF"), QByteArray("TARIH")})
        EXPECT_EQ(section(written, kept), section(stored, kept)) << kept.constData();
    // Area is changed where it stood. The section had no AreaIndex, so that key is appended after
    // the last one, and the caption between them is untouched.
    EXPECT_EQ(section(written, "NAME"), "[NAME]\r\nArea=Row\r\nCaption=Müşteri\r\nAreaIndex=1\r\n");
    EXPECT_EQ(section(written, "ADET"),
              "[ADET]\r\nFieldName=TUTAR\r\nArea=Data\r\nAreaIndex=0\r\nSummaryType=Average\r\nCaption=Adet\r\n");
    // The stored text had no options section, so one is added at the end. It holds just the
    // changed option; the total row keeps its default and is not written.
    EXPECT_TRUE(written.endsWith("[~OptionsView]\r\nShowTotalColumn=0\r\n")) << QString::fromUtf8(written).toStdString();

    // Taken out, a value keeps its section switched off; added again, it takes it back.
    const QByteArray second = written;
    auto out = designer(second);
    out->ChooseDesignField("ADET");
    ASSERT_TRUE(out->Remove());
    out->Apply();
    std::string off = section(second, "ADET");
    // The expected section is the old one with Visible=0 put behind the caption line; 14 is the
    // length of that line with its CRLF.
    off.replace(off.find("Caption=Adet\r\n"), 14, "Caption=Adet\r\nVisible=0\r\n");
    EXPECT_EQ(section(written, "ADET"), off);
    EXPECT_EQ(TPivotDesign::Read(written).InArea(TPivotArea::Data).size(), 1);
    const QByteArray third = written;
    auto back = designer(third);
    back->ChooseField("TUTAR");
    // TUTAR is chosen as a table column. The switched-off ADET section reads the same column, so
    // it is switched on again instead of a new TUTAR_2 section being made. Its caption and summary
    // are now those of a freshly added field.
    ASSERT_TRUE(back->AddTo(TPivotArea::Data));
    back->Apply();
    const QList<TPivotField> values = TPivotDesign::Read(written).InArea(TPivotArea::Data);
    ASSERT_EQ(values.size(), 2);
    EXPECT_EQ(values[1].Key, "ADET");
    EXPECT_EQ(values[1].Caption, "Tutar (Toplam)");
    EXPECT_FALSE(written.contains("[TUTAR_2]"));
}

// From the cross-table page of a report without a design: the design made there builds
// the cross table at once (its totals a GROUP BY over the rows, the switched-off totals
// left out), is saved with the definition and is there when the report opens again.
TEST_F(ReportingToolPreviewTest, CrossTabMadeInTheDesignerIsShownSavedAndKept)
{
    open("SELECT NAME, TUTAR, TARIH, AKTIF FROM SATIS");
    ASSERT_TRUE(window->Pages->isTabVisible(1)) << "the page offers the designer";
    // isHidden() tells whether the hint itself was switched off. isVisible() would be false here
    // anyway, because the page it stands on is not in front.
    EXPECT_FALSE(window->PivotHint->isHidden());
    EXPECT_TRUE(window->PivotSheet().IsEmpty());

    QList<QPair<QString, QString>> fields;
    // The designer is offered the report's columns with the captions the grid shows for them.
    for (const TGridColumn& c : window->cxGrid1->Model()->Columns())
        fields << qMakePair(c.field, c.caption);
    TFPivotDesigner d(fields, window->PivotDesign(), window->Designer()->PivotDesign());
    // Joins the designer to the window: Apply() passes the design to the window, which builds the
    // cross table and stores it in the definition.
    d.Applied = [this](const TPivotDesign& design) { window->ApplyPivotDesign(design); };
    d.ChooseField("AKTIF");
    ASSERT_TRUE(d.AddTo(TPivotArea::Row));
    d.ChooseField("TUTAR");
    ASSERT_TRUE(d.AddTo(TPivotArea::Data));
    d.TotalRowBox->setChecked(false);
    d.Apply();

    auto check = [&](const TPivotSheet& s) {
        // One value and no column field need a single heading row. The sheet is then that row plus
        // one per AKTIF value, with no totals row because its box was unticked.
        ASSERT_EQ(s.HeaderRows, 1);
        EXPECT_FALSE(s.HasTotalRow);
        const TQueryResult sums = db().OpenQuery("SELECT AKTIF, SUM(TUTAR) FROM SATIS GROUP BY AKTIF ORDER BY AKTIF");
        ASSERT_EQ(s.Cells.size(), 1 + sums.rowCount()) << "no totals row";
        for (int i = 0; i < sums.rowCount(); ++i) {
            const QString label = sums.value(i, 0).toInt() ? QStringLiteral("Evet") : QStringLiteral("Hayır");
            const auto line = std::find_if(s.Cells.begin(), s.Cells.end(), [&](const QList<QVariant>& l) { return l[0] == label; });
            ASSERT_NE(line, s.Cells.end()) << label.toStdString();
            EXPECT_DOUBLE_EQ((*line)[1].toDouble(), sums.value(i, 1).toDouble());
        }
    };
    check(window->PivotSheet());
    EXPECT_TRUE(window->PivotHint->isHidden());
    EXPECT_EQ(window->PivotGrid->model()->rowCount(), window->PivotSheet().Cells.size());

    // Saved with the definition: the report opened again shows the same cross table.
    const QString id = window->Designer()->ReportIdText();
    const QByteArray saved = window->Designer()->PivotDesign();
    auto loaded = store.designer();
    ASSERT_TRUE(loaded->LoadReport(id, true));
    EXPECT_EQ(loaded->PivotDesign(), saved);
    window.reset(TFReportingToolPreview::ShowReport(loaded.release(), nullptr, TZnqReportTypes::tznqRTExcel, false));
    check(window->PivotSheet());
    EXPECT_EQ(window->PivotDesign().InArea(TPivotArea::Row).value(0).FieldName, "AKTIF");
}

TEST_F(ReportingToolPreviewTest, CustomAndDynamicLayoutsPrepareOverTheReportsRows)
{
    const QByteArray fr = FrxLayout("<TfrxMasterData Name=\"MasterData1\" Top=\"40\" Height=\"20\" Width=\"700\" "
                                    "DataSet=\"MasterDataSet\"><TfrxMemoView Name=\"M1\" Width=\"300\" Height=\"18\" "
                                    "Text=\"[MasterDataSet.&#34;NAME&#34;] / [MasterDataSet.&#34;TUTAR&#34;]\"/>"
                                    "</TfrxMasterData>");
    open("SELECT NAME, TUTAR FROM SATIS", QByteArray(), fr);
    window->Pages->setCurrentIndex(2);
    EXPECT_GT(window->frxPreview1->PageCount(), 0);
    const QString text = pdfText(window->ExportPdf(dir.filePath("ozel.pdf")));
    // The slash between name and amount exists only in the report's own layout, so finding it
    // shows that the PDF came from there and not from the grid.
    EXPECT_TRUE(text.contains("O'Brien / 100")) << text.toStdString();

    // The generated layout comes from its builder; the window binds the rows and
    // translates the fixed texts.
    ReportPreviewHooks().BuildGridLayout = [&](TZnqReportDesigner&, TDataGrid& grid, int type) {
        // The type given to ShowDynamicDesign reaches the builder unchanged, together with the
        // window's own grid.
        EXPECT_EQ(type, 1);
        EXPECT_EQ(&grid, window->cxGrid1);
        return FrxLayout("<TfrxReportTitle Name=\"T\" Height=\"30\" Width=\"700\"><TfrxMemoView Name=\"B\" "
                         "Width=\"300\" Height=\"18\" Text=\"  Başlık&#13;&#10;\"/></TfrxReportTitle>"
                         "<TfrxMasterData Name=\"MasterData1\" Top=\"40\" Height=\"20\" Width=\"700\" "
                         "DataSet=\"MasterDataSet\"><TfrxMemoView Name=\"M1\" Width=\"300\" Height=\"18\" "
                         "Text=\"[MasterDataSet.&#34;NAME&#34;]\"/></TfrxMasterData>");
    };
    window->ShowDynamicDesign(1);
    // The builder's text had blanks in front and a line break behind; the window has removed both.
    EXPECT_EQ(window->FastReport()->FindObject<TFrxMemoView>("B")->Text(), "Başlık");
    const QString dyn = pdfText(window->ExportPdf(dir.filePath("dinamik.pdf")));
    EXPECT_TRUE(dyn.contains("Başlık") && dyn.contains("FalseStart")) << dyn.toStdString();
}

// A dynamic output shows only the layout built from the grid, even for a report with a
// design of its own (here one that cannot be read): that design is never prepared.
TEST_F(ReportingToolPreviewTest, DynamicOutputsNeverPrepareTheReportsOwnDesign)
{
    const QString guid = store.saveNew("Dinamik", "SELECT NAME FROM SATIS");
    for (const TZnqReportTypes type : {TZnqReportTypes::tznqRTDynLaser, TZnqReportTypes::tznqRTDynDotMatrix}) {
        SCOPED_TRACE(int(type));
        // -1 means that the builder was not called, which keeps that case apart from type 0.
        int built = -1;
        ReportPreviewHooks().BuildGridLayout = [&](TZnqReportDesigner&, TDataGrid&, int reportType) {
            built = reportType;
            return FrxLayout("<TfrxMasterData Name=\"MasterData1\" Top=\"40\" Height=\"20\" Width=\"700\" "
                             "DataSet=\"MasterDataSet\"><TfrxMemoView Name=\"M1\" Width=\"300\" Height=\"18\" "
                             "Text=\"[MasterDataSet.&#34;NAME&#34;]\"/></TfrxMasterData>");
        };
        auto d = store.designer();
        ASSERT_TRUE(d->LoadReport(guid, true));
        // The tag breaks off in the middle, so preparing this design would fail. The sink below
        // would record a complaint about it and must stay empty.
        d->FastReportDesign() = QByteArray("<TfrxReport Version=\"6.0\"><kırık");
        TRecordingMessageSink sink;
        window.reset(TFReportingToolPreview::ShowReport(d.release(), nullptr, type, false));
        ASSERT_NE(window, nullptr);
        // The window belongs to the unique_ptr. Deleting itself on close as well would destroy it
        // twice.
        window->setAttribute(Qt::WA_DeleteOnClose, false);
        EXPECT_EQ(sink.count(), 0) << sink.lastText().toStdString();
        // The two outputs differ in the type they pass on: 1 for the dot-matrix output, 0 for the
        // laser one.
        EXPECT_EQ(built, type == TZnqReportTypes::tznqRTDynDotMatrix ? 1 : 0);
        EXPECT_EQ(window->Pages->currentIndex(), 2);
        EXPECT_GT(window->frxPreview1->PageCount(), 0);
        EXPECT_NE(window->FastReport()->FindObject<TFrxMemoView>("M1"), nullptr);
    }
}

TEST_F(ReportingToolPreviewTest, EmptyLayoutBuilderSaysSo)
{
    open();
    TRecordingMessageSink sink;
    // SetUp left the layout builder unset, so the window answers with one message instead of an
    // empty page.
    window->ShowDynamicDesign(0);
    EXPECT_EQ(sink.count(), 1);
    EXPECT_TRUE(sink.lastText().contains("yok")) << sink.lastText().toStdString();
}

TEST_F(ReportingToolPreviewTest, GridPrintsThroughCups)
{
    if (const QString why = TPrivateCups::UnavailableReason(); !why.isEmpty())
        GTEST_SKIP() << why.toStdString();
    TPrivateCups cups;
    ASSERT_TRUE(cups.isRunning()) << cups.error().toStdString();
    ASSERT_TRUE(cups.addQueue("RAPOR"));
    open();
    window->PrintTo("RAPOR");
    ASSERT_TRUE(cups.waitForJobs("RAPOR", 1));
    const QByteArray job = cups.jobs("RAPOR").first();
    // The queue received a PDF, which can be saved as it is and read like an exported file.
    EXPECT_TRUE(job.startsWith("%PDF"));
    QFile f(dir.filePath("job.pdf"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(job);
    f.close();
    EXPECT_TRUE(pdfText(f.fileName()).contains("FalseStart"));
    // A queue that does not exist raises an error to the caller and is not passed over in silence.
    EXPECT_THROW(window->PrintTo("YOK"), std::runtime_error);
}

TEST_F(ReportingToolPreviewTest, MailSendsTheExportedPdf)
{
    SetSmtpCaFile(TLocalSmtpServer::caFile());
    TLocalSmtpServer server(TLocalSmtpServer::TMode::Plain);
    WriteSetting("MailServer", "Mail Server Host", server.host());
    WriteSetting("MailServer", "Mail Server Port", QString::number(server.port()));
    WriteSetting("MailServer", "Mail Server UserName", server.user());
    WriteSetting("MailServer", "Mail Server Password", server.password());
    WriteSetting("MailServer", "Standart GÖnderen Email Adresi", "rapor@example.org");
    WriteSetting("MailServer", "Mail Server SSL Aktif", "0");
    open();
    window->MailExport("mudur@example.org");
    // The mail client and its CA file setting are shared by the process. The connection is closed
    // while the local server still runs and the setting is taken back, so later tests do not
    // inherit either.
    SmtpClient().Disconnect();
    SetSmtpCaFile(QString());
    const auto mails = server.received();
    ASSERT_EQ(mails.size(), 1);
    EXPECT_EQ(mails[0].RcptTo, QStringList{"mudur@example.org"});
    EXPECT_TRUE(mails[0].Content.contains("application/pdf"));
}

TEST_F(ReportingToolPreviewTest, ViewsAreSavedIntoTheDefinitionAndRestored)
{
    open();
    TDataGrid* g = window->cxGrid1;
    // The saved view must carry three things: a hidden column, a sort by amount and a filter text.
    // Each is checked separately after the report has been opened again.
    g->SetColumnVisible(g->Model()->ColumnOfField("TARIH"), false);
    g->SortByColumn(g->Model()->ColumnOfField("TUTAR"), false);
    filter("NAME", "A");
    window->SaveView(2);
    const QString guid = window->Designer()->ReportIdText();
    EXPECT_EQ(store.value("SELECT VIEW2_TITLE FROM RT_REPORTS WHERE GUID = ?", {guid}).toString(), "Görünüm 2");
    EXPECT_TRUE(store.value("SELECT VIEW1 FROM RT_REPORTS WHERE GUID = ?", {guid}).isNull());
    // Views are numbered from 1 and their actions from 0, so AView[1] belongs to view 2. Only the
    // saved view's action is enabled.
    EXPECT_TRUE(window->AView[1]->isEnabled());
    EXPECT_FALSE(window->AView[0]->isEnabled());

    // Reopened from the database: the view gives back columns, order and filter.
    auto d = store.designer();
    ASSERT_TRUE(d->LoadReport(guid, true));
    // Placed in the loaded definition before the window opens, so the window meets bytes it cannot
    // decode: the action stays disabled and restoring returns false.
    d->Preview(4) = QByteArray("\x01\x02\x03 bytes another program wrote, no view of ours");
    window.reset(TFReportingToolPreview::ShowReport(d.release(), nullptr, TZnqReportTypes::tznqRTExcel, false));
    // Opening does not apply a saved view by itself; the full list is there until RestoreView is
    // called.
    EXPECT_EQ(names().size(), 4);
    EXPECT_FALSE(window->RestoreView(4));
    EXPECT_FALSE(window->AView[3]->isEnabled());
    ASSERT_TRUE(window->RestoreView(2));
    // Filtered by "A" and ordered by amount, Ali with 12.5 before Ayşe with 30.25.
    EXPECT_EQ(names(), (QStringList{"Ali", "Ayşe"}));
    EXPECT_TRUE(window->cxGrid1->View()->horizontalHeader()->isSectionHidden(
        window->cxGrid1->Model()->ColumnOfField("TARIH")));
    EXPECT_EQ(window->cxGrid1->FilterBar()->Box("NAME")->text(), "A");
}

TEST_F(ReportingToolPreviewTest, RunReportByIdRefusals)
{
    const QString empty = store.saveNew("Boş", "   ");
    const QString hidden = store.saveNew("Gizli", "SELECT NAME FROM SATIS");
    const QString shown = store.saveNew("Açık", "SELECT NAME FROM SATIS");
    const int hiddenId = store.count("SELECT REPORTID FROM RT_REPORTS WHERE GUID = ?", {hidden});
    // A rights row with 0 for the group hides this one report from it.
    db().ExecSql("INSERT INTO RT_USERRIGHTS (USERCODE, RIGHTS, REPORTID) VALUES ('KASA', 0, ?)", {hiddenId});
    struct Case {
        QString guid, message;
    };
    // One case per refusal: a text that is not a GUID, a report the group may not see and a report
    // whose SQL is blank. Each gives nullptr and exactly one message.
    for (const Case& c : QList<Case>{{"'; DELETE FROM RT_REPORTS; --", "GUID"},
                                     {hidden, "yetkiniz yok"},
                                     {empty, "Raporun Sql i yok!"}}) {
        TRecordingMessageSink sink;
        EXPECT_EQ(RunReportById(c.guid, nullptr, nullptr, "KASA"), nullptr);
        ASSERT_EQ(sink.count(), 1) << c.guid.toStdString();
        EXPECT_TRUE(sink.lastText().contains(c.message)) << sink.lastText().toStdString();
    }
    // The refusals come before the criteria dialog, and the report table still has its three rows.
    EXPECT_TRUE(filterAsked.isEmpty());
    EXPECT_EQ(store.count("SELECT COUNT(*) FROM RT_REPORTS"), 3);
    // The logged-in user's group is the one asked by default.
    FSDM->UserG = "KASA";
    {
        TRecordingMessageSink sink;
        EXPECT_EQ(RunReportById(hidden, nullptr, nullptr), nullptr);
        EXPECT_TRUE(sink.lastText().contains("yetkiniz yok"));
    }
    // Visible: the criteria dialog with the output kinds, then the preview.
    std::unique_ptr<TFReportingToolPreview> w(RunReportById(shown, nullptr, nullptr, "KASA"));
    ASSERT_NE(w, nullptr);
    // The dialog was asked exactly once, with the output formats offered.
    EXPECT_EQ(filterAsked, QList<bool>{true});
    EXPECT_EQ(w->Query()->ViewRowCount(), 4);
    w->setAttribute(Qt::WA_DeleteOnClose, false);
}

TEST_F(ReportingToolPreviewTest, GridPrintPreviewOutputNeverShowsTheWindow)
{
    const QString guid = store.saveNew("Önizleme", "SELECT NAME FROM SATIS");
    auto d = store.designer();
    ASSERT_TRUE(d->LoadReport(guid, true));
    TPreviewDialogSink sink;
    // The definition is handed over even though no window comes back, so the test must not use it
    // afterwards. The sink recorded just the print preview.
    EXPECT_EQ(TFReportingToolPreview::ShowReport(d.release(), nullptr, TZnqReportTypes::tznqRTGridPre, false), nullptr);
    EXPECT_EQ(sink.dialogs, QStringList{"QPrintPreviewDialog"});
}

// The tree's outputs run a definition's SQL on the company database: one that changes data
// (a downloaded report, say) is refused before anything runs.
TEST_F(ReportingToolPreviewTest, DataChangingDefinitionsAreRefused)
{
    // The last text has no semicolon between its two statements, so splitting at semicolons alone
    // would not find the DELETE.
    for (const char* sql : {"DELETE FROM SATIS", "SELECT NAME FROM SATIS; DELETE FROM SATIS",
                            "SELECT NAME FROM SATIS DELETE FROM SATIS"}) {
        SCOPED_TRACE(sql);
        const QString guid = store.saveNew("Zararlı", sql);
        auto d = store.designer();
        ASSERT_TRUE(d->LoadReport(guid, true));
        try {
            // Passing true with get() leaves the definition with the test, which still owns it
            // when the call throws.
            std::unique_ptr<TFReportingToolPreview> w(
                TFReportingToolPreview::ShowReport(d.get(), nullptr, TZnqReportTypes::tznqRTGrid, true));
            ADD_FAILURE() << "the preview opened";
        } catch (const EReportError& e) {
            EXPECT_TRUE(e.message().contains("çalıştırılmadı")) << e.message().toStdString();
        }
        EXPECT_EQ(store.count("SELECT COUNT(*) FROM SATIS"), 4);
    }
}

TEST_F(ReportingToolPreviewTest, SheetIsReusedUntilReloadedAndSavedAsXlsx)
{
    open();
    // The first load writes the sheet's file; with false, later loads use it as long as it is
    // there.
    window->LoadSheet(false);
    const QString file = window->SheetFile();
    ASSERT_TRUE(QFileInfo::exists(file));
    const QDateTime written = QFileInfo(file).lastModified();
    EXPECT_EQ(window->Sheet->model()->rowCount(), 4);
    // Puts some time between the two loads, so that a rewritten file would carry a different time
    // stamp.
    QThread::msleep(20);
    window->LoadSheet(false);
    EXPECT_EQ(QFileInfo(file).lastModified(), written);
    filter("NAME", "A");
    // The filter alone does not touch the sheet. Loading with true writes it anew, now with the
    // two rows that are left.
    window->LoadSheet(true);
    EXPECT_EQ(window->Sheet->model()->rowCount(), 2);
    EXPECT_EQ(window->SaveSheet(dir.filePath("report.xls")), dir.filePath("report.xlsx"));
    EXPECT_TRUE(QFileInfo::exists(dir.filePath("report.xlsx")));
    TRecordingMessageSink sink;
    // An extension that is not a workbook's gives an empty path and one message, whereas .xls was
    // turned into .xlsx.
    EXPECT_TRUE(window->SaveSheet(dir.filePath("report.bin")).isEmpty());
    EXPECT_EQ(sink.count(), 1);
}

// "6- Excel'e Gönder" of the criteria dialog opens the report on its sheet page with its
// rows, as the tree's output does, instead of a window nobody sees.
TEST_F(ReportingToolPreviewTest, CriteriaDialogsSheetOutputShowsTheSheetPage)
{
    InstallReportingToolParts();
    const QString guid = store.saveNew("Tablo", "SELECT NAME FROM SATIS");
    auto d = store.designer();
    ASSERT_TRUE(d->LoadReport(guid, true));
    // The hook returns no window, so the new one is found by comparing the top-level windows
    // before and after the call.
    const QList<QWidget*> before = QApplication::topLevelWidgets();
    ReportingDialogsHooks().ShowReport(d.get(), nullptr, TZnqReportTypes::tznqRTExcel, true);
    TFReportingToolPreview* shown = nullptr;
    for (QWidget* top : QApplication::topLevelWidgets())
        if (auto* w = qobject_cast<TFReportingToolPreview*>(top); w && !before.contains(top))
            shown = w;
    ASSERT_NE(shown, nullptr);
    EXPECT_TRUE(shown->isVisible());
    EXPECT_EQ(shown->Pages->currentIndex(), 3);
    EXPECT_EQ(shown->Sheet->model()->rowCount(), 4);
    EXPECT_TRUE(shown->testAttribute(Qt::WA_DeleteOnClose));
    shown->close();
    // A window that deletes itself on close is only marked for deletion. Without an event loop the
    // pending deletion has to be carried out here, before the database goes away.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST_F(ReportingToolPreviewTest, ViewAndPageFormatsRoundTripAndRejectForeignBytes)
{
    TPreviewView v;
    v.Name = "Görünüm 1";
    v.Columns << TPreviewViewColumn{"A", "Ä", 80, false, 1, 0, true, -1, 1};
    v.Filter << qMakePair(QString("A"), QString("x'"));
    v.Page = DefaultPreviewPage();
    TPreviewView back;
    ASSERT_TRUE(DecodePreviewView(EncodePreviewView(v), &back));
    EXPECT_EQ(back.Columns, v.Columns);
    EXPECT_EQ(back.Filter, v.Filter);
    EXPECT_TRUE(back.Page.isEquivalentTo(v.Page));
    // Bytes without the format's beginning are refused, and so is a real view cut off after 12
    // bytes. The result pointer may be null when only the verdict is wanted.
    EXPECT_FALSE(DecodePreviewView(QByteArray(200, '\x07'), nullptr));
    EXPECT_FALSE(DecodePreviewView(EncodePreviewView(v).left(12), nullptr));
    EXPECT_TRUE(DecodePageDesign(EncodePageDesign(DefaultPreviewPage())).isEquivalentTo(DefaultPreviewPage()));
    // Page settings in an unknown form give an invalid layout and no error, so callers have to ask
    // isValid().
    EXPECT_FALSE(DecodePageDesign("<foreign page design>").isValid());
}

TEST_F(ReportingToolPreviewTest, ServerModeOfTheToolAsksTheUploadAccessCodeFirst)
{
    QStringList opened;
    ReportPreviewHooks().ShowReports = [&](TZenkoraDB* cnn, int, const QString& dbName, TZenkoraDB* list,
                                           const QString&) {
        // The reports are opened from a database other than the company's, while the company
        // connection is still passed along.
        EXPECT_EQ(cnn, &db());
        EXPECT_NE(list, &db());
        opened << dbName;
    };
    WriteSetting("Sistem", "Rapor Sunucu Gonderme Sifresi", "7731");
    // Cancelling, a wrong code and an empty entry all end before the reports open. The prompt
    // hides what is typed; with no text queued, no echo mode is recorded, hence the expected list
    // is as long as the answers.
    for (const QStringList& answers : {QStringList{}, QStringList{"8563"}, QStringList{""}}) {
        TPromptAnsweringSink sink;
        sink.texts = answers;
        ShowReportingTool();
        EXPECT_EQ(sink.echo, QList<QLineEdit::EchoMode>(answers.size(), QLineEdit::Password));
    }
    EXPECT_TRUE(opened.isEmpty());
    TPromptAnsweringSink sink;
    sink.texts << "7731";
    ShowReportingTool();
    EXPECT_EQ(opened, QStringList{"STD_REPORTS"});
}

TEST_F(ReportingToolPreviewTest, RefreshNarrowsTheReportByTheConfirmedCriteria)
{
    open();
    // Both variables are captured by reference, so changing them below changes what the stubbed
    // dialog fills in at the next Refresh().
    QString condition = "TUTAR > 20";
    bool confirm = true;
    ReportPreviewHooks().ShowFilterForm = [&](TZnqReportDesigner*, TfrmFilter& frame, bool showFormats) {
        EXPECT_FALSE(showFormats);
        frame.txtEkKosul->setText(condition);
        return confirm;
    };
    ASSERT_TRUE(window->Refresh());
    EXPECT_EQ(names(), (QStringList{"O'Brien", "Ayşe"}));
    // A free condition is read by the criteria grammar: SQL of its own is refused whole.
    condition = "1=1; DELETE FROM SATIS";
    const QString before = window->GridSql();
    EXPECT_THROW(window->Refresh(), EPanelCriteriaError);
    // The exception comes before the window's SQL is replaced, so the earlier condition remains in
    // force.
    EXPECT_EQ(window->GridSql(), before);
    EXPECT_EQ(store.count("SELECT COUNT(*) FROM SATIS"), 4);
    confirm = false;
    condition = "TUTAR < 0";
    // Cancelling ignores the text already in the frame: TUTAR < 0 would have left no row, and the
    // two earlier ones are still there.
    EXPECT_FALSE(window->Refresh());
    EXPECT_EQ(names(), (QStringList{"O'Brien", "Ayşe"}));
}

TEST_F(ReportingToolPreviewTest, StopCancelsTheLayoutPreparationBetweenPages)
{
    // One row a page: four pages, and "Durdur" is heard after the first.
    const QByteArray fr = FrxLayout("<TfrxMasterData Name=\"MasterData1\" Top=\"40\" Height=\"900\" Width=\"700\" "
                                    "DataSet=\"MasterDataSet\"><TfrxMemoView Name=\"M1\" Width=\"300\" Height=\"18\" "
                                    "Text=\"[MasterDataSet.&#34;NAME&#34;]\"/></TfrxMasterData>");
    open("SELECT NAME FROM SATIS", QByteArray(), fr);
    // With signals blocked, moving to the layout page does not start the preparation, so the first
    // run is the one started below with the timer already waiting.
    window->Pages->blockSignals(true);
    window->Pages->setCurrentIndex(2);
    window->Pages->blockSignals(false);
    // A zero timer fires as soon as events are processed. That happens inside ShowCustomDesign,
    // between pages, so the stop arrives while the window is busy.
    QTimer::singleShot(0, window.get(), [this] {
        EXPECT_TRUE(window->Busy());
        window->AFRStop->trigger();
    });
    window->ShowCustomDesign();
    // A stopped run shows nothing at all: the page already prepared is dropped, and the stop
    // action is disabled again.
    EXPECT_EQ(window->frxPreview1->PageCount(), 0);
    EXPECT_FALSE(window->Busy());
    EXPECT_FALSE(window->AFRStop->isEnabled());
    // Not stopped: every page.
    window->ShowCustomDesign();
    EXPECT_EQ(window->frxPreview1->PageCount(), 4);
}

TEST_F(ReportingToolPreviewTest, AWindowOnACopyWritesViewsIntoTheOriginalWhileItLives)
{
    const QString guid = store.saveNew("Kopya", "SELECT NAME, TUTAR FROM SATIS");
    auto original = store.designer();
    ASSERT_TRUE(original->LoadReport(guid, true));
    // With true the window makes its own copy and also remembers the original, which stays the
    // test's property.
    std::unique_ptr<TFReportingToolPreview> w(
        TFReportingToolPreview::ShowReport(original.get(), nullptr, TZnqReportTypes::tznqRTExcel, true));
    ASSERT_NE(w, nullptr);
    EXPECT_NE(w->Designer(), original.get());
    EXPECT_EQ(w->OrgDesigner(), original.get());
    w->SaveView(1);
    // Saving a view writes it into the copy and into the opener's definition, caption included, so
    // the opener sees it without loading again.
    EXPECT_EQ(original->Preview(1), w->Designer()->Preview(1));
    EXPECT_EQ(original->PreviewCaption(1), "Görünüm 1");
    // The opener freed its definition: the window saves into its own copy only.
    original.reset();
    // The window notices that the original is gone and gives nullptr instead of a dangling
    // pointer; saving view 3 still reaches the database through the copy.
    EXPECT_EQ(w->OrgDesigner(), nullptr);
    w->SaveView(3);
    EXPECT_EQ(store.value("SELECT VIEW3_TITLE FROM RT_REPORTS WHERE GUID = ?", {guid}).toString(), "Görünüm 3");
}

TEST_F(ReportingToolPreviewTest, StyleSheetColoursReadAsStoredBgr)
{
    // The colours are stored with blue in the highest byte: 0xF7EAD9 stands for red D9, green EA,
    // blue F7.
    EXPECT_EQ(PreviewGridStyle("Content").Color, QColor(0xD9, 0xEA, 0xF7));
    // Style names are found regardless of case, and an unknown name falls back to the Background
    // style instead of failing.
    EXPECT_EQ(PreviewGridStyle("selection").Color, QColor(0x31, 0x6A, 0xC5));
    EXPECT_EQ(PreviewGridStyle("Selection").TextColor, QColor(Qt::white));
    EXPECT_TRUE(PreviewGridStyle("Header").Bold);
    EXPECT_EQ(PreviewGridStyle("NoSuchStyle").Name, "Background");
    open();
    EXPECT_EQ(window->cxGrid1->View()->palette().color(QPalette::AlternateBase), QColor(0xF2, 0xF2, 0xF2));
}
