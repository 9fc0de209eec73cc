// The stored-design host: the functions stored designs call, and the invoice rule at the
// start of a document.
#include "ReportsTestSupport.h"

#include "DDSet.h"
#include "FastReport5.h"
#include "ProgramValues.h"
#include "RecordingMessageSink.h"
#include "SharedRoutines.h"

#include <QApplication>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

// Googletest builds a new fixture for each test, members first and then SetUp, so the statements
// below run after env exists. The tables are created without a drop, which works only while each
// test starts with a database that lacks them.
class FastReport5Test : public ::testing::Test {
protected:
    void SetUp() override
    {
        FSDM->DB->ExecSql("CREATE TABLE FATURA (NO INT, ISINVOICE INT)");
        FSDM->DB->ExecSql("INSERT INTO FATURA VALUES (1, 1)");
        FSDM->DB->ExecSql("CREATE TABLE LISTE (NO INT)");
        FSDM->DB->ExecSql("INSERT INTO LISTE VALUES (1), (2)");
    }
    TReportsEnv env;
    TRecordingMessageSink sink;
};

} // namespace

TEST_F(FastReport5Test, ExpressionFunctionsOfStoredDesigns)
{
    Program().AccountingPeriodStart = QDate(2024, 1, 1);
    Program().AccountingPeriodEnd = QDate(2024, 12, 31);
    const QDateTime d1(QDate(2024, 3, 1), QTime(0, 0));
    const QDateTime d2(QDate(2024, 3, 31), QTime(23, 59));
    // PrepareForm returns a bare pointer to an object already parented to qApp. The unique_ptr may
    // still delete it, because a QObject leaves its parent's child list when it is destroyed.
    std::unique_ptr<TFFastReport5> host(TFFastReport5::PrepareForm({"7", "9"}, d1, d2, nullptr, nullptr, nullptr));
    EXPECT_EQ(host->parent(), qApp);
    // The table stored designs are written against, in its order.
    EXPECT_EQ(TFFastReport5::Functions().first().Declaration, "function SetMailExportInfo(a,b,c,d:string):string");
    EXPECT_EQ(TFFastReport5::Functions().last().Declaration, "function AktifSubeID:Variant");
    // Record ids are counted from zero: with {"7", "9"}, GetRecordId(1) is "9", and without an
    // argument it is the first, "7". AdoExec gives the number of rows changed, here both rows of
    // LISTE.
    const struct {
        const char* expression;
        QVariant expected;
    } cases[] = {
        {"Yaziyla(1234.5)", AmountInWords(1234.5)},
        {"GetRecordIds", QString("7,9")},
        {"GetRecordId(1)", QString("9")},
        {"GetRecordId", QString("7")},
        {"FilterStartDate", d1},
        {"FilterEndDate", d2},
        {"DonemBasiGetir", QDate(2024, 1, 1)},
        {"DonemSonuGetir", QDate(2024, 12, 31)},
        {"AdoExec('UPDATE LISTE SET NO = NO + 10')", 2},
    };
    for (const auto& c : cases)
        EXPECT_EQ(host->fr.Evaluate(c.expression), c.expected) << c.expression;
    // Two ids make 0 and 1 the only valid indexes. 2 is the first one past the end and -1 the
    // first one before the start; both raise instead of giving an empty value.
    for (const char* outside : {"GetRecordId(2)", "GetRecordId(-1)"})
        EXPECT_THROW(host->fr.Evaluate(outside), EFrxError) << outside;

    std::unique_ptr<TFFastReport5> single(TFFastReport5::PrepareForm({"0"}, {}, {}, nullptr, nullptr, nullptr));
    EXPECT_EQ(single->fr.Evaluate("GetRecordIds"), QString("0"));

    // A design from the central service runs no statement.
    single->AdoExecAllowed = false;
    // The flag is read when the expression is evaluated, so it can be cleared on a host that is
    // already prepared.
    EXPECT_THROW(single->fr.Evaluate("AdoExec('DELETE FROM LISTE')"), EFrxError);
    // The earlier UPDATE changed values but not the number of rows, so a count of 2 shows that the
    // DELETE never reached the table.
    EXPECT_EQ(FSDM->DB->OpenQuery("SELECT COUNT(*) FROM LISTE").value(0, 0).toInt(), 2);
}

TEST_F(FastReport5Test, InvoiceScriptsAreSwitchedOffOnlyUnderTheCodeControl)
{
    // What sets the two datasets apart is their columns: FATURA has ISINVOICE, LISTE does not.
    TDDSet invoice, list;
    invoice.CommandText = "SELECT * FROM FATURA";
    invoice.Open();
    list.CommandText = "SELECT * FROM LISTE";
    list.Open();
    // The layout carries both things the rule acts on: a query stored as active and a script that
    // declares OnAfterPrint.
    const QByteArray layout = FrxLayout(
        FrxBand("TfrxReportTitle", "ReportTitle1", 0, 20, FrxMemo("M", "x")), QString(),
        "<TfrxADOQuery Name=\"ADOQuery1\" Active=\"True\" SQL.Text=\"SELECT 1\"/>",
        "ScriptText.Text=\"procedure OnAfterPrint(S: String);&#13;&#10;begin&#13;&#10;end;&#13;&#10;begin&#13;&#10;end.\"");
    // The script is blanked only when all three conditions hold: the control is "1", the form is
    // open and the dataset is the invoice. Each of the other rows breaks one of them.
    const struct {
        const char* control;
        bool formOpen;
        bool invoiceDataset;
        bool blanked;
    } cases[] = {
        {"Znq", true, true, false},
        {"1", true, true, true},
        {"1", false, true, false},
        {"1", true, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.control << c.formOpen << c.invoiceDataset);
        // Without this a value cached in the previous pass could hide the one written next.
        ClearSettingCache();
        WriteSetting("Zenkora", "Fatura Kod Kontrol Aktif", c.control);
        std::unique_ptr<QWidget> form;
        if (c.formOpen) {
            // The form is never shown. Existing under this object name is enough for it to count
            // as open.
            form = std::make_unique<QWidget>();
            form->setObjectName("FOtelFatura");
        }
        std::unique_ptr<TFFastReport5> host(
            TFFastReport5::PrepareForm({"1"}, {}, {}, c.invoiceDataset ? &invoice : &list, nullptr, nullptr));
        host->fr.LoadFromBytes(layout);
        ASSERT_TRUE(host->PrepareReport());
        EXPECT_EQ(host->fr.HasProcedure("OnAfterPrint"), !c.blanked);
        TFrxObject* query = host->fr.FindObject("ADOQuery1");
        ASSERT_NE(query, nullptr);
        // The default is true, so a missing Active would read as on. The blanked case therefore
        // passes only if the property was really set to false.
        EXPECT_EQ(query->BoolProp("Active", true), !c.blanked);
    }
}
