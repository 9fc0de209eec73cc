/*
 * Builds a browse-only list over one dataset and adds a record page with two commands for the
 * current row. The constructor turns a single column table into both the dataset fields and the
 * grid columns, then creates the page's widgets and connects them. From then on a data change
 * leads to RecordNoShow, which copies the current row into the read-only edits. The two commands
 * read the row straight from the dataset, not from the edits, and act by its ISLEM value: SIL rows
 * can be put back into their table, SQL rows can be sent to the designer.
 */
#include "LogList.h"

#include "DDSet.h"
#include "FSDM.h"
#include "Messages.h"
#include "PasswordDialogs.h"
#include "RaporTas.h"
#include "RecordRestore.h"
#include "Translate.h"
#include "ZenkoraDB.h"

#include <QAction>
#include <QFontDatabase>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// One entry describes a column twice over: field, type and size go into the dataset's field
// definition, while width and inGrid go to ListColumn. The label serves both.
struct TLogColumn {
    const char* field;
    TFieldType type;
    int size;
    const char* label;
    int width;
    bool inGrid;
};

// The order here is the order of the fields and of the grid columns. ICERIK1 is the one memo, so
// it becomes a field without any grid column.
const TLogColumn kColumns[] = {
    {"LOGID", TFieldType::ftAutoInc, 0, "Log No", 50, false},
    {"TARIH", TFieldType::ftDateTime, 0, "Tarih", 80, true},
    {"SAAT", TFieldType::ftString, 11, "Saat", 60, true},
    {"KULLANICI", TFieldType::ftString, 15, "Kullanıcı", 100, true},
    {"ISLEM", TFieldType::ftString, 25, "İşlem", 70, true},
    {"TABLOADI", TFieldType::ftString, 15, "Table", 100, true},
    {"ICERIK1", TFieldType::ftWideMemo, 0, "ICERIK1", 100, false},
    {"KAYITNO", TFieldType::ftString, 50, "Kayıt No", 80, true},
    {"DEGISIKLIK", TFieldType::ftString, 100, "Değişiklik", 250, true},
};

QLineEdit* readOnlyEdit(QWidget* parent, const char* name)
{
    // The parent owns the edit, so nobody deletes it by hand.
    auto* e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    e->setReadOnly(true);
    return e;
}

} // namespace

// The base constructor has already made tDBG, cxStdGrid, Panel3 and SMenu, which are filled in
// here.
TFLog::TFLog(QWidget* parent) : TFStdDev(parent)
{
    setObjectName(QStringLiteral("FLog"));
    setWindowTitle(QStringLiteral("Log Listesi"));
    tDBG->eTableName = QStringLiteral("LOGLISTESI");
    tDBG->eOrder = QStringLiteral("TARIH DESC,SAAT DESC");
    // With no update kind allowed, the dataset has no insert, change or delete to write back.
    tDBG->eAllowedUpdateKinds = {};
    QList<TGridColumn> columns;
    for (const TLogColumn& c : kColumns) {
        TFieldDef def(QString::fromLatin1(c.field), c.type, c.size);
        def.DisplayLabel = QString::fromUtf8(c.label);
        def.ReadOnly = true;
        tDBG->AddField(def);
        // The memo text is long and has its own place in DBMemo1, so it gets a field but no
        // column.
        if (c.type != TFieldType::ftWideMemo)
            columns << ListColumn(def.FieldName, def.DisplayLabel, c.width, c.inGrid);
    }
    cxStdGrid->Model()->SetColumns(columns);

    // Record page: the row's edits, its field lines and the restore button.
    auto* box = new QGridLayout();
    auto label = [this](const char* text) { return new QLabel(QString::fromUtf8(text), Panel3); };
    ETarih = readOnlyEdit(Panel3, "ETarih");
    ESaat = readOnlyEdit(Panel3, "ESaat");
    ETablo = readOnlyEdit(Panel3, "ETablo");
    EKullanici = readOnlyEdit(Panel3, "EKullanici");
    EDegisiklik = readOnlyEdit(Panel3, "EDegisiklik");
    box->addWidget(label("Tarih"), 0, 0);
    box->addWidget(ETarih, 0, 1);
    box->addWidget(label("Saat"), 0, 2);
    box->addWidget(ESaat, 0, 3);
    box->addWidget(label("Dosya"), 1, 0);
    box->addWidget(ETablo, 1, 1);
    box->addWidget(label("Kullanıcı"), 1, 2);
    box->addWidget(EKullanici, 1, 3);
    box->addWidget(label("Değişiklik"), 2, 0);
    box->addWidget(EDegisiklik, 2, 1, 1, 3);
    DBMemo1 = new QPlainTextEdit(Panel3);
    DBMemo1->setObjectName(QStringLiteral("DBMemo1"));
    DBMemo1->setReadOnly(true);
    // Without wrapping, and in a fixed-width font, each logged line stays one line and columns of
    // text stay aligned.
    DBMemo1->setLineWrapMode(QPlainTextEdit::NoWrap);
    DBMemo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    DBMemo1->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    box->addWidget(DBMemo1, 3, 0, 1, 4);
    auto* buttons = new QHBoxLayout();
    BOnceki = new QPushButton(QStringLiteral("<"), Panel3);
    BOnceki->setObjectName(QStringLiteral("BOnceki"));
    BSonraki = new QPushButton(QStringLiteral(">"), Panel3);
    BSonraki->setObjectName(QStringLiteral("BSonraki"));
    SpeedButton1 = new QPushButton(QStringLiteral("Silinen Kayıdı Geri Al"), Panel3);
    SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
    buttons->addWidget(BOnceki);
    buttons->addWidget(BSonraki);
    buttons->addStretch(1);
    buttons->addWidget(SpeedButton1);
    box->addLayout(buttons, 4, 0, 1, 4);
    // Index 0 puts the page above whatever the panel's layout already holds, and stretch 1 gives
    // it the spare height.
    if (auto* panelLayout = qobject_cast<QVBoxLayout*>(Panel3->layout()))
        panelLayout->insertLayout(0, box, 1);
    connect(BOnceki, &QPushButton::clicked, this, [this] { RunGuarded([this] { Navigate(TMove::Prior); }); });
    connect(BSonraki, &QPushButton::clicked, this, [this] { RunGuarded([this] { Navigate(TMove::Next); }); });
    connect(SpeedButton1, &QPushButton::clicked, this, [this] { RunGuarded([this] { SpeedButton1Click(); }); });
    // Connected after the edits exist, because the handler writes into them.
    connect(tDBG, &TDDSet::dataChanged, this, [this] { RecordNoShow(); });

    SQLRaporTasarimaGonder = AddFormAction("SQLRaporTasarimaGonder", QStringLiteral("SQL Rapor Tasarıma Gönder"),
                                           [this] { SQLRaporTasarimaGonderClick(); });
    SMenu->addAction(SQLRaporTasarimaGonder);
}

void TFLog::FormShow()
{
    // The base runs first, so that nothing it sets can overwrite the rights and switches turned
    // off below.
    TFStdDev::FormShow();
    // A log is never written from here: no adding, deleting or copying of its rows.
    YetkiEkle = YetkiSil = YetkiCogalt = false;
    for (QAction* a : {AEkle, ASil, ACogalt})
        a->setEnabled(false);
    cxStdGrid->Model()->SetEditable(false);
    AutoEdit = false;
    // Fills the page for the row that is current at opening, without waiting for a data change.
    RecordNoShow();
}

void TFLog::RecordNoShow()
{
    TFStdDev::RecordNoShow();
    // ETarih is null until the constructor has built the page, and a call before that has nothing
    // to fill.
    if (!ETarih)
        return;
    // On a closed or empty dataset every text becomes empty, so the page does not keep the values
    // of an earlier row. The fields are not read in that case.
    const bool row = tDBG->Active() && !tDBG->IsEmpty();
    auto text = [&](const char* field) { return row ? tDBG->FieldByName(QString::fromLatin1(field))->AsString() : QString(); };
    ETarih->setText(text("TARIH"));
    ESaat->setText(text("SAAT"));
    ETablo->setText(text("TABLOADI"));
    EKullanici->setText(text("KULLANICI"));
    EDegisiklik->setText(text("DEGISIKLIK"));
    DBMemo1->setPlainText(text("ICERIK1"));
}

// The steps run from the password through the kind of row and the table name to the insert. A row
// of the wrong kind is thrown as an error, whereas an unknown table or a failed insert is shown
// with its reason and ends the command.
void TFLog::SpeedButton1Click()
{
    if (!AskSystemPassword())
        return;
    // The order of the tests matters: the field is read only once the dataset is known to be open
    // and to hold a row. Trimming lets a padded "SIL " match.
    if (!tDBG->Active() || tDBG->IsEmpty() ||
        tDBG->FieldByName(QStringLiteral("ISLEM"))->AsString().trimmed() != QLatin1String("SIL"))
        throw std::runtime_error(TranslateText(QStringLiteral("Sadece Silinen LOG kayıtları için kullanılabilir.")).toStdString());
    auto fail = [](const QString& reason) {
        ShowMsg(TranslateText(QStringLiteral("Silinen kayıt tabloya tekrar eklenemedi. Nedeni : ")) + reason);
    };
    // The table lookup and the insert both use the list's own connection, so they work on the same
    // database.
    TZenkoraDB* db = tDBG->EffectiveConnection();
    // Only a table the database has takes the row back; the logged name is never SQL.
    const QString logged = tDBG->FieldByName(QStringLiteral("TABLOADI"))->AsString();
    const QString table = RestorableTable(*db, logged);
    if (table.isEmpty()) {
        fail(TranslateText(QStringLiteral("Tablo bulunamadı : ")) + logged);
        return;
    }
    // Just these two exception types become a message; others pass on to the caller. The success
    // message is reached only if the restore did not throw.
    try {
        RestoreLoggedRecord(*db, table, tDBG->FieldByName(QStringLiteral("ICERIK1"))->AsString());
    } catch (const EDatabaseError& e) {
        fail(e.message());
        return;
    } catch (const ERestoreValueError& e) {
        fail(QString::fromUtf8(e.what()));
        return;
    }
    ShowMsg(TranslateText(QStringLiteral("Silinen kayıt tabloya tekrar eklendi.")));
}

void TFLog::SQLRaporTasarimaGonderClick()
{
    // Unlike the restore command, this one returns silently on a row of another kind, and it does
    // so before asking for a password.
    if (!tDBG->Active() || tDBG->IsEmpty() ||
        tDBG->FieldByName(QStringLiteral("ISLEM"))->AsString().trimmed() != QLatin1String("SQL"))
        return;
    if (!AskOperationPassword(QStringLiteral("Rapor Tasarıma Giriş Şifresi"), QString()))
        return;
    QString sql = tDBG->FieldByName(QStringLiteral("ICERIK1"))->AsString();
    // Every double quote becomes a single one, so NAME="A" reaches the designer as NAME='A'.
    sql.replace(u'"', u'\'');
    ShowRaporTas({sql}, this);
}
