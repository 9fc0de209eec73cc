/*
 * Shows the RT_USERRIGHTS rows in an editable grid, where lookup fields turn the stored group code
 * and report id into names. The report number is held in one file-level variable that all
 * instances share: FormShow takes it from the list's filter, and the command that adds missing
 * groups puts it into its INSERT. A filter meant to name the report must therefore be on tDBG
 * before the form is shown. The delegate offers user groups alone for the code column and writes
 * the chosen code back to the model.
 */
#include "ReportUserRights.h"

#include "DDSet.h"
#include "FSDM.h"
#include "GridModel.h"
#include "SqlHelpers.h"
#include "ZenkoraDB.h"

#include <QAction>
#include <QComboBox>
#include <QTableView>
#include <QMenu>

QPointer<TFReportUserRights> FReportUserRights;

namespace {

// Outlives each form instance, so a showing without a matching filter goes on with the report of
// the one before.
int g_reportId = 0;

} // namespace

// The id goes in twice, as the REPORTID of the new rows and as the limit of the subquery. A group
// that already has a row for the report is passed over whatever its RIGHTS, so a second run adds
// nothing. ISNULL in the subquery matters: a single NULL in a NOT IN list makes the test fail for
// every group, and no row would be inserted.
QString ReportGroupRightsInsertSql(int reportId)
{
    const QString id = QString::number(reportId);
    return QStringLiteral("INSERT INTO ZOZIDEDORE..RT_USERRIGHTS (USERCODE,RIGHTS,REPORTID) SELECT KODU,1,") + id +
           QStringLiteral(" FROM [USER] WHERE ISNULL(YGRUBU,0)=1 ") +
           QStringLiteral(" AND KODU NOT IN(SELECT DISTINCT ISNULL(USERCODE,'') FROM ZOZIDEDORE..RT_USERRIGHTS WHERE REPORTID=") +
           id + QStringLiteral(")");
}

QWidget* TReportGroupDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const
{
    auto* box = new QComboBox(parent);
    box->setObjectName(QStringLiteral("cbUserGroup"));
    // The query runs at each opening of the editor. A group with code S1 and name Sales is shown
    // as "Sales (S1)", while the item's data is the bare code that the cell stores.
    const TQueryResult groups =
        FSDM->DB->OpenQuery(QStringLiteral("SELECT KODU, ADI FROM [USER] WHERE YGRUBU=1 ORDER BY ADI"));
    for (int r = 0; r < groups.rowCount(); ++r)
        box->addItem(groups.value(r, 1).toString() + QStringLiteral(" (") + groups.value(r, 0).toString() + u')',
                     groups.value(r, 0));
    return box;
}

void TReportGroupDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    auto* box = static_cast<QComboBox*>(editor);
    // findData gives -1 for an empty code or one that is no user group, and the box then opens
    // with nothing chosen.
    box->setCurrentIndex(box->findData(index.data(Qt::EditRole)));
}

void TReportGroupDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const
{
    auto* box = static_cast<QComboBox*>(editor);
    // With nothing chosen the cell is left alone, so a code the box does not offer survives
    // opening and closing the editor.
    if (box->currentIndex() >= 0)
        model->setData(index, box->currentData(), Qt::EditRole);
}

int TFReportUserRights::CurrentReportId()
{
    return g_reportId;
}

void TFReportUserRights::SetCurrentReportId(int id)
{
    g_reportId = id;
}

TFReportUserRights::TFReportUserRights(QWidget* parent) : TFStdDev(parent)
{
    setObjectName(QStringLiteral("FReportUserRights"));
    setWindowTitle(QStringLiteral("Rapor Yetkileri"));
    tDBG->eTableName = QStringLiteral("RT_USERRIGHTS");
    tDBG->Connection = FSDM ? FSDM->DBSetup : nullptr;

    tUser = new TDDSet(this);
    tUser->setObjectName(QStringLiteral("tUser"));
    tUser->CommandText = QStringLiteral("SELECT  * FROM [USER] ORDER BY ADI ");
    TRT_REPORTS = new TDDSet(this);
    TRT_REPORTS->setObjectName(QStringLiteral("TRT_REPORTS"));
    TRT_REPORTS->Connection = tDBG->Connection;
    TRT_REPORTS->CommandText = QStringLiteral("SELECT  * FROM [RT_REPORTS] WITH(NOLOCK) ");

    TFieldDef id(QStringLiteral("RT_USERRIGHTSID"), TFieldType::ftAutoInc);
    id.ReadOnly = true;
    tDBG->AddField(id);
    tDBG->AddField(LabelledField(QStringLiteral("USERCODE"), TFieldType::ftString, 15, QStringLiteral("Kullanıcı Grubu")));
    // Adds a field that is looked up, not stored: the row's `key` value is sought in `listKey` of
    // `list`, and `result` of the row found is shown. A USERCODE of S1 thus finds the [USER] row
    // with KODU S1 and shows its ADI.
    auto lookup = [this](const char* name, int size, const QString& label, TDDSet* list, const char* key,
                         const char* listKey, const char* result) {
        TFieldDef f(QString::fromLatin1(name), TFieldType::ftString, size);
        f.FieldKind = TFieldKind::fkLookup;
        f.DisplayLabel = label;
        f.LookupDataSet = list;
        f.KeyFields = QString::fromLatin1(key);
        f.LookupKeyFields = QString::fromLatin1(listKey);
        f.LookupResultField = QString::fromLatin1(result);
        tDBG->AddField(f);
    };
    lookup("USERGNAME", 30, QStringLiteral("Kullanıcı Grup Adı"), tUser, "USERCODE", "KODU", "ADI");
    lookup("RAPORADI", 100, QStringLiteral("Rapor Adı"), TRT_REPORTS, "REPORTID", "REPORTID", "TITLE");
    // Ticked is 1, not ticked 0.
    tDBG->AddField(LabelledField(QStringLiteral("RIGHTS"), TFieldType::ftBoolean, 0, QStringLiteral("Raporu Görsün")));
    // Also the key of the RAPORADI lookup, so the list needs this field even though users read the
    // title.
    tDBG->AddField(TFieldDef(QStringLiteral("REPORTID"), TFieldType::ftInteger));
    cxStdGrid->Model()->SetColumns({ListColumn(QStringLiteral("RT_USERRIGHTSID"), QStringLiteral("RT_USERRIGHTSID"), 50, false),
                                    ListColumn(QStringLiteral("USERCODE"), QStringLiteral("Kullanıcı Grubu"), 100),
                                    ListColumn(QStringLiteral("USERGNAME"), QStringLiteral("Kullanıcı Grup Adı"), 160),
                                    ListColumn(QStringLiteral("RAPORADI"), QStringLiteral("Rapor Adı"), 220),
                                    ListColumn(QStringLiteral("RIGHTS"), QStringLiteral("Raporu Görsün"), 90),
                                    ListColumn(QStringLiteral("REPORTID"), QStringLiteral("REPORTID"), 50, false)});

    // The column number is asked for after SetColumns, which defines the columns. The view does
    // not own its delegate, so the form is made its parent.
    cxStdGrid->View()->setItemDelegateForColumn(cxStdGrid->Model()->ColumnOfField(QStringLiteral("USERCODE")),
                                                new TReportGroupDelegate(this));

    KullaniciGruplariniEkle = AddFormAction("KullaniciGruplariniEkle", QStringLiteral("Kullanıcı Gruplarını Ekle"),
                                            [this] { KullaniciGruplariniEkleClick(); });
    bbislem->addAction(KullaniciGruplariniEkle);
}

void TFReportUserRights::FormShow()
{
    TFStdDev::FormShow();
    // "REPORTID=0" followed by the id: an empty id reads as report 0.
    if (tDBG->eFilter.contains(QLatin1String("REPORTID=0"))) {
        QString rest = tDBG->eFilter;
        // "REPORTID=012" leaves "012" and gives 12, and "REPORTID=0" gives 0. The whole rest must
        // be a number: with a further condition behind the id toInt fails and the report becomes
        // 0.
        rest.remove(QStringLiteral("REPORTID="));
        bool ok = false;
        const int id = rest.trimmed().toInt(&ok);
        g_reportId = ok ? id : 0;
    }
}

void TFReportUserRights::KullaniciGruplariniEkleClick()
{
    ExecSqlTimed(ReportGroupRightsInsertSql(g_reportId), FSDM->DB);
    // The rows were inserted by a statement of their own, past the dataset, so it is opened again
    // to read them.
    tDBG->Close();
    tDBG->Open();
}
