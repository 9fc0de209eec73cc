/*
 * Builds the list that edits USERD rights rows and the SQL that adds the rows still lacking. The
 * form whose rights are edited comes from Program().RightsFormCaption, which supplies the heading,
 * the FORM value of new rows and the name put into the insert statements. The menu commands either
 * change the current row through the dataset or, after a confirmation, write to the database
 * directly and reopen the list.
 */
#include "RightsListForm.h"

#include "DDSet.h"
#include "Messages.h"
#include "ProgramValues.h"
#include "Rights.h"
#include "SqlHelpers.h"
#include "Translate.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QVBoxLayout>

namespace {

// The two arrays run in parallel: entry i of kRightCaptions is the label of field kRights[i]. The
// constructor's loop counts to 9, so a new right needs an entry in both, a higher count there and
// a place in both insert statements.
const char* const kRights[] = {"LISTE", "EKLE", "YENILE", "SIL", "SEC", "COGALT", "YAZDIR", "DETAY", "RAPOR"};
const char* const kRightCaptions[] = {"Liste", "Ekle", "Yenile", "Sil", "Seç", "Çoğalt", "Yazdır", "Detay", "Listele"};

} // namespace

// The level YETKISI opens rights step by step: LISTE from 1, EKLE from 2, YENILE and COGALT from
// 3, SIL from 4, while SEC, YAZDIR, DETAY and RAPOR are given at every level. Level 3 thus yields
// 1,1,1,0,1,1,1,1,1 in column order. A NULL level falls to ELSE and gets only the four fixed
// rights.
QString GroupRightsInsertSql(const QString& form)
{
    const QString name = SqlQuote(form);
    return QStringLiteral("INSERT INTO USERD (KODU,FORM,LISTE,EKLE,YENILE,SIL,SEC,COGALT,YAZDIR,DETAY,RAPOR)  SELECT KODU,") +
           name +
           QStringLiteral(",CASE WHEN YETKISI>=1 THEN 1 ELSE 0 END, CASE WHEN YETKISI>=2 THEN 1 ELSE 0 END, CASE WHEN "
                          "YETKISI>=3 THEN 1 ELSE 0 END, CASE WHEN YETKISI>=4 THEN 1 ELSE 0 END,1,CASE WHEN YETKISI>=3 "
                          "THEN 1 ELSE 0 END,1,1,1 FROM [USER] WHERE ISNULL(YGRUBU,0)<>0 AND  KODU NOT IN (SELECT KODU "
                          "FROM USERD WHERE FORM=") +
           name + QLatin1Char(')');
}

// The YGRUBU test is the exact opposite of the one in GroupRightsInsertSql, with NULL counted as
// 0, so a [USER] row is served by one of the two statements and not by both.
QString UserRightsInsertSql(const QString& form)
{
    // The NOT IN test compares with the very text inserted, so a second run finds the
    // rows of the first one whatever letters the caption has.
    const QString name = SqlQuote(form);
    return QStringLiteral("INSERT INTO USERD (KODU,FORM,LISTE,EKLE,YENILE,SIL,SEC,COGALT,YAZDIR,DETAY,RAPOR)  SELECT KODU,") +
           name +
           QStringLiteral(",1,1,1,1,1,1,1,1,1 FROM [USER] WHERE (YGRUBU=0 OR YGRUBU IS NULL ) AND  KODU NOT IN (SELECT "
                          "KODU FROM USERD WHERE FORM=") +
           name + QLatin1Char(')');
}

TFYetkiTDev::TFYetkiTDev(QWidget* parent) : TFStdDev(parent)
{
    setObjectName(QStringLiteral("FYetkiTDev"));
    setWindowTitle(QStringLiteral("Yetki Tanımlama"));
    tDBG->eTableName = QStringLiteral("USERD");
    tDBG->eOrder = QStringLiteral("KODU");

    tUser = new TDDSet(this);
    tUser->setObjectName(QStringLiteral("tUser"));
    tUser->CommandText = QStringLiteral("SELECT  * FROM [USER] ORDER BY ADI ");
    tDBG->AddField(TFieldDef(QStringLiteral("USERDID"), TFieldType::ftAutoInc));
    tDBG->AddField(TFieldDef(QStringLiteral("USERID"), TFieldType::ftInteger));
    tDBG->AddField(TFieldDef(QStringLiteral("FGRUBU"), TFieldType::ftString, 15));
    TFieldDef kodu(QStringLiteral("KODU"), TFieldType::ftString, 15);
    kodu.DisplayLabel = QStringLiteral("Grup Kodu");
    tDBG->AddField(kodu);
    TFieldDef adi(QStringLiteral("ADI"), TFieldType::ftString, 30);
    // ADI is not stored in USERD: the row's KODU is looked up in tUser and the ADI found there is
    // shown.
    adi.FieldKind = TFieldKind::fkLookup;
    adi.DisplayLabel = QStringLiteral("Grup Adı");
    adi.LookupDataSet = tUser;
    adi.KeyFields = QStringLiteral("KODU");
    adi.LookupKeyFields = QStringLiteral("KODU");
    adi.LookupResultField = QStringLiteral("ADI");
    tDBG->AddField(adi);
    TFieldDef form(QStringLiteral("FORM"), TFieldType::ftString, 50);
    form.DisplayLabel = QStringLiteral("Form Adı");
    tDBG->AddField(form);
    QList<TGridColumn> columns{ListColumn(QStringLiteral("USERDID"), QStringLiteral("USERDID"), 50, false),
                               ListColumn(QStringLiteral("USERID"), QStringLiteral("USERID"), 50, false),
                               ListColumn(QStringLiteral("FGRUBU"), QStringLiteral("FGRUBU"), 50, false),
                               ListColumn(QStringLiteral("KODU"), QStringLiteral("Grup Kodu"), 65),
                               ListColumn(QStringLiteral("ADI"), QStringLiteral("Grup Adı"), 124),
                               ListColumn(QStringLiteral("FORM"), QStringLiteral("Form Adı"), 124)};
    // One boolean field and one grid column per right, in array order. The captions are read as
    // UTF-8 because they hold Turkish letters; the field names are plain ASCII.
    for (int i = 0; i < 9; ++i) {
        TFieldDef right(QString::fromLatin1(kRights[i]), TFieldType::ftBoolean);
        right.DisplayLabel = QString::fromUtf8(kRightCaptions[i]);
        tDBG->AddField(right);
        columns << ListColumn(right.FieldName, right.DisplayLabel, 50);
    }
    cxStdGrid->Model()->SetColumns(columns);
    tDBG->OnNewRecord = [](TDDSet* ds) {
        ds->FieldByName(QStringLiteral("FORM"))->SetValue(Program().RightsFormCaption);
    };

    Panel1 = new QLabel(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setAlignment(Qt::AlignCenter);
    if (auto* box = qobject_cast<QVBoxLayout*>(layout()))
        box->insertWidget(0, Panel1);

    KullanclarEkle1 = AddFormAction("KullanclarEkle1", QStringLiteral("Kullanıcıları Ekle"), [this] { KullanclarEkle1Click(); });
    GruplarEkle1 = AddFormAction("GruplarEkle1", QStringLiteral("Grupları Ekle"), [this] { GruplarEkle1Click(); });
    HepsiniVer1 =
        AddFormAction("HepsiniVer1", QStringLiteral("Kullanıcıya Tüm Yetkileri Ver"), [this] { SetAllRights(true); });
    mYetkileriAl1 =
        AddFormAction("mYetkileriAl1", QStringLiteral("Kullanıcıdan Tüm Yetkileri Al"), [this] { SetAllRights(false); });
    for (QAction* a : {KullanclarEkle1, GruplarEkle1, HepsiniVer1, mYetkileriAl1})
        SMenu->addAction(a);
    KullanclarEkle1->setVisible(false);
}

void TFYetkiTDev::FormShow()
{
    TFStdDev::FormShow();
    // Put together at show time rather than in the constructor, so the heading names the form that
    // is current when the window opens.
    Panel1->setText(Program().RightsFormCaption + QLatin1Char(' ') + TranslateText(QStringLiteral("Yetkileri")));
}

void TFYetkiTDev::SetAllRights(bool on)
{
    // The command works on the current row, so a closed or empty list is refused with an exception
    // before anything is changed.
    if (!tDBG->Active() || tDBG->IsEmpty())
        throw std::runtime_error(TranslateText(on ? QStringLiteral("Önce Grup ve Kullanıcıları Ekleyiniz...")
                                                  : QStringLiteral("Önce Grup ve Kullaıcıları Ekleyiniz..."))
                                     .toStdString());
    // A row already being edited or inserted stays in that state, and its pending changes are
    // saved together with the rights.
    if (tDBG->State() == TDataSetState::dsBrowse)
        tDBG->Edit();
    for (const char* right : kRights)
        tDBG->FieldByName(QString::fromLatin1(right))->SetValue(on);
    // Saved before moving on; repeating the command then works down the list row by row.
    PostGrid();
    tDBG->Next();
}

// Shared by both add commands, which differ only in the question and in the function that builds
// the SQL. Declining the question leaves the database and the list as they are.
void TFYetkiTDev::insertRights(const QString& question, QString (*sql)(const QString&))
{
    if (!ConfirmMsg(question))
        return;
    const QString caption = Program().RightsFormCaption;
    // Runs once for the caption and once for the matching menu name, as rights are kept under
    // both. Codes that already have a row for a name are skipped, so a repeated run adds only what
    // is lacking.
    ExecSqlTimed(sql(caption), tDBG->EffectiveConnection());
    ExecSqlTimed(sql(RightsMenuFormName(caption)), tDBG->EffectiveConnection());
    // The inserts went past the dataset, so it has to be reopened to show the new rows.
    tDBG->Close();
    tDBG->Open();
}

void TFYetkiTDev::GruplarEkle1Click()
{
    insertRights(QStringLiteral("Listede Olmayan Gruplar Eklenecektir; Emin misiniz ?"), GroupRightsInsertSql);
}

void TFYetkiTDev::KullanclarEkle1Click()
{
    insertRights(QStringLiteral("Listede Olmayan Kullanıcılar Eklenecektir; Emin misiniz ?"), UserRightsInsertSql);
}
