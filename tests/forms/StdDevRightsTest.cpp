// The rights of the standard list form hold on every road to the data: the list edited
// in place, the record page's editors with a save on navigation, and the paste import.
// Each user kind tries each road on the real form over a real embedded database.
#include "DDSet.h"
#include "FSDM.h"
#include "GridModel.h"
#include "GridView.h"
#include "ProgramValues.h"
#include "RecordingMessageSink.h"
#include "Rights.h"
#include "SchemaTables.h"
#include "Settings.h"
#include "StdAdoRecordControls.h"
#include "StdDev.h"
#include "StdDevFixture.h"
#include "TestFSDM.h"

#include <QAction>
#include <QApplication>
#include <QTabWidget>
#include <algorithm>
#include <gtest/gtest.h>

namespace {

struct TUser {
    const char* name;
    int insert;   // EKLE
    int modify;   // YENILE
};

const TUser kInsertOnly{"insert-only", 1, 0};
const TUser kModifyOnly{"modify-only", 0, 1};
const TUser kViewOnly{"view-only", 0, 0};

class StdDevRightsTest : public ::testing::TestWithParam<TUser> {
protected:
    void SetUp() override
    {
        ClearSettingCache();
        ClearRightsCache();
        CreateFormTables(t.db());
        CreateRightsTable(t.db());
        t.db().exec("CREATE TABLE KARTLAR (KARTID INT PRIMARY KEY, KODU NVARCHAR(10), ADI NVARCHAR(40))");
        t.db().exec("INSERT INTO KARTLAR (KARTID, KODU, ADI) VALUES (1, 'K1', 'Birinci'), (2, 'K2', 'İkinci')");
        t.db().exec("INSERT INTO SAYACLAR (TABLENAME, SIRANO) VALUES ('KARTLAR', 100)");
        const TUser& u = GetParam();
        t.db().exec("INSERT INTO USERD (KODU,FORM,LISTE,EKLE,YENILE,SIL,SEC,COGALT,YAZDIR,RAPOR,DETAY,GORUNTULE) "
                    "VALUES ('KASA','Kartlar',1,?,?,0,1,0,1,1,1,1)",
                    {u.insert, u.modify});
        Program().RightsOn = true;
        Program().ModuleCode = 8;
        FSDM->User = "ali";
        FSDM->UserG = "KASA";
    }
    void TearDown() override
    {
        f.reset();
        Program().RightsOn = false;
        ClearSettingCache();
        ClearRightsCache();
    }
    void open(bool recordPage)
    {
        t.db().exec("DELETE FROM FORMLAR");
        t.db().exec("INSERT INTO FORMLAR (FORMADI, KAYITSAYFASIAKTIF) VALUES ('FKARTLAR', ?)", {recordPage ? 1 : 0});
        f = ShowKartForm();
        ASSERT_EQ(bool(f->TSR), recordPage);
    }
    QString name(int id)
    {
        return t.db().company().OpenQuery("SELECT ADI FROM KARTLAR WHERE KARTID = ?", {id}).value(0, 0).toString();
    }
    // The list's column of ADI.
    int nameColumn()
    {
        TDatasetTableModel* model = f->cxStdGrid->Model();
        for (int c = 0; c < model->columnCount(); ++c)
            if (model->FieldOfColumn(c) && model->FieldOfColumn(c)->FieldName() == "ADI")
                return c;
        return -1;
    }
    int rows() { return t.db().company().OpenQuery("SELECT COUNT(*) FROM KARTLAR").value(0, 0).toInt(); }
    void run(QAction* a)
    {
        QApplication::processEvents();
        a->trigger();
    }
    // The record page's editor of ADI, typed into as a person does.
    void typeOnRecordPage(const QString& text)
    {
        auto* editor = f->TSR->findChild<TDBFieldEdit*>("DBEADI");
        if (!editor)
            editor = new TDBFieldEdit(f->tDBG, "ADI", f->TSR);
        editor->setFocus();
        editor->setText(text);
        editor->setModified(true);
        emit editor->editingFinished();
    }

    TTestFSDM t;
    TRecordingMessageSink sink;
    std::unique_ptr<TKartForm> f;
};

// Without a record page the list is where rows change: an existing row only with the
// modify right, whatever the insert right makes of the grid.
TEST_P(StdDevRightsTest, InPlaceEditOfAnExistingRow)
{
    open(false);
    const bool may = GetParam().modify;
    TDatasetTableModel* model = f->cxStdGrid->Model();
    const int shown = nameColumn();
    ASSERT_GE(shown, 0);
    model->setData(model->index(0, shown), "BirinciX", Qt::EditRole);
    f->tDBG->SetRecNo(2);   // leaving the row saves it
    if (f->tDBG->State() != TDataSetState::dsBrowse)
        f->tDBG->Post();
    EXPECT_EQ(name(1), may ? "BirinciX" : "Birinci");
}

// Without a record page a row is added in the list: "Ekle", its cells typed, "Kaydet".
// The right to add alone suffices, and opens only the added row to typing.
TEST_P(StdDevRightsTest, AddAndSaveInTheList)
{
    open(false);
    const bool may = GetParam().insert;
    QApplication::processEvents();
    ASSERT_EQ(f->AEkle->isEnabled(), may);
    if (!may)
        return;
    run(f->AEkle);
    TDatasetTableModel* model = f->cxStdGrid->Model();
    const int shown = nameColumn();
    ASSERT_GE(shown, 0);
    const int added = f->tDBG->ViewCurrentRow();
    ASSERT_EQ(f->tDBG->State(), TDataSetState::dsInsert);
    EXPECT_TRUE(model->setData(model->index(added, shown), "Eklenen", Qt::EditRole));
    EXPECT_EQ(bool(model->flags(model->index(added == 0 ? 1 : 0, shown)) & Qt::ItemIsEditable), GetParam().modify);
    f->UpdateActions();
    ASSERT_TRUE(f->AKaydet->isEnabled());
    run(f->AKaydet);
    EXPECT_EQ(rows(), 3);
    EXPECT_EQ(t.db().company().OpenQuery("SELECT COUNT(*) FROM KARTLAR WHERE ADI = 'Eklenen'").value(0, 0).toInt(), 1);
}

// "Göster" only shows the record: typing and moving on with "Sonraki Kayıt" changes
// nothing. "Yenile" edits where the right allows, and so does typing after
// "Listeden Oto Edit".
TEST_P(StdDevRightsTest, RecordPageEdit)
{
    open(true);
    const bool may = GetParam().modify;
    f->tDBG->SetRecNo(1);
    run(f->AGor);
    ASSERT_EQ(f->PC->currentWidget(), f->TSR.data());
    typeOnRecordPage("BirinciX");
    run(f->ASonraki);
    EXPECT_EQ(name(1), "Birinci");
    EXPECT_EQ(f->tDBG->State(), TDataSetState::dsBrowse);

    // Asking to edit: the command, or a double click on the list when it is disabled.
    f->tDBG->SetRecNo(1);
    QApplication::processEvents();
    EXPECT_EQ(f->AYenile->isEnabled(), may);
    if (may)
        run(f->AYenile);
    else
        emit f->cxStdGrid->View()->doubleClicked(f->cxStdGrid->Model()->index(0, 0));
    typeOnRecordPage("BirinciY");
    run(f->ASonraki);
    EXPECT_EQ(name(1), may ? "BirinciY" : "Birinci");
    if (!may)
        EXPECT_EQ(sink.lastText(), "Yetkiniz Yok");

    // Auto-edit from the list: typing starts the edit, where the right allows.
    f->tDBG->SetRecNo(2);
    run(f->AOtoEdit);
    typeOnRecordPage("İkinciZ");
    run(f->AOnceki);
    EXPECT_EQ(name(2), may ? "İkinciZ" : "İkinci");
}

// Pasted rows are new rows: only with the insert right.
TEST_P(StdDevRightsTest, PasteImport)
{
    open(true);
    const bool may = GetParam().insert;
    f->ClipboardText = [] { return QStringLiteral("KODU\tADI\r\nP1\tYapıştırılan\r\n"); };
    run(f->AExceldenOku);
    EXPECT_EQ(rows(), may ? 3 : 2);
    if (!may)
        EXPECT_EQ(sink.lastText(), "Yetkiniz Yok");
}

INSTANTIATE_TEST_SUITE_P(Users, StdDevRightsTest, ::testing::Values(kInsertOnly, kModifyOnly, kViewOnly),
                         [](const ::testing::TestParamInfo<TUser>& i) {
                             std::string n = i.param.name;
                             std::replace(n.begin(), n.end(), '-', '_');
                             return n;
                         });

} // namespace
