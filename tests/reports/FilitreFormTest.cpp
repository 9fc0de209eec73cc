/*
 * Drives the report query form from reading a report file to its output, with the database, files,
 * messages and FTP server supplied by the test. Most tests write a file into the RPR folder, read
 * it with RaporuOku, fill the criteria edits and call a click handler directly. Results are then
 * read from the form, from the shared program values or from the captured output. Much of this
 * state is global, such as the output handler, the hooks and the shared query, so the fixture
 * installs it before a test and resets it afterwards. The FTP tests add a local server on top of
 * the same fixture.
 */
#include "Filitre.h"

#include "ReportsTestSupport.h"

#include "DDField.h"
#include "DDSet.h"
#include "ExcelExport.h"
#include "FastReport3.h"
#include "FilitreSql.h"
#include "LocalFtpServer.h"
#include "ProgramValues.h"
#include "RecordingMessageSink.h"
#include "RpfRunner.h"
#include "Session.h"
#include "SqlHelpers.h"
#include "StatusText.h"
#include "StdFtp.h"
#include "TextLayout.h"
#include "TestDatabase.h"

#include <QApplication>
#include <QComboBox>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <gtest/gtest.h>

namespace {

// The text-layout runner's window output, kept instead of shown.
class TWindowOutputs : public TRpfOutputs {
public:
    QStringList lines;
    int windows = 0;
    // Each call replaces the kept lines, so after a run with several outputs only the last one can
    // be read. The counter tells how many there were.
    TPrintOutcome Window(const QString&, const QStringList& l) override
    {
        ++windows;
        lines = l;
        return TPrintOutcome::Shown();
    }
};

// Answers the upload code box with the typed text.
class TCodeSink : public TRecordingMessageSink {
public:
    QString typed;
    // Only an input dialog is answered. For any other dialog 0 is returned, which is the value of
    // QDialog::Rejected.
    int AnswerDialog(QDialog& dialog) override
    {
        auto* box = qobject_cast<QInputDialog*>(&dialog);
        if (!box)
            return 0;
        echo = box->textEchoMode();
        box->setTextValue(typed);
        return QDialog::Accepted;
    }
    // Starts as Normal, so finding Password later proves that the box was shown and that it hid
    // the typed code.
    QLineEdit::EchoMode echo = QLineEdit::Normal;
};

QByteArray layout()
{
    return FrxLayout(FrxMemo("Memo1", "Stok"));
}

// The clause "1=1" filters nothing. It gives the report a WHERE, which a report must have for the
// form's criteria to be applied.
const QString kStockSql = "SELECT KODU, ADI, GRUP, ADET, TARIH FROM STOK WHERE 1=1";
// The first line is the heading shown on the form. The second is the line repeated for each row,
// and its bracketed names are what the form offers as fields.
const QStringList kStockTemplate{"          STOK LİSTESİ", "{ [KODU  ] [ADI          ] [GRUP  ] [>ADET:N ] [TARIH:D   ]}"};

class FilitreTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        using K = TColumnDef;
        env.env->db()
            .table("STOK", {Col("KODU", K::String, 20), Col("ADI", K::String, 40), Col("GRUP", K::String, 10),
                            Col("ADET", K::Integer), Col("TARIH", K::DateTime)})
            .exec("INSERT INTO STOK VALUES ('A','Armut','MEYVE',5,'2024-03-01 00:00:00'),"
                  "('B','Biber','SEBZE',12,'2024-03-02 00:00:00'),('C','Ceviz','KURU',40,'2024-03-03 00:00:00')");
        // The runner keeps a pointer to a member of this fixture, so TearDown has to take it back
        // before the member is destroyed.
        SetRpfOutputs(&outputs);
        // Assigning a default object empties every hook. It is done before and after each test, so
        // a callback that refers to a test's local variables cannot outlive it.
        FilitreHooks() = TFilitreHooks();
    }
    void TearDown() override
    {
        SetRpfOutputs(nullptr);
        FilitreHooks() = TFilitreHooks();
    }

    // Writes lines as a report file in the chosen encoding. The first line is the SQL, the second
    // normally the output type, and the template follows.
    void report(const QString& name, const QStringList& lines, TRprEncoding encoding = TRprEncoding::Ansi)
    {
        env.writeFile("RPR/" + name, EncodeRprText({lines, encoding}));
    }
    void stockReport(const QString& type = "0") { report("STOK.RPR", QStringList{kStockSql, type} + kStockTemplate); }
    // Reads the report without showing the form. The name has to be set first, because RaporuOku
    // takes the file from it.
    std::unique_ptr<TFFilitre> open(const QString& name)
    {
        auto f = std::make_unique<TFFilitre>();
        f->RaporAdi = name;
        f->RaporuOku();
        return f;
    }
    // Sent straight to the edit and handled before the call returns, so the test needs neither
    // keyboard focus nor an event loop.
    void key(QLineEdit* edit, int k)
    {
        QKeyEvent press(QEvent::KeyPress, k, Qt::NoModifier);
        QApplication::sendEvent(edit, &press);
    }
    // Looks at the table with a query of its own, independent of the shared query that the form
    // uses.
    QString stockCount(const QString& where) const
    {
        auto q = OpenSql("SELECT COUNT(*) AS N FROM STOK WHERE " + where);
        return q->Field(0)->AsString();
    }

    TReportsEnv env;
    TRecordingMessageSink sink;
    TWindowOutputs outputs;
};

} // namespace

TEST_F(FilitreTest, ReadingFillsTheFormAndItsFiles)
{
    // The type line has spaces around the number, and it is still read as 7.
    report("STOK.RPR", QStringList{kStockSql, " 7 "} + kStockTemplate);
    // Set to a value different from the expected 2, so the check below cannot pass on a leftover.
    Program().ListOutputType = 0;
    auto f = open("STOK.RPR");
    EXPECT_EQ(Program().ListOutputType, 2) << "type 7 without its layout becomes 2";
    EXPECT_EQ(f->OutputIndex(), 2);
    EXPECT_EQ(f->Fields(), (QStringList{"KODU", "ADI", "GRUP", "ADET", "TARIH"}));
    EXPECT_EQ(f->TableCB[3]->count(), 5);
    EXPECT_EQ(f->GruplaE->count(), 5);
    EXPECT_EQ(f->Panel1->text(), "STOK LİSTESİ");
    EXPECT_EQ(RprValues().RprSourceSql, kStockSql);
    // The template goes to Tsr for the text-layout runner, the file as read to Rprs.
    TRprText tsr = DecodeRprText(env.readFile("TSR/STOK.RPR"));
    // The SQL and type lines are left out of the Tsr copy, while the Rprs copy is the same file
    // byte for byte.
    EXPECT_EQ(tsr.Lines, kStockTemplate);
    EXPECT_EQ(env.readFile("Rprs/STOK.RPR"), env.readFile("RPR/STOK.RPR"));

    // With the layout there, type 7 stays and the design button shows.
    env.writeFile("FR3/STOK.FR3", layout());
    // Reading again on the same form picks up the layout file that has appeared since.
    f->RaporuOku();
    EXPECT_EQ(Program().ListOutputType, 7);
    EXPECT_EQ(f->OutputIndex(), 7);
    EXPECT_FALSE(f->BDizayn->isHidden());

    // A file without a type line keeps the program's type; 9 selects the last item.
    Program().ListOutputType = 9;
    report("T.RPR", QStringList{kStockSql} + kStockTemplate);
    auto g = open("T.RPR");
    EXPECT_EQ(Program().ListOutputType, 9);
    // The type and the position in the list are not the same number: type 9 is the item at index
    // 7.
    EXPECT_EQ(g->OutputIndex(), 7);
}

TEST_F(FilitreTest, ShowingReadsTheReportAndClosingForgetsTheConditions)
{
    stockReport();
    env.env->setting(PcSection("Printer"), "Windows Çıktısında Satır Sayısı", "60");
    TFFilitre f;
    f.RaporAdi = "STOK.RPR";
    // No explicit read is made here. Showing the form is what loads the report named in RaporAdi.
    f.show();
    EXPECT_EQ(f.windowTitle(), "Sorgu");
    EXPECT_EQ(f.ESS->text(), "60");
    EXPECT_EQ(f.Panel1->text(), "STOK LİSTESİ");
    EXPECT_EQ(FFilitre, &f);
    // Filled by hand, so the checks after close show that closing clears them and not that they
    // were empty all along.
    Program().ReportConditions = " Koşullar : KODU: A .. B, ";
    Program().ReportTitle = "STOK LİSTESİ";
    f.close();
    EXPECT_TRUE(Program().ReportConditions.isEmpty());
    EXPECT_TRUE(Program().ReportTitle.isEmpty());
}

// Every case runs on a form that already holds a good report, so a failed read that changed
// anything would show up in the SQL or the field list.
TEST_F(FilitreTest, UnreadableOrBadlyNamedReportsChangeNothing)
{
    stockReport();
    auto f = open("STOK.RPR");
    const struct {
        const char* name;
        const char* message;
    } cases[] = {{"YOK.RPR", "Rapor Dosyası Bulunamadı"},
                 {"A;B.RPR", "Geçersiz rapor adı"},
                 {"..\\..\\etc\\passwd", "program klasörünün dışında"},
                 {"/etc/passwd", "program klasörünün dışında"}};
    for (const auto& c : cases) {
        // The name stays wrong after the failure; only the loaded report is kept. Each pass
        // therefore sets a new one.
        f->RaporAdi = c.name;
        EXPECT_THROW(f->RaporuOku(), EAbort) << c.name;
        EXPECT_TRUE(sink.lastText().contains(QString::fromUtf8(c.message))) << sink.lastText().toStdString();
        EXPECT_EQ(RprValues().RprSourceSql, kStockSql) << c.name;
        EXPECT_EQ(f->Fields().size(), 5) << c.name;
    }
    // A one-line file is no report.
    report("KISA.RPR", {kStockSql});
    f->RaporAdi = "KISA.RPR";
    EXPECT_THROW(f->RaporuOku(), EAbort);
    // A path inside the program folder is taken as the file.
    f->RaporAdi = env.app("RPR/STOK.RPR");
    // The full path is reduced to the bare file name, which the form then uses.
    f->RaporuOku();
    EXPECT_EQ(f->RaporAdi, "STOK.RPR");
}

TEST_F(FilitreTest, RunsWithCriteriaGroupingAndOrderThroughTheTextLayout)
{
    stockReport();
    auto f = open("STOK.RPR");
    f->TableCB[0]->setEditText("KODU");
    // Only the lower edge is filled, so the condition becomes an open range, KODU >= 'B', with no
    // upper limit.
    f->EDeger[0]->setText("B");
    f->GruplaE->setEditText("GRUP");
    f->OrderByEdit->setEditText("KODU DESC");
    f->RaporlaClick();
    EXPECT_EQ(outputs.windows, 1);
    // The grouping field goes in front of the chosen order, because rows of one group must follow
    // each other. The combined order is also written back to the edit.
    EXPECT_TRUE(RprValues().RprSql.endsWith(" ORDER BY GRUP,KODU DESC")) << RprValues().RprSql.toStdString();
    // The criteria are placed directly after WHERE and joined to the report's own condition with
    // AND.
    EXPECT_TRUE(RprValues().RprSql.contains("WHERE KODU   >= 'B'   AND 1=1")) << RprValues().RprSql.toStdString();
    EXPECT_EQ(f->OrderByEdit->currentText(), "GRUP,KODU DESC");
    EXPECT_EQ(f->EkSQL, "KODU   >= 'B'  ");
    EXPECT_EQ(Program().ReportConditions, " Koşullar : KODU: B .. , ");
    const QString tsr = DecodeRprText(env.readFile("TSR/STOK.RPR")).Lines.join("\n");
    // In the template copy the grouping field is marked with "^", which tells the text-layout
    // runner where groups change.
    EXPECT_TRUE(tsr.contains("[^GRUP  ]")) << tsr.toStdString();
    EXPECT_FALSE(FSDM->q->Active()) << "the shared query is closed after the run";
    // The rows printed are the ones the criteria let through: B and C, not A.
    const QString printed = outputs.lines.join("\n");
    EXPECT_TRUE(printed.contains("Biber"));
    EXPECT_TRUE(printed.contains("Ceviz"));
    EXPECT_FALSE(printed.contains("Armut"));
    EXPECT_LT(printed.indexOf("Ceviz"), printed.indexOf("Biber")) << "grouped by GRUP first: KURU before SEBZE";
}

TEST_F(FilitreTest, FormLettersMakeOneOutputPerRow)
{
    report("MEKTUP.SBL", {"SELECT KODU, ADI FROM STOK", "0", "Sayın [ADI       ],", "Kodunuz: [KODU  ]"});
    auto f = open("MEKTUP.SBL");
    // The names come in the order in which the letter uses them, not in the order of the SELECT.
    EXPECT_EQ(f->Fields(), (QStringList{"ADI", "KODU"})) << "every line of a form letter counts";
    f->TableCB[0]->setEditText("KODU");
    f->EDeger[0]->setText("B");
    f->RaporlaClick();
    // One window for each row of the table. The criterion B is ignored here because there is no
    // WHERE to attach it to.
    EXPECT_EQ(outputs.windows, 3) << "a report without WHERE takes no criteria: every row";
    outputs.windows = 0;
    report("MEKTUP.SBL", {"SELECT KODU, ADI FROM STOK WHERE 1=1", "0", "Sayın [ADI       ],", "Kodunuz: [KODU  ]"});
    // Reading the changed file keeps the criteria already typed, so B still applies and two
    // letters remain, for B and C.
    f->RaporuOku();
    f->RaporlaClick();
    EXPECT_EQ(outputs.windows, 2);
    // The kept lines belong to the last letter, which is the one for C.
    EXPECT_TRUE(outputs.lines.join("\n").contains("Ceviz")) << outputs.lines.join("|").toStdString();
}

TEST_F(FilitreTest, HostileCriteriaStopTheRunBeforeTheDatabase)
{
    stockReport();
    auto f = open("STOK.RPR");
    // Each case spoils one input: the field name, the value, the extra condition or the order. The
    // others are left harmless, so a refusal can be traced to that input.
    const struct {
        const char* field;
        const char* value;
        const char* extra;
        const char* order;
    } cases[] = {{"KODU) OR (1=1", "A", "", ""},
                 {"ADET", "1 OR 1=1", "", ""},
                 {"", "", ";DROP TABLE STOK", ""},
                 {"", "", "AND 1=1; DELETE FROM STOK", ""},
                 {"", "", "", "KODU; DROP TABLE STOK"},
                 {"", "", "", "(SELECT 1)"}};
    for (const auto& c : cases) {
        // All four inputs are set in every pass, so nothing from the previous case is left to
        // cause the refusal.
        f->TableCB[0]->setEditText(c.field);
        f->EDeger[0]->setText(c.value);
        f->EkWhere->setText(c.extra);
        f->OrderByEdit->setEditText(c.order);
        EXPECT_THROW(f->RaporlaClick(), EAbort) << c.field << c.value << c.extra << c.order;
        EXPECT_EQ(sink.shown.last().kind, TMsgKind::Error);
    }
    EXPECT_EQ(outputs.windows, 0);
    EXPECT_EQ(stockCount("1=1"), "3");

    // "USER" anywhere in the report's SQL refuses it.
    report("U.RPR", QStringList{"SELECT USERID FROM SATIS", "0"} + kStockTemplate);
    // SATIS is never created. The run ends with this message and not with a database error,
    // because the text of the SQL is checked first.
    auto u = open("U.RPR");
    EXPECT_THROW(u->RaporlaClick(), EAbort);
    EXPECT_EQ(sink.lastText(), "Bu tablolarla rapor alinamaz");
}

TEST_F(FilitreTest, AStatementReportRunsOnlyForThoseWhoMayDesign)
{
    report("SIFIRLA.RPR", {"UPDATE STOK SET ADET=0 WHERE 1=1", "0", "{ [KODU  ]}"});
    auto f = open("SIFIRLA.RPR");
    // Level 1 is refused below and level 6 is accepted at the end, with the same report and the
    // same form.
    Program().UserLevel = 1;
    EXPECT_THROW(f->RaporlaClick(), EAbort);
    EXPECT_TRUE(sink.lastText().contains("yalnız rapor tasarım yetkisi")) << sink.lastText().toStdString();
    EXPECT_EQ(stockCount("ADET=0"), "0");

    // A query with a statement behind it is a statement too, with or without a ";"
    // (the server runs both in one batch), and so is one that writes a table.
    const char* behind[] = {"SELECT KODU FROM STOK WHERE 1=1 UPDATE STOK SET ADET=0",
                            "SELECT KODU FROM STOK WHERE 1=1 SHUTDOWN WITH NOWAIT",
                            "SELECT KODU INTO YEDEK FROM STOK WHERE 1=1",
                            "SELECT KODU FROM STOK WHERE 1=1; UPDATE STOK SET ADET=0"};
    // The message is compared as well as the exception, so a case that failed for another reason,
    // such as a database error, would not pass.
    for (const char* sql : behind) {
        SCOPED_TRACE(sql);
        report("IKI.RPR", {sql, "0", "{ [KODU  ]}"});
        auto g = open("IKI.RPR");
        EXPECT_THROW(g->RaporlaClick(), EAbort);
        EXPECT_TRUE(sink.lastText().contains("yalnız rapor tasarım yetkisi")) << sink.lastText().toStdString();
        EXPECT_EQ(stockCount("ADET=0"), "0");
    }

    Program().UserLevel = 6;
    // The statement now runs and all three rows are set to 0.
    f->RaporlaClick();
    EXPECT_EQ(stockCount("ADET=0"), "3");
}

TEST_F(FilitreTest, DesignPageSavesInTheEncodingItWasReadIn)
{
    for (const TRprEncoding encoding : {TRprEncoding::Ansi, TRprEncoding::Utf8Bom}) {
        report("STOK.RPR", QStringList{kStockSql, "0"} + kStockTemplate, encoding);
        auto f = open("STOK.RPR");
        // On the design page the same button saves instead of running, which is why RaporlaClick
        // below writes the file.
        f->PC->setCurrentIndex(1);
        EXPECT_EQ(f->Raporla->text(), "Kayde&t");
        EXPECT_EQ(f->windowTitle(), "STOK.RPR");
        f->MMTasarim->setPlainText(QStringList{kStockSql, "0", "          ŞUBE ÇIKIŞ LİSTESİ", kStockTemplate.at(1)}.join("\n"));
        f->RaporlaClick();
        const QByteArray bytes = env.readFile("RPR/STOK.RPR");
        const TRprText saved = DecodeRprText(bytes);
        EXPECT_EQ(saved.Encoding, encoding);
        EXPECT_EQ(saved.Lines.at(2), "          ŞUBE ÇIKIŞ LİSTESİ");
        if (encoding == TRprEncoding::Ansi) {
            // In Windows-1254 the byte DE is "Ş" and C7 is "Ç". Checking the raw bytes proves the
            // encoding on disk, which decoded text alone could not.
            EXPECT_TRUE(bytes.contains("\xDE" "UBE \xC7IKI\xDE")) << "Windows-1254 bytes";
        }
        EXPECT_EQ(f->Panel1->text(), "ŞUBE ÇIKIŞ LİSTESİ") << "read again after saving";
        EXPECT_EQ(sink.lastText(), "Yaptığınız Değişiklikler Kaydedildi.");
    }

    // With the report system locked, a wrong counter code keeps the page closed.
    env.env->setting("Yetkilendirme", "Raporlama Sistemi Sifreli", "1");
    auto f = open("STOK.RPR");
    // The code question is answered with Cancel, and the form goes back to the first page.
    sink.answers = {TMsgAnswer::Cancel};
    f->PC->setCurrentIndex(1);
    EXPECT_EQ(f->PC->currentIndex(), 0);
}

TEST_F(FilitreTest, DateBrowserStepsDaysWithTheirNames)
{
    stockReport();
    auto f = open("STOK.RPR");
    f->TableCB[2]->setEditText("TARIH");
    QLineEdit* edit = f->EDegerS[2];
    // The edit is still empty, so stepping starts from today: Up goes one day back.
    key(edit, Qt::Key_Up);
    const QDate yesterday = QDate::currentDate().addDays(-1);
    EXPECT_EQ(edit->text(), yesterday.toString("dd.MM.yyyy"));
    // Qt numbers the days from Monday = 1 to Sunday = 7, while DayNames is indexed from 0. The
    // remainder by 7 moves Sunday to 0 and leaves the others as they are.
    EXPECT_EQ(f->EDegerSAdi[2]->text(), edit->text() + " " + DayNames[yesterday.dayOfWeek() % 7]);
    key(edit, Qt::Key_Down);
    // Two steps forward from yesterday end on tomorrow.
    key(edit, Qt::Key_Down);
    EXPECT_EQ(edit->text(), QDate::currentDate().addDays(1).toString("dd.MM.yyyy"));
    key(edit, Qt::Key_Left);
    EXPECT_FALSE(f->EDegerSAdi[2]->text().isEmpty()) << "Left and Right change nothing";
    key(edit, Qt::Key_Shift);
    EXPECT_TRUE(f->EDegerSAdi[2]->text().isEmpty()) << "any other key clears the label";
    EXPECT_EQ(edit->text(), QDate::currentDate().addDays(1).toString("dd.MM.yyyy"));

    // A Monday is "Pazartesi".
    edit->setText("05.03.2024");
    // The date set here is a Tuesday, so one step down gives Wednesday the 6th.
    key(edit, Qt::Key_Down);
    EXPECT_EQ(f->EDegerSAdi[2]->text(), "06.03.2024 Çarşamba");
    edit->setText("12.03.2024");
    key(edit, Qt::Key_Up);
    EXPECT_EQ(f->EDegerSAdi[2]->text(), "11.03.2024 Pazartesi");
}

TEST_F(FilitreTest, ValueBrowserStepsThroughTheReportsData)
{
    struct Case {
        const char* sql;
        const char* label;   // the name label after Down from "A"
    };
    // The cases fix which column supplies the name: KODUADI comes before KODUNAME, and KODUNAME
    // before ADI. In the third case KODUADI holds the group, so the label is "SEBZE" although
    // KODUNAME would give "Biber". With none of them the label stays empty.
    const Case cases[] = {
        {"SELECT KODU, ADI, GRUP, ADET, TARIH FROM STOK ORDER BY ADI", "Biber"},
        {"SELECT KODU, ADI AS KODUNAME, GRUP AS ADI, ADET, TARIH FROM STOK", "Biber"},
        {"SELECT KODU, GRUP AS KODUADI, ADI AS KODUNAME, GRUP AS ADI, ADET, TARIH FROM STOK", "SEBZE"},
        {"SELECT KODU, GRUP, ADET, TARIH FROM STOK", ""},
    };
    for (const Case& c : cases) {
        report("STOK.RPR", QStringList{c.sql, "0"} + kStockTemplate);
        auto f = open("STOK.RPR");
        f->TableCB[0]->setEditText("KODU");
        QLineEdit* edit = f->EDeger[0];
        edit->setText("A");
        // Down goes to the next larger value in the report's data and Up to the next smaller one.
        key(edit, Qt::Key_Down);
        EXPECT_EQ(edit->text(), "B") << c.sql;
        EXPECT_EQ(f->EDegerAdi[0]->text(), QString::fromUtf8(c.label)) << c.sql;
    }
    report("STOK.RPR", QStringList{kStockSql, "0"} + kStockTemplate);
    auto f = open("STOK.RPR");
    f->TableCB[0]->setEditText("KODU");
    QLineEdit* edit = f->EDeger[0];
    edit->setText("C");
    key(edit, Qt::Key_Down);
    EXPECT_EQ(edit->text(), "C") << "nothing above: the edit keeps its value";
    key(edit, Qt::Key_Up);
    EXPECT_EQ(edit->text(), "B");
    key(edit, Qt::Key_X);
    EXPECT_TRUE(f->EDegerAdi[0]->text().isEmpty());

    // A number field steps as numbers (12 < 5 as texts).
    f->TableCB[1]->setEditText("ADET");
    f->EDeger[1]->setText("5");
    // Compared as text, neither 12 nor 40 would follow 5 and the edit would not move. As numbers
    // the next value is 12.
    key(f->EDeger[1], Qt::Key_Down);
    EXPECT_EQ(f->EDeger[1]->text(), "12");

    // Only a listed field reaches the query.
    f->TableCB[3]->setEditText("KODU FROM STOK --");
    f->EDeger[3]->setText("A");
    // The typed text is not one of the report's fields, so no step is made. The edit keeps "A" and
    // the reason goes to the status text.
    key(f->EDeger[3], Qt::Key_Down);
    EXPECT_EQ(f->EDeger[3]->text(), "A");
    EXPECT_TRUE(StatusText().contains("raporun alanlarından biri değil")) << StatusText().toStdString();
}

TEST_F(FilitreTest, MenuLineWithAnEqualsSignInItsTitle)
{
    report("AB.RPR", {"SELECT KODU FROM STOK", "0", "   A=B LİSTESİ", "{ [KODU  ]}"});
    FSDM->MenuFile = env.app("MNU/PC1.MNU");
    auto f = open("AB.RPR");
    f->BitBtn1Click();
    // A menu line has the form title=file, so an "=" inside the title would split it in the wrong
    // place. It is written as "-" instead.
    EXPECT_EQ(DecodeRprText(env.readFile("MNU/PC1.MNU")).Lines, (QStringList{"A-B LİSTESİ=AB.RPR"}));
    EXPECT_EQ(sink.lastText(), "Seçtiğiniz Rapor Raporlar Menüsüne Eklendi.");

    // An existing Windows menu file keeps its lines and its encoding; a report without a
    // heading is listed under its name.
    env.writeFile("MNU/PC1.MNU", EncodeRprText({{"Çek Listesi=CEK.RPR"}, TRprEncoding::Ansi}));
    report("X.RPR", {"SELECT KODU FROM STOK", "0", "{ [KODU  ]}"});
    auto g = open("X.RPR");
    // A new entry is added behind the existing lines. The heading is missing here, so the file
    // name serves as the title too.
    g->BitBtn1Click();
    const TRprText menu = DecodeRprText(env.readFile("MNU/PC1.MNU"));
    EXPECT_EQ(menu.Encoding, TRprEncoding::Ansi);
    EXPECT_EQ(menu.Lines, (QStringList{"Çek Listesi=CEK.RPR", "X.RPR=X.RPR"}));

    // Declining the question writes nothing.
    sink.answers = {TMsgAnswer::No};
    g->BitBtn1Click();
    EXPECT_EQ(DecodeRprText(env.readFile("MNU/PC1.MNU")).Lines.size(), 2);
}

TEST_F(FilitreTest, TextLayoutSqlGetsTheCriteriaClause)
{
    stockReport();
    auto f = open("STOK.RPR");
    // The clause is set directly, without running the report, to show that the text-layout step
    // takes it from the open form.
    f->EkSQL = "KODU   >= 'B'  ";
    TTextLayoutRun run({">>>>>>>>>>>>>>>", "SELECT KODU FROM STOK WHERE 1=1", "{ [KODU  ]}"}, nullptr, nullptr, "X.RPF");
    run.SqlStep();
    ASSERT_TRUE(FSDM->q->Active());
    // B and C match the clause; A does not.
    EXPECT_EQ(FSDM->q->RecordCount(), 2);
    // Destroying the form is what takes the criteria away: the same layout then returns all three
    // rows.
    f.reset();
    TTextLayoutRun plain({">>>>>>>>>>>>>>>", "SELECT KODU FROM STOK WHERE 1=1", "{ [KODU  ]}"}, nullptr, nullptr, "X.RPF");
    plain.SqlStep();
    EXPECT_EQ(FSDM->q->RecordCount(), 3) << "no criteria once the form is gone";
}

TEST_F(FilitreTest, WorkbookOutputGoesToTheUserFolder)
{
    stockReport("2");
    QStringList opened;
    // Replaces the opening of the finished file, so no other program is started and the path can
    // be checked.
    SetExportFileOpener([&](const QString& path) { opened << path; });
    env.env->setting(PcSection("Excel"), "Excel Ciktisini Once Kaydedip Sonra Goster", "1");
    auto f = open("STOK.RPR");
    f->RaporlaClick();
    // Removed before the first assertion, which could leave the test early. The callback refers to
    // a local list and must not stay installed.
    SetExportFileOpener({});
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened.first(), UserFolder() + "STOK.xlsx");
    EXPECT_TRUE(QFileInfo(opened.first()).size() > 0);
    EXPECT_EQ(Program().ReportTitle, "STOK LİSTESİ");
    EXPECT_EQ(outputs.windows, 0);
}

// The designer's own gate and its wiring are tested with the designer.
TEST_F(FilitreTest, DesignerAndToolOpenThroughTheirHooks)
{
    stockReport();
    auto f = open("STOK.RPR");
    EXPECT_THROW(f->GroupBox7Click(), EAbort) << "no designer in this program";
    QStringList opened;
    // The callback receives the path of the report that was read last.
    FilitreHooks().OpenSqlDesigner = [&](const QString& path) { opened << path; };
    f->GroupBox7Click();
    EXPECT_EQ(opened, QStringList{RprValues().RprPath});
    EXPECT_THROW(f->btnNewReportStyleClick(), EAbort) << "no reporting tool in this program";
}

TEST_F(FilitreTest, BranchRowIsLockedToTheConnectionsBranch)
{
    // A is the row left without a branch; B and C belong to branch 3.
    env.env->db().exec("ALTER TABLE STOK ADD COLUMN SUBEID INTEGER").exec("UPDATE STOK SET SUBEID=3 WHERE KODU<>'A'");
    report("S.RPR", {"SELECT KODU, ADI FROM STOK WHERE SUBEID IS NOT NULL", "0", "{ [KODU  ] [ADI    ]}"});
    FSDM->DB->eSUBEID = "3";
    auto f = open("S.RPR");
    // Because the SQL contains SUBEID, the first criteria row is filled with it and disabled, with
    // the connection's branch as its value.
    EXPECT_EQ(f->TableCB[0]->currentText(), "SUBEID");
    EXPECT_FALSE(f->TableCB[0]->isEnabled());
    EXPECT_FALSE(f->EDegerS[0]->isEnabled());
    EXPECT_EQ(f->EDeger[0]->text(), "3");
    f->RaporlaClick();
    // Both edges hold the same branch, so the range covers exactly that one, and the user cannot
    // widen it because the row is disabled.
    EXPECT_TRUE(f->EkSQL.startsWith("SUBEID   BETWEEN '3' AND '3'")) << f->EkSQL.toStdString();
    EXPECT_EQ(outputs.windows, 1);
    EXPECT_FALSE(outputs.lines.join("\n").contains("Armut"));
    // A second read leaves the one locked row alone.
    f->RaporuOku();
    EXPECT_TRUE(f->TableCB[1]->isEnabled());
}

TEST_F(FilitreTest, DepartmentChooserOfTheAttendanceReport)
{
    env.env->db()
        .table("PDEPARTMAN", {Col("DEPADI", TColumnDef::String, 30)})
        .exec("INSERT INTO PDEPARTMAN VALUES ('MUTFAK'),('SERVIS')");
    report("DEVAM.RPR", {"SELECT DEPADI FROM PDEPARTMAN WHERE 1=1", "0", "   AYLIK DEVAM CIZELGESI RAPORU",
                         "{ [DEPADI      ]}"});
    auto f = open("DEVAM.RPR");
    // Choosing this field in a report with this heading is what makes the list appear, filled from
    // PDEPARTMAN.
    f->TableCB[0]->setEditText("DEPADI");
    ASSERT_NE(f->DepartmentList, nullptr);
    ASSERT_EQ(f->DepartmentList->count(), 2);
    EXPECT_EQ(f->DepartmentList->item(1)->text(), "SERVIS");
    f->DepartmentChosen("SERVIS");
    EXPECT_EQ(f->EDeger[0]->text(), "SERVIS");
    // The upper edge is the name with a dot added. It sorts just after the name itself, so the
    // range still includes the chosen department.
    EXPECT_EQ(f->EDegerS[0]->text(), "SERVIS.");
    // Choosing closes the list and sets the pointer to null, so it must not be used after this
    // call.
    EXPECT_EQ(f->DepartmentList, nullptr);
}

TEST_F(FilitreTest, LayoutDesignNeedsTheListRightWhenLimited)
{
    stockReport();
    auto f = open("STOK.RPR");
    env.env->setting("Raporlar", "Menudeki Raporlar Liste Yetkisi Ile Sinirli", "1");
    Program().UserLevel = 0;
    // The right is checked before any file is made, so a refused user leaves no empty layout
    // behind.
    EXPECT_THROW(f->BDizaynClick(), EAbort);
    EXPECT_EQ(sink.lastText(), "STOK.FR3 raporunu almaya yetkili degilsiniz.");
    EXPECT_FALSE(QFileInfo::exists(env.app("FR3/STOK.FR3")));

    env.env->setting("Raporlar", "Menudeki Raporlar Liste Yetkisi Ile Sinirli", "0");
    // The setting is looked up again at each click; the form does not have to be reopened. With
    // the limit off, level 0 may create the layout.
    f->BDizaynClick();
    EXPECT_TRUE(QFileInfo::exists(env.app("FR3/STOK.FR3")));
    bool told = false;
    // All messages are searched, since the one about the new file need not be the last one shown.
    for (const TMsgRequest& r : sink.shown)
        told = told || r.text.startsWith("Dizayn Dosyası Yaratıldı");
    EXPECT_TRUE(told);
    EXPECT_EQ(FFastReport3, nullptr) << "the host is freed after the design";
}

// --- FTP ----------------------------------------------------------------------------------------

class FilitreFtpTest : public FilitreTest {
protected:
    void SetUp() override
    {
        // The base part comes first, as the FTP settings are written on top of the environment it
        // prepares.
        FilitreTest::SetUp();
        env.env->setting("ftp params", "host II", server.hostAndPort());
        env.env->setting("ftp params", "username II", server.user());
        // The form expects the stored password in scrambled form, so the plain one cannot be
        // written here.
        env.env->setting("ftp params", "Pswd Encrypted II", ScramblePassword(server.password()));
        // The pause is replaced by one that returns at once, so the tests do not wait.
        SetFtpPause([](int) {});
    }
    void TearDown() override
    {
        SetFtpPause({});
        // The download window is not owned by the form and would remain after the test. If none
        // was opened the pointer is null and nothing happens.
        delete FtpDownloadWindow();
        FilitreTest::TearDown();
    }
    TLocalFtpServer server;
    TCodeSink codes;
};

TEST_F(FilitreFtpTest, UpdateFetchesTheReportAndItsLayout)
{
    stockReport();
    auto f = open("STOK.RPR");
    // The heading differs from the local report, so the comparison can tell a fetched file from
    // the old one.
    const QByteArray fresh = EncodeRprText({QStringList{kStockSql, "0", "   YENI STOK LİSTESİ", kStockTemplate.at(1)},
                                            TRprEncoding::Ansi});
    server.putFile("Qumel/Qumel/RPR/STOK.RPR", fresh);
    server.putFile("Qumel/Qumel/FR3/STOK.FR3", layout());
    // Makes sure that the layout found after the update can only have come from the server.
    ASSERT_FALSE(QFileInfo::exists(env.app("FR3/STOK.FR3")));
    f->btnDownloadClick();
    EXPECT_EQ(env.readFile("RPR/STOK.RPR"), fresh);
    EXPECT_EQ(env.readFile("FR3/STOK.FR3"), layout()) << "the layout is asked for even when missing here";
    EXPECT_TRUE(f->MMTasarim->toPlainText().contains("YENI STOK")) << "the editor shows the new file";
}

TEST_F(FilitreFtpTest, UploadNeedsTheCodeAndSendsWhatExists)
{
    stockReport();
    auto f = open("STOK.RPR");
    env.env->setting("Sistem", "FTP Upload Sifresi", "4821");
    // The code must match exactly: a wrong digit, an empty answer and the right code with a space
    // behind it are all refused.
    for (const char* wrong : {"4822", "", "4821 "}) {
        codes.typed = wrong;
        f->btnUploadClick();
        // Looks at the server itself, so a file sent in spite of the refusal would be found.
        EXPECT_FALSE(server.exists("Qumel/Qumel/RPR/STOK.RPR")) << wrong;
    }
    EXPECT_EQ(codes.echo, QLineEdit::Password);

    codes.typed = "4821";
    f->btnUploadClick();
    EXPECT_EQ(server.fileContent("Qumel/Qumel/RPR/STOK.RPR"), env.readFile("RPR/STOK.RPR"));
    // Without a local layout only the report is sent, and the missing file does not stop the
    // upload.
    EXPECT_FALSE(server.exists("Qumel/Qumel/FR3/STOK.FR3"));

    env.writeFile("FR3/STOK.FR3", layout());
    // The code is asked for again at every upload, and the sink still answers with the right one.
    // Now that the layout exists it is sent as well.
    f->btnUploadClick();
    EXPECT_EQ(server.fileContent("Qumel/Qumel/FR3/STOK.FR3"), layout());
}
