/*
 * Builds the screen that maintains form definitions. The constructor declares the fields of the
 * FORMLAR dataset, its list columns and the defaults of a new row, then links a second dataset on
 * FORMDETAY to the current form name. It also lays out the record page, whose editors are tied to
 * FORMLAR fields by name through one binder. The constructor leaves the detail dataset closed: one
 * button opens it, and the other deletes its rows with direct SQL and re-reads it if it is open.
 * Both datasets share FORMADI as their link, so code on either side depends on that field.
 */
#include "FormList.h"

#include "DDSet.h"
#include "Messages.h"
#include "ProgramValues.h"
#include "SqlHelpers.h"
#include "StdDevLookups.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

// tDBG, cxStdGrid, cxStdRGrid and LC are used here without being created, so the base constructor
// must have made them by the time this body runs.
TFFormList::TFFormList(QWidget* parent) : TFStdDev(parent)
{
    setObjectName(QStringLiteral("FFormList"));
    setWindowTitle(QStringLiteral("Form Listesi"));
    tDBG->eTableName = QStringLiteral("FORMLAR");
    tDBG->eOrder = QStringLiteral("FORMADI");
    using enum TFieldType;
    // A plain row of the table below. Text is kept as char pointers so that the table can be
    // static, and is turned into QString in the loop.
    struct TDef {
        const char* name;
        TFieldType type;
        int size;
        const char* label;
    };
    // Size is a character count for the string fields and 0 for the numbers and memos. An empty
    // label still declares the field, only without a caption of its own.
    static const TDef defs[] = {
        {"FORMADI", ftString, 50, "Formun Adı"}, {"CAPTION", ftString, 100, "Formun Başlığı"},
        {"WSTATE", ftSmallint, 0, ""}, {"MAXKAYIT", ftInteger, 0, "Max Kayıt Sayısı"},
        {"LBASLIK", ftString, 100, "Liste Başlığı"}, {"KBASLIK", ftString, 100, "Kayıt Başlığı"},
        {"DBASLIK", ftString, 100, "Detay Başlığı"}, {"LGIRIS", ftSmallint, 0, ""}, {"DGIRIS", ftSmallint, 0, ""},
        {"TARIHALANI", ftString, 15, "Açılıştaki Tarih Alanı"}, {"TABALAN", ftString, 15, "Grup Alanı"},
        {"TABGENISLIK", ftInteger, 0, "Grup Genişliği"}, {"TABSQL", ftString, 250, "Grup SQl"},
        {"TABS", ftString, 150, "Gruplar"}, {"ETABLENAME", ftString, 50, "Table Adı"},
        {"EFILTER", ftString, 150, "Filtresi"}, {"ECOLUMNS", ftString, 100, "Alanları"},
        {"EORDER", ftString, 15, "Sıralaması"}, {"ZORUNLUALAN", ftString, 100, "Zorunlu Alanlar"},
        {"ETIKETLER", ftString, 250, "Değişen Etiketler"}, {"WIDTH", ftInteger, 0, "Genişlik"},
        {"HEIGHT", ftInteger, 0, "Yükseklik"}, {"ETIKETPASIF", ftInteger, 0, ""}, {"TASARIMAKTIF", ftInteger, 0, ""},
        {"DETAYTABLO", ftString, 30, "Tablo"}, {"DETAYKEY", ftString, 30, ""}, {"MASTERKEY", ftString, 30, ""},
        {"FSCRIPT", ftWideMemo, 0, ""}, {"SCRIPTEVENTS", ftWideMemo, 0, ""}, {"CLASSNAME", ftString, 50, "Class Name"},
        {"KAYITAKTIF", ftInteger, 0, ""}, {"TARIHARALIGI", ftInteger, 0, "Tarih Aralığı"}};
    // The names are plain ASCII, so Latin-1 is enough. The labels hold Turkish letters and must be
    // read as UTF-8, or "Formun Adı" would come out garbled.
    for (const TDef& d : defs) {
        TFieldDef def = LabelledField(QString::fromLatin1(d.name), d.type, d.size, QString::fromUtf8(d.label));
        // FORMADI alone is required: the detail rows are linked by it, and the mass delete below
        // selects by it.
        def.Required = def.FieldName == QLatin1String("FORMADI");
        tDBG->AddField(def);
    }
    cxStdGrid->Model()->SetColumns({ListColumn(QStringLiteral("FORMADI"), QStringLiteral("Formun Adı"), 150),
                                    ListColumn(QStringLiteral("CAPTION"), QStringLiteral("Formun Başlığı"), 200),
                                    ListColumn(QStringLiteral("MAXKAYIT"), QStringLiteral("Max Kayıt Sayısı"), 90),
                                    ListColumn(QStringLiteral("TARIHALANI"), QStringLiteral("Tarih Alanı"), 100),
                                    ListColumn(QStringLiteral("TABALAN"), QStringLiteral("Grup Alanı"), 100),
                                    ListColumn(QStringLiteral("ETABLENAME"), QStringLiteral("Table Adı"), 120)});
    // The handler already installed is kept and run first, so the defaults set below win where
    // both write the same field. It is captured by value because the local is gone when a row is
    // added.
    auto previous = tDBG->OnNewRecord;
    tDBG->OnNewRecord = [previous](TDDSet* ds) {
        // There may be no earlier handler, and an empty one must not be called.
        if (previous)
            previous(ds);
        ds->FieldByName(QStringLiteral("CLASSNAME"))->SetValue(QStringLiteral("TFStdDev"));
        ds->FieldByName(QStringLiteral("MAXKAYIT"))->SetValue(SqlNumber(Program().StdRowCount));
        ds->FieldByName(QStringLiteral("TASARIMAKTIF"))->SetValue(1);
    };

    // The designed fields of the current form, under the record page.
    tFormDetay = new TDDSet(this);
    tFormDetay->setObjectName(QStringLiteral("tFormDetay"));
    tFormDetay->eTableName = QStringLiteral("FORMDETAY");
    // The :FORMADI parameter is filled from the master dataset, so the detail rows follow the form
    // that is current in the list.
    tFormDetay->SetMasterSource(tDBG);
    tFormDetay->eMasterDetayFilter = QStringLiteral("FORMADI = :FORMADI");
    // The grid is attached while the dataset is still closed. It has no rows to show until
    // Panel5Click opens the dataset.
    cxStdRGrid->SetDataSet(tFormDetay);
    // Field names double as column captions here, all at width 80. A field added to the list needs
    // nothing else to appear.
    QList<TGridColumn> detail;
    for (const char* f : {"OBJEADI", "CLASSNAME", "PARENT", "TABLOADI", "ALANADI", "ALANTIPI", "UST", "SOL", "YUKSEKLIK",
                          "GENISLIK", "GORUNUR", "SIRALAMA", "SECIMLISTESI"})
        detail << ListColumn(QString::fromLatin1(f), QString::fromLatin1(f), 80);
    cxStdRGrid->Model()->SetColumns(detail);

    // The record page: the editors on four tabs.
    Binder = new TFieldBinder(tDBG, this);
    LC->show();
    // A Qt widget accepts one layout only, so LC must arrive here without one.
    auto* lcLayout = new QVBoxLayout(LC);
    lcLayout->setContentsMargins(0, 0, 0, 0);
    PCKayit = new QTabWidget(LC);
    PCKayit->setObjectName(QStringLiteral("PCKayit"));
    lcLayout->addWidget(PCKayit);

    auto* general = new QWidget(PCKayit);
    general->setObjectName(QStringLiteral("TSGenel"));
    auto* form = new QFormLayout(general);
    // Makes a bound editor and its row on the first tab. The object name is "E" plus the field, as
    // in "EFORMADI", and the editor is returned so that a caller can go on setting it up, as
    // DBASLIK does with its placeholder.
    auto edit = [&](const QString& label, const QString& f) {
        auto* e = Binder->Edit(new QLineEdit(general), f);
        e->setObjectName(QStringLiteral("E") + f);
        form->addRow(label, e);
        return e;
    };
    edit(QStringLiteral("Formun Adı"), QStringLiteral("FORMADI"));
    edit(QStringLiteral("Formun Başlığı"), QStringLiteral("CAPTION"));
    edit(QStringLiteral("Liste Başlığı"), QStringLiteral("LBASLIK"));
    edit(QStringLiteral("Kayıt Başlığı"), QStringLiteral("KBASLIK"));
    edit(QStringLiteral("Detay Başlığı"), QStringLiteral("DBASLIK"))->setPlaceholderText(QStringLiteral("(Gösterilecek Alan Adı)"));
    edit(QStringLiteral("Table Adı"), QStringLiteral("ETABLENAME"));
    edit(QStringLiteral("Filtresi"), QStringLiteral("EFILTER"));
    edit(QStringLiteral("Alanları"), QStringLiteral("ECOLUMNS"));
    edit(QStringLiteral("Sıralaması"), QStringLiteral("EORDER"));
    edit(QStringLiteral("Grup Alanı"), QStringLiteral("TABALAN"));
    edit(QStringLiteral("Grup Genişliği"), QStringLiteral("TABGENISLIK"));
    edit(QStringLiteral("Grup SQl"), QStringLiteral("TABSQL"));
    // This field gets a multi-line editor, so it is bound through Memo and added by hand; the
    // object name still follows the "E" plus field pattern.
    auto* tabs = Binder->Memo(new QPlainTextEdit(general), QStringLiteral("TABS"));
    tabs->setObjectName(QStringLiteral("ETABS"));
    form->addRow(QStringLiteral("Gruplar"), tabs);
    edit(QStringLiteral("Açılıştaki Tarih Alanı"), QStringLiteral("TARIHALANI"));
    // Each caption is paired with the number for the integer field, for example "Aylık" with 2.
    // Captions may be reordered or reworded, but the numbers belong to the stored rows and must
    // stay with their meaning.
    auto* range = Binder->Choice(new QComboBox(general), QStringLiteral("TARIHARALIGI"),
                                 {{QStringLiteral("Günlük"), 1}, {QStringLiteral("Aylık"), 2}, {QStringLiteral("Yıllık"), 3},
                                  {QStringLiteral("Bugünden AySonu"), 4}, {QStringLiteral("Muh Dönemlik"), 5}});
    range->setObjectName(QStringLiteral("ETARIHARALIGI"));
    form->addRow(QStringLiteral("Tarih Aralığı"), range);
    edit(QStringLiteral("Max Kayıt Sayısı"), QStringLiteral("MAXKAYIT"));
    edit(QStringLiteral("Zorunlu Alanlar"), QStringLiteral("ZORUNLUALAN"));
    edit(QStringLiteral("Değişen Etiketler"), QStringLiteral("ETIKETLER"));
    edit(QStringLiteral("Class Name"), QStringLiteral("CLASSNAME"));
    edit(QStringLiteral("Genişlik"), QStringLiteral("WIDTH"));
    edit(QStringLiteral("Yükseklik"), QStringLiteral("HEIGHT"));
    auto* size = new QGroupBox(QStringLiteral("Form Büyüklüğü"), general);
    size->setObjectName(QStringLiteral("RGWSTATE"));
    // Both radio buttons have the group box as parent, which is what makes Qt treat them as
    // mutually exclusive. They stand for 1 and 2 in WSTATE.
    auto* sizeRow = new QHBoxLayout(size);
    auto* normal = new QRadioButton(QStringLiteral("Normal"), size);
    normal->setObjectName(QStringLiteral("RBWSTATE1"));
    auto* maximum = new QRadioButton(QStringLiteral("Maximum"), size);
    maximum->setObjectName(QStringLiteral("RBWSTATE2"));
    sizeRow->addWidget(normal);
    sizeRow->addWidget(maximum);
    Binder->Radio({{normal, 1}, {maximum, 2}}, QStringLiteral("WSTATE"));
    form->addRow(size);
    // The fields behind these boxes are integers, so the binder is given 1 and 0 as the checked
    // and unchecked values. Object names are "C" plus the field.
    auto check = [&](const QString& label, const QString& f) {
        auto* c = Binder->Check(new QCheckBox(label, general), f, 1, 0);
        c->setObjectName(QStringLiteral("C") + f);
        form->addRow(c);
    };
    check(QStringLiteral("Listeden Giriş Yapılamasın"), QStringLiteral("LGIRIS"));
    check(QStringLiteral("Detay Listeden Giriş Yapılamasın"), QStringLiteral("DGIRIS"));
    check(QStringLiteral("Etiket Pasif"), QStringLiteral("ETIKETPASIF"));
    check(QStringLiteral("Tasarım Aktif"), QStringLiteral("TASARIMAKTIF"));
    check(QStringLiteral("Kayıt Sayfası Aktif"), QStringLiteral("KAYITAKTIF"));
    PCKayit->addTab(general, QStringLiteral("Genel"));

    // Builds a whole tab around one memo, which fills the page. The page takes the given object
    // name and the memo takes "M" plus the field, as in "MFSCRIPT".
    auto memoTab = [&](const char* name, const QString& f, const QString& caption) {
        auto* page = new QWidget(PCKayit);
        page->setObjectName(QString::fromLatin1(name));
        auto* box = new QVBoxLayout(page);
        auto* memo = Binder->Memo(new QPlainTextEdit(page), f);
        memo->setObjectName(QStringLiteral("M") + f);
        box->addWidget(memo);
        PCKayit->addTab(page, caption);
    };
    memoTab("TSKodlar", QStringLiteral("FSCRIPT"), QStringLiteral("Kodlar"));
    memoTab("TSMetodlar", QStringLiteral("SCRIPTEVENTS"), QStringLiteral("Metodlar"));

    auto* detailTab = new QWidget(PCKayit);
    detailTab->setObjectName(QStringLiteral("TSDetayTablo"));
    auto* detailForm = new QFormLayout(detailTab);
    // Unlike the editor helper of the first tab, this one adds no row, because DETAYKEY and
    // MASTERKEY share a single row with "=" between them.
    auto detailEdit = [&](const QString& f) {
        auto* e = Binder->Edit(new QLineEdit(detailTab), f);
        e->setObjectName(QStringLiteral("E") + f);
        return e;
    };
    detailForm->addRow(QStringLiteral("Tablo"), detailEdit(QStringLiteral("DETAYTABLO")));
    auto* keys = new QHBoxLayout;
    keys->addWidget(detailEdit(QStringLiteral("DETAYKEY")));
    keys->addWidget(new QLabel(QStringLiteral("="), detailTab));
    keys->addWidget(detailEdit(QStringLiteral("MASTERKEY")));
    detailForm->addRow(QStringLiteral("İlişkisel Alanlar"), keys);
    // A second view of ETABLENAME, read-only because the field is edited on the first tab. It has
    // its own object name, since "EETABLENAME" is already taken by that editor.
    auto* master = new QLineEdit(detailTab);
    master->setObjectName(QStringLiteral("EAnaTablo"));
    master->setReadOnly(true);
    Binder->Edit(master, QStringLiteral("ETABLENAME"));
    detailForm->addRow(QStringLiteral("Ana Tablo"), master);
    PCKayit->addTab(detailTab, QStringLiteral("Detay Tablo"));

    // The buttons go into the layout of LC below the tab widget, not into a page, so they stay
    // visible whichever tab is selected.
    auto* buttons = new QHBoxLayout;
    Panel5 = new QPushButton(QStringLiteral("Tasarlanan Alanlar"), LC);
    Panel5->setObjectName(QStringLiteral("Panel5"));
    cxButton1 = new QPushButton(QStringLiteral("Tüm Tasarlanan Alanları Sil"), LC);
    cxButton1->setObjectName(QStringLiteral("cxButton1"));
    buttons->addWidget(Panel5);
    buttons->addWidget(cxButton1);
    buttons->addStretch(1);
    lcLayout->addLayout(buttons);
    // Both clicks run inside RunGuarded because Qt does not support exceptions that leave a slot,
    // and the SQL behind these handlers can fail.
    connect(Panel5, &QPushButton::clicked, this, [this] { RunGuarded([&] { Panel5Click(); }); });
    connect(cxButton1, &QPushButton::clicked, this, [this] { RunGuarded([&] { cxButton1Click(); }); });
}

// Widens TABSQL before the base step runs, so that the column matches the 250 characters declared
// for the field in the constructor.
void TFFormList::FormCreate()
{
    // Older databases have a narrower query column; a refusal is only logged.
    ExecSqlQuiet(QStringLiteral("ALTER TABLE FORMLAR ALTER COLUMN TABSQL NVARCHAR(250)"), tDBG->EffectiveConnection());
    TFStdDev::FormCreate();
}

// Opens the detail rows on demand. A further click while they are open does nothing, so the
// position in the grid is kept.
void TFFormList::Panel5Click()
{
    if (!tFormDetay->Active())
        tFormDetay->Open();
}

// Without a current form there is no name to delete by, so a closed or empty list ends the call
// before the question is asked.
void TFFormList::cxButton1Click()
{
    if (!tDBG->Active() || tDBG->IsEmpty())
        return;
    if (!ConfirmMsg(QStringLiteral("Tüm Tasarlanan Alanlar Silinecektir ; Emin misiniz ?")))
        return;
    // One statement removes the rows in the database whether or not tFormDetay is open. The name
    // goes through SqlQuote because it is user text placed in SQL.
    ExecSqlTimed(QStringLiteral("DELETE FROM FORMDETAY WHERE FORMADI=") +
                     SqlQuote(tDBG->FieldByName(QStringLiteral("FORMADI"))->AsString()),
                 tDBG->EffectiveConnection());
    // The dataset does not take part in the direct delete and would go on showing the old rows, so
    // it is read again. A closed one stays closed.
    if (tFormDetay->Active())
        tFormDetay->CloseOpen();
}
