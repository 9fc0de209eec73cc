// The standard ADO form's printing: the list layout it writes for itself, the default
// record layout, and which layout the list and record prints run.
#include "AppPaths.h"
#include "DDSet.h"
#include "ProgramValues.h"
#include "RecordingMessageSink.h"
#include "RpfRunner.h"
#include "Settings.h"
#include "RPFSec.h"
#include "StdAdo.h"
#include "StdAdoPrint.h"
#include "StdDevFixture.h"
#include "TestFSDM.h"
#include "PasswordDialogs.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

// Pins the whole text of the generated layout. A grid width in pixels becomes characters at eight
// to one: 64 gives 8 dashes for KODU, 80 gives 10 for TUTAR. TARIH gets 10 although 40 / 8 is 5,
// and its longer caption is cut to those 10 characters.
TEST(StdAdoPrint, ListLayoutGolden)
{
    const QList<TListLayoutColumn> cols{{"KODU", "Kodu", 64, TFieldType::ftString},
                                        {"TUTAR", "Tutar", 80, TFieldType::ftFloat},
                                        {"TARIH", "İşlem Tarihi Uzun", 40, TFieldType::ftDateTime}};
    const QStringList tr = StdAdoListLayout(cols, "Kart Listesi", false);
    const QStringList expected{
        "",
        " Zenkora Bilisim" + QString(71, ' ') + "Tarih : [BUGUN   ]",
        " [UNVAN1" + QString(77, ' ') + "] Saat  : [>BUSAAT ]",
        " [UNVAN2" + QString(77, ' ') + "] Yetki.: [PYETKILI]",
        " Kart Listesi",
        "",
        " Kodu     Tutar      İşlem Tari",
        " -------- ---------- ----------",
        "{[KODU  ] [>TUTAR  ] [TARIH   ]}"};
    EXPECT_EQ(tr, expected);
    // The three head lines end in the same column so that the right-hand blocks line up: "
    // [UNVAN1" is 8 characters, then 77 spaces and a tail of 20 make 105.
    for (int i = 1; i <= 3; ++i)
        EXPECT_EQ(tr[i].size(), 105) << i;
    const QStringList en = StdAdoListLayout(cols, "Cards", true);
    EXPECT_EQ(en[1], " Zenkora" + QString(79, ' ') + "Date  : [BUGUN   ]");
    EXPECT_EQ(en[2], " [UNVAN1" + QString(77, ' ') + "] Time  : [>BUSAAT ]");
    EXPECT_EQ(en[3], " [UNVAN2" + QString(77, ' ') + "] User  : [PYETKILI]");
    // English also changes the mark on the float column from > to |, while the text and date
    // columns stay unmarked.
    EXPECT_EQ(en.last(), "{[KODU  ] [|TUTAR  ] [TARIH   ]}");
    // A long name widens its column; a wide grid column keeps its width.
    const QStringList wide = StdAdoListLayout({{"ACIKLAMA_UZUN", "A", 16, TFieldType::ftInteger},
                                               {"X", "Xx", 96, TFieldType::ftString}},
                                              "T", false);
    // ACIKLAMA_UZUN has 13 characters; two brackets and the > mark make 16, well over the 2 that
    // 16 pixels give. X keeps 96 / 8 = 12, brackets included. The dash line has to widen along
    // with the detail line.
    EXPECT_EQ(wide.last(), "{[>ACIKLAMA_UZUN] [X         ]}");
    EXPECT_EQ(wide[7], " " + QString(16, '-') + " " + QString(12, '-'));
}

// Answers the layout chooser: picks the second line, or cancels.
class TChooserSink : public TRecordingMessageSink {
public:
    // Any dialog other than the layout chooser, or a chooser with no answer set, gets 0, which Qt
    // takes as rejected. pick is read at the time of the call, so a test can change it between two
    // clicks.
    int AnswerDialog(QDialog& dialog) override
    {
        auto* chooser = dynamic_cast<TFRPFSec*>(&dialog);
        return chooser && answer ? answer(*chooser, pick) : 0;
    }
    bool pick = true;
    std::function<int(TFRPFSec&, bool)> answer;
};

// Shows a real form over a two-row KART table and swaps the output targets for a recorder, so a
// test clicks a print button and then reads which target was called and with which lines.
class StdAdoPrintForm : public ::testing::Test {
protected:
    // Window and Printer report success; the remaining print targets note their name and report
    // failure. calls grows over the life of a test, while lines holds just the last run that
    // reached Window or Printer.
    class TOutputs : public IRpfOutputs {
    public:
        QStringList calls;
        QStringList lines;
        TPrintOutcome Window(const QString& caption, const QStringList& l) override
        {
            calls << "window " + caption;
            lines = l;
            return TPrintOutcome::Shown();
        }
        TPrintOutcome Printer(const TRpfPrintRequest& r) override
        {
            calls << "printer";
            lines = r.Lines;
            return TPrintOutcome::Printed();
        }
        TPrintOutcome Excel(TDDSet* detail, const QString&) override
        {
            // Copied during the call, because the field visibility set for the workbook is undone
            // by the time ReportClick returns.
            excelFields.clear();
            for (const TField* field : detail->VisibleFields())
                excelFields << field->FieldName();
            return fail("excel");
        }
        QStringList excelFields;   // the visible fields of the dataset the workbook got
        TPrintOutcome TextFile(const QString&, const QStringList&) override { return fail("file"); }
        TPrintOutcome Xml(TDDSet*, const QString&) override { return fail("xml"); }
        TPrintOutcome ListHost(const QString&, TDDSet*, TDDSet*) override { return fail("listhost"); }
        TPrintOutcome Fr3List(const QString&, TDDSet*) override { return fail("fr3"); }
        TPrintOutcome EditLayout(const QString&) override { return fail("edit"); }
        bool AskOperationPassword(const QString&) override { return false; }

    private:
        TPrintOutcome fail(const char* what)
        {
            calls << what;
            return TPrintOutcome::Failed(what);
        }
    };

    // The form's table, order and name are set before EnsureCreated and show, so that it comes up
    // with them in place. Program() is shared by the tests, which is why the values they rely on
    // are set again here.
    void SetUp() override
    {
        ClearSettingCache();
        CreateFormTables(t.db());
        t.db().table("KART", {Col("KODU", TColumnDef::String, 10), Col("ADI", TColumnDef::String, 30),
                              Col("TUTAR", TColumnDef::Float)},
                     {"KODU"});
        t.db().exec("INSERT INTO KART (KODU, ADI, TUTAR) VALUES ('K1', 'Ali', 4.5), ('K2', 'Ayşe', 7)");
        Program().RightsOn = false;
        Program().StdRowCount = "1000";
        // 0 sends the list report to the window; the workbook test sets 2 to reach Excel.
        Program().ListOutputType = 0;
        SetRpfOutputs(&outputs);
        // The program hands the text-layout runner to the forms at start-up.
        TFStdAdo::RunTextLayout = [](const QString& name, TDDSet* header, TDDSet* detail) {
            return RunRpfReport(name, header, detail, QString());
        };
        f = std::make_unique<TFStdAdo>();
        // The object name decides the layout files: the list report takes its first eight
        // characters, FKARTLIS.Lst, and the record report the full name, FKARTLISTESI.Rpf.
        f->setObjectName("FKARTLISTESI");
        f->setWindowTitle("Kartlar");
        f->tDBG->eTableName = "KART";
        f->tDBG->eOrder = "KODU";
        f->EnsureCreated();
        f->show();
        QApplication::processEvents();
    }
    // Both hooks are global and the recorder is a member of the fixture, so the pointer to it has
    // to go before it is destroyed.
    void TearDown() override
    {
        TFStdAdo::RunTextLayout = nullptr;
        SetRpfOutputs(nullptr);
    }
    QString tsr(const QString& name) const { return QString(t.appDir()) + "Tsr/" + name; }

    TTestFSDM t;
    TRecordingMessageSink sink;
    TOutputs outputs;
    std::unique_ptr<TFStdAdo> f;
};

TEST_F(StdAdoPrintForm, ListReportWritesItsLayoutOnceAndRunsIt)
{
    f->ReportClick();
    ASSERT_TRUE(QFile::exists(tsr("FKARTLIS.Lst")));
    EXPECT_EQ(outputs.calls, QStringList({"window FKARTLIS.Lst"})) << outputs.calls.join(",").toStdString();
    EXPECT_TRUE(outputs.lines.join("\n").contains("Ayşe")) << outputs.lines.join("\n").toStdString();
    // An existing layout is the user's: never written again.
    QFile file(tsr("FKARTLIS.Lst"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The braces mark the detail line, which is repeated for each record; without head lines the
    // output begins straight with K1 and K2.
    file.write("\xEF\xBB\xBF{[KODU]}\r\n");
    file.close();
    f->ReportClick();
    ASSERT_GE(outputs.lines.size(), 2);
    EXPECT_EQ(outputs.lines[0].trimmed(), "K1");
    EXPECT_EQ(outputs.lines[1].trimmed(), "K2");
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), "\xEF\xBB\xBF{[KODU]}\r\n");
    file.close();
    // The question answered no prints nothing; a refused chooser asks nothing.
    sink.answers = {TMsgAnswer::No};
    f->ReportClick();
    EXPECT_EQ(outputs.calls.size(), 2);
    // The output kind is chosen before the question is put, so a refusal here must leave the
    // sink's message count unchanged.
    f->ChooseOutputKind = [] { return false; };
    const int asked = sink.count();
    f->ReportClick();
    EXPECT_EQ(sink.count(), asked);
    EXPECT_EQ(outputs.calls.size(), 2);
}

// Sent to a workbook, the list report holds the fields of the grid's columns only; the
// list's fields are all visible again afterwards.
TEST_F(StdAdoPrintForm, ListReportWorkbookHoldsTheGridsFields)
{
    Program().ListOutputType = 2;
    const QList<TGridColumn>& columns = f->DBG->Model()->Columns();
    for (int i = 0; i < columns.size(); ++i)
        if (columns[i].field == "TUTAR")
            f->DBG->SetColumnVisible(i, false);
    f->ReportClick();
    EXPECT_EQ(outputs.calls, QStringList({"excel"}));
    EXPECT_EQ(outputs.excelFields, QStringList({"KODU", "ADI"}));
    // The recorder's Excel reports failure, so this also holds the form to restoring TUTAR when
    // the export does not succeed.
    EXPECT_EQ(f->tDBG->VisibleFields().size(), 3);
    Program().ListOutputType = 0;
}

TEST_F(StdAdoPrintForm, ListLayoutMadeAnewOnRequest)
{
    QDir(t.appDir()).mkpath("Tsr");
    QFile file(tsr("FKARTLIS.Lst"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("eski");
    file.close();
    sink.answers = {TMsgAnswer::No};
    f->ListeCiktisiniDizaynEt();
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), "eski");
    file.close();
    f->ListeCiktisiniDizaynEt();
    EXPECT_EQ(sink.lastText(), "Mevcut Forma Göre Liste Çıktı Dizaynı Yapıldı");
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    EXPECT_TRUE(text.endsWith("{[KODU      ] [ADI       ] [>TUTAR    ]}\r\n")) << text.toStdString();
}

TEST_F(StdAdoPrintForm, RecordReportByTheLayoutsReportsSection)
{
    QDir(t.appDir()).mkpath("Tsr");
    for (const char* name : {"FKARTLISTESI.Rpf", "ETIKET.Rpf"}) {
        QFile file(tsr(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // Each layout prints its own file name in front of the key, so the output tells which of
        // the two ran and on which record.
        file.write(QByteArray("\xEF\xBB\xBF") + name + " [KODU]\r\n");
    }
    TIniFile ini(f->LayoutPath());
    ini.WriteString("Yazdır", "FRF Dizaynı Kullan", "0");
    // One entry: the form's own name, whatever the entry's value.
    ini.WriteString("Raporlar", "Kart", "ETIKET");
    // K2 is the second row, so a print that used the first record instead of the current one would
    // show K1.
    ASSERT_TRUE(f->tDBG->Locate("KODU", {"K2"}));
    f->PrintRecClick();
    EXPECT_EQ(outputs.calls.size(), 1) << outputs.calls.join(",").toStdString();
    EXPECT_EQ(outputs.lines.value(0).trimmed(), "FKARTLISTESI.Rpf K2");
    // Two entries: the layout chooser lists them with the first selected; cancelling it
    // prints nothing.
    ini.WriteString("Raporlar", "Etiket", "ETIKET");
    QStringList offered;
    int firstSelected = -1;
    TChooserSink chooser;
    chooser.answer = [&](TFRPFSec& d, bool pick) {
        for (int i = 0; i < d.LB->count(); ++i)
            offered << d.LB->item(i)->text();
        firstSelected = d.LB->currentRow();
        if (pick) {
            // Row 1 is Etiket, the second entry. Once there is a choice, the value under the
            // picked entry names the layout to run, here ETIKET.Rpf.
            d.LB->setCurrentRow(1);
            d.BtnPost->click();
        } else {
            d.BtnVazgec->click();
        }
        return d.ModalResult();
    };
    f->PrintRecClick();
    EXPECT_EQ(offered, QStringList({"Kart", "Etiket"}));
    EXPECT_EQ(firstSelected, 0);
    EXPECT_EQ(outputs.lines.value(0).trimmed(), "ETIKET.Rpf K2");
    chooser.pick = false;
    f->PrintRecClick();
    EXPECT_EQ(outputs.calls.size(), 2);
}

TEST_F(StdAdoPrintForm, DefaultRecordLayoutLines)
{
    const QStringList lines = StdAdoRecordLayout(*f->tDBG);
    EXPECT_EQ(lines, QStringList({"KODU                 : [KODU]", "ADI                  : [ADI]",
                                  "TUTAR                : [TUTAR]"}));
    const QString path = tsr("DFKARTLI.Rpf");
    EXPECT_TRUE(WriteLayoutIfMissing(path, lines));
    EXPECT_FALSE(WriteLayoutIfMissing(path, {"other"}));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The file starts with a UTF-8 byte order mark, uses CR LF between lines and ends with one.
    EXPECT_EQ(file.readAll(), QByteArray("\xEF\xBB\xBF") + lines.join("\r\n").toUtf8() + "\r\n");
}

} // namespace
