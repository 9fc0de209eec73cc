#include "ReportUserRights.h"

#include "DDSet.h"
#include "FSDM.h"
#include "GridModel.h"
#include "SqlHelpers.h"

#include <QAction>
#include <QMenu>

QPointer<TFReportUserRights> FReportUserRights;

namespace {

int g_reportId = 0;

} // namespace

QString ReportGroupRightsInsertSql(int reportId)
{
    const QString id = QString::number(reportId);
    return QStringLiteral("INSERT INTO ZOZIDEDORE..RT_USERRIGHTS (USERCODE,RIGHTS,REPORTID) SELECT KODU,1,") + id +
           QStringLiteral(" FROM [USER] WHERE ISNULL(YGRUBU,0)=1 ") +
           QStringLiteral(" AND KODU NOT IN(SELECT DISTINCT ISNULL(USERCODE,'') FROM ZOZIDEDORE..RT_USERRIGHTS WHERE REPORTID=") +
           id + QStringLiteral(")");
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
    TFieldDef group(QStringLiteral("USERGNAME"), TFieldType::ftString, 30);
    group.FieldKind = TFieldKind::fkLookup;
    group.DisplayLabel = QStringLiteral("Kullanıcı Grup Adı");
    group.LookupDataSet = tUser;
    group.KeyFields = QStringLiteral("USERCODE");
    group.LookupKeyFields = QStringLiteral("KODU");
    group.LookupResultField = QStringLiteral("ADI");
    tDBG->AddField(group);
    TFieldDef title(QStringLiteral("RAPORADI"), TFieldType::ftString, 100);
    title.FieldKind = TFieldKind::fkLookup;
    title.DisplayLabel = QStringLiteral("Rapor Adı");
    title.LookupDataSet = TRT_REPORTS;
    title.KeyFields = QStringLiteral("REPORTID");
    title.LookupKeyFields = QStringLiteral("REPORTID");
    title.LookupResultField = QStringLiteral("TITLE");
    tDBG->AddField(title);
    // Ticked is 1, not ticked 0.
    tDBG->AddField(LabelledField(QStringLiteral("RIGHTS"), TFieldType::ftBoolean, 0, QStringLiteral("Raporu Görsün")));
    tDBG->AddField(TFieldDef(QStringLiteral("REPORTID"), TFieldType::ftInteger));
    cxStdGrid->Model()->SetColumns({ListColumn(QStringLiteral("RT_USERRIGHTSID"), QStringLiteral("RT_USERRIGHTSID"), 50, false),
                                    ListColumn(QStringLiteral("USERCODE"), QStringLiteral("Kullanıcı Grubu"), 100),
                                    ListColumn(QStringLiteral("USERGNAME"), QStringLiteral("Kullanıcı Grup Adı"), 160),
                                    ListColumn(QStringLiteral("RAPORADI"), QStringLiteral("Rapor Adı"), 220),
                                    ListColumn(QStringLiteral("RIGHTS"), QStringLiteral("Raporu Görsün"), 90),
                                    ListColumn(QStringLiteral("REPORTID"), QStringLiteral("REPORTID"), 50, false)});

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
        rest.remove(QStringLiteral("REPORTID="));
        bool ok = false;
        const int id = rest.trimmed().toInt(&ok);
        g_reportId = ok ? id : 0;
    }
}

void TFReportUserRights::KullaniciGruplariniEkleClick()
{
    ExecSqlTimed(ReportGroupRightsInsertSql(g_reportId), FSDM->DB);
    tDBG->Close();
    tDBG->Open();
}
