#include "StdAdo.h"

#include "Abort.h"
#include "AlanSec.h"
#include "AppPaths.h"
#include "ChangeLog.h"
#include "DDSet.h"
#include "FSDM.h"
#include "HostInfo.h"
#include "ProgramValues.h"
#include "Messages.h"
#include "Rights.h"
#include "StdAdoPrint.h"
#include "FormOpener.h"
#include "Helpers.h"
#include "Settings.h"
#include "StdDevRules.h"
#include "Translate.h"
#include "ZenkoraDB.h"
#include "PasswordDialogs.h"
#include "PromptDialogs.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QFile>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

QPushButton* button(QWidget* parent, QLayout* layout, const char* name, const QString& caption)
{
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QString::fromLatin1(name));
    layout->addWidget(b);
    return b;
}

} // namespace

TFStdAdo::TFStdAdo(QWidget* parent) : TFormML(parent)
{
    tDBG = new TDDSet(this);
    tDBG->setObjectName(QStringLiteral("tDBG"));
    AskExtraFilter = [this](QString& text) {
        bool ok = false;
        text = QInputDialog::getText(this, windowTitle(), TranslateText(QStringLiteral("Ek Filitreyi Giriniz")),
                                     QLineEdit::Normal, text, &ok);
        return ok;
    };
    ChooseOutputKind = [this] {
        const TFormClass* chooser = FindFormClass(QStringLiteral("TFLCTuru"));
        if (!chooser)
            return true;
        QPointer<TFormML> instance;
        return ShowModalForm(*chooser, instance, 0, this) != mrCancel;
    };
    ChooseReport = [this](const QStringList& names) {
        bool ok = false;
        const QString item = QInputDialog::getItem(this, windowTitle(), TranslateText(QStringLiteral("Rapor")), names, 0,
                                                   false, &ok);
        return ok ? int(names.indexOf(item)) : -1;
    };
}

TFStdAdo::~TFStdAdo() = default;

std::function<TPrintOutcome(const QString&, TDDSet*, TDDSet*, TDDSet*)> TFStdAdo::RunFr3RecordReport;
std::function<TPrintOutcome(const QString&, TDDSet*, TDDSet*)> TFStdAdo::RunTextLayout;

namespace {
TPrintOutcome RunStdAdoTextLayout(const QString& name, TDDSet* header, TDDSet* detail)
{
    if (!TFStdAdo::RunTextLayout)
        AbortWithMessage(TranslateText(QStringLiteral("Rapor motoru yüklenmedi")));
    return TFStdAdo::RunTextLayout(name, header, detail);
}
} // namespace

QString TFStdAdo::LayoutPath() const
{
    return StdAdoLayoutPath(StdAdoLayoutName(objectName(), OrgCaption()));
}

SqlDialect TFStdAdo::Dialect() const
{
    TZenkoraDB* c = tDBG->EffectiveConnection();
    return c ? c->Dialect() : SqlDialect::SqlServer;
}

QList<TFilterField> TFStdAdo::FilterFields() const
{
    return TFilterRenderer::FieldsOf(*tDBG);
}

void TFStdAdo::FormCreate()
{
    auto* root = new QVBoxLayout(this);
    PC = new QTabWidget(this);
    PC->setObjectName(QStringLiteral("PC"));
    PC->tabBar()->hide();
    TSG = new QWidget(PC);
    TSG->setObjectName(QStringLiteral("TSG"));
    PC->addTab(TSG, QString());
    root->addWidget(PC, 1);

    auto* list = new QVBoxLayout(TSG);
    auto* search = new QHBoxLayout;
    search->setObjectName(QStringLiteral("GBALt"));
    BBul = button(TSG, search, "BBul", QStringLiteral("&Find "));
    EAra = new QLineEdit(TSG);
    EAra->setObjectName(QStringLiteral("EAra"));
    search->addWidget(EAra);
    LBul = new QLabel(TSG);
    LBul->setObjectName(QStringLiteral("LBul"));
    search->addWidget(LBul);
    LCount = new QLabel(TSG);
    LCount->setObjectName(QStringLiteral("LCount"));
    search->addWidget(LCount);
    EkFilitre = new QLineEdit(TSG);
    EkFilitre->setObjectName(QStringLiteral("EkFilitre"));
    EkFilitre->setReadOnly(true);
    search->addWidget(EkFilitre);
    SBEkFilitre = new QToolButton(TSG);
    SBEkFilitre->setObjectName(QStringLiteral("SBEkFilitre"));
    SBEkFilitre->setText(QStringLiteral("..."));
    search->addWidget(SBEkFilitre);
    cbTarihFiltreVar = new QCheckBox(TranslateText(QStringLiteral("Tarih Filtresi")), TSG);
    cbTarihFiltreVar->setObjectName(QStringLiteral("cbTarihFiltreVar"));
    cbTarihFiltreVar->hide();
    search->addWidget(cbTarihFiltreVar);
    dtpTarih = new QDateEdit(QDate::currentDate(), TSG);
    dtpTarih->setCalendarPopup(true);
    dtpTarih->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    dtpTarih->hide();
    search->addWidget(dtpTarih);
    SBSil = new QToolButton(TSG);
    SBSil->setObjectName(QStringLiteral("SBSil"));
    SBSil->setText(QStringLiteral("X"));
    search->addWidget(SBSil);
    list->addLayout(search);

    TabG = new QTabBar(TSG);
    TabG->setObjectName(QStringLiteral("TabG"));
    TabG->hide();
    list->addWidget(TabG);
    DBG = new TDataGrid(TSG);
    DBG->setObjectName(QStringLiteral("DBG"));
    DBG->SetDataSet(tDBG);
    DBG->SetFilterRowVisible(true);
    list->addWidget(DBG, 1);

    auto* buttons = new QHBoxLayout;
    buttons->setObjectName(QStringLiteral("Panel4"));
    BtnEkle = button(TSG, buttons, "BtnEkle", QStringLiteral("&Ekle"));
    BtnYenile = button(TSG, buttons, "BtnYenile", QStringLiteral("&Yenile"));
    BtnSil = button(TSG, buttons, "BtnSil", QStringLiteral(" &Sil"));
    BtnSec = button(TSG, buttons, "BtnSec", QStringLiteral(" Se&ç"));
    BtnCogalt = button(TSG, buttons, "BtnCogalt", QStringLiteral("Ç&oğalt"));
    BtnGecmis = button(TSG, buttons, "BtnGecmis", QStringLiteral("&Detay"));
    BtnFiltrele = button(TSG, buttons, "BtnFiltrele", QStringLiteral("&Filtrele"));
    BtnKaydet = button(TSG, buttons, "BtnKaydet", QStringLiteral("&Kaydet"));
    BtnVazgec = button(TSG, buttons, "BtnVazgec", QStringLiteral("&Vazgeç"));
    BtnKaydetYeni = button(TSG, buttons, "BtnKaydetYeni", QStringLiteral("Kaydet ve &Yeni"));
    BtnKapat = button(TSG, buttons, "BtnKapat", QStringLiteral("Kapa&t"));
    list->addLayout(buttons);
    SBar = new QLabel(this);
    SBar->setObjectName(QStringLiteral("SBar"));
    root->addWidget(SBar);

    auto guarded = [](auto f) { return [f] { RunGuarded(f); }; };
    connect(BtnEkle, &QPushButton::clicked, this, guarded([this] { NewRecClick(); }));
    connect(BtnYenile, &QPushButton::clicked, this, guarded([this] { EditRecClick(); }));
    connect(BtnSil, &QPushButton::clicked, this, guarded([this] { KayitSil(); }));
    connect(BtnSec, &QPushButton::clicked, this, guarded([this] { SelectRecClick(); }));
    connect(BtnCogalt, &QPushButton::clicked, this, guarded([this] { CloneRecClick(); }));
    connect(BtnGecmis, &QPushButton::clicked, this, guarded([this] { RecordHistoryClick(); }));
    connect(BtnFiltrele, &QPushButton::clicked, this, guarded([this] { Filitrele(); }));
    connect(BtnKaydet, &QPushButton::clicked, this, guarded([this] { BtnKaydetClick(); }));
    connect(BtnVazgec, &QPushButton::clicked, this, guarded([this] { BtnVazgecClick(); }));
    connect(BtnKaydetYeni, &QPushButton::clicked, this, guarded([this] { KaydetVeYeni(); }));
    connect(BtnKapat, &QPushButton::clicked, this, [this] { close(); });
    buildMenu();
    connect(BBul, &QPushButton::clicked, this, guarded([this] { Bul(EAra->text()); }));
    connect(EAra, &QLineEdit::textEdited, this, guarded([this] { EAraChange(); }));
    connect(cbTarihFiltreVar, &QCheckBox::toggled, this, guarded([this] { Filitrele(); }));
    connect(dtpTarih, &QDateEdit::dateChanged, this, guarded([this] {
        if (cbTarihFiltreVar->isChecked())
            Filitrele();
    }));
    connect(SBEkFilitre, &QToolButton::clicked, this, guarded([this] { SBEkFilitreClick(); }));
    connect(SBSil, &QToolButton::clicked, this, guarded([this] { SBSilClick(); }));
    connect(DBG, &TDataGrid::filterChanged, this, guarded([this] { Filitrele(); }));
    connect(TabG, &QTabBar::currentChanged, this, [this](int i) { RunGuarded([&] { TabGChange(i); }); });
    connect(DBG->View()->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int section) {
        const QList<TGridColumn>& cols = DBG->Model()->Columns();
        if (section >= 0 && section < cols.size())
            RunGuarded([&] { TitleClick(cols[section].field); });
    });
}

void TFStdAdo::buildColumns()
{
    QList<TGridColumn> cols;
    for (const TTnmColumn& c : Layout.columns) {
        const TField* f = tDBG->FindField(c.field);
        if (!f)
            continue;   // a column of another version of the table
        TGridColumn g;
        g.field = f->FieldName();
        g.caption = c.caption.isEmpty() ? f->DisplayLabel() : c.caption;
        g.width = c.width;
        cols << g;
    }
    DBG->Model()->SetColumns(cols);
    DBG->ApplyColumns();
    QStringList fields;
    for (const TGridColumn& g : cols)
        fields << g.field;
    DBG->FilterBar()->Rebuild(fields);
    for (const QString& name : fields)
        if (QLineEdit* box = DBG->FilterBar()->Box(name))
            box->setToolTip(TranslateText(QStringLiteral("Aramak istediğiniz bilgiyi yazarak Enter a basınız. ")) + name);
    if (LBulField.isEmpty() && !cols.isEmpty())
        LBulField = cols.first().field;
    LBul->setText(LBulField);
}

void TFStdAdo::AlanlariOku()
{
    OrgEFilter = tDBG->eFilter;
    m_orgOrder = tDBG->eOrder;
    if (!tAcik) {
        // The fields of the table without its rows.
        tDBG->Close();
        tDBG->eFilter = QStringLiteral("1=0");
        tDBG->Open();
        tDBG->eFilter = OrgEFilter;
    }

    TStdAdoLayout layout(LayoutPath(), StdAdoWindowLayoutName(objectName()));
    if (!layout.Exists()) {
        QList<TTnmColumn> cols;
        QList<QPair<QString, QString>> required;
        for (int i = 0; i < tDBG->FieldCount(); ++i) {
            const TField* f = tDBG->Field(i);
            cols << TTnmColumn{f->FieldName(), f->DisplayLabel(), 100};
            if (f->Required())
                required << qMakePair(f->FieldName(), f->DisplayLabel());
        }
        layout.WriteFirst(cols, required);
    }
    Layout = layout.Load({OrgCaption(), Program().StdRowCount.toInt(), false, {}, {}});
    // The layout's opening row count becomes the program's standard one; stored layouts
    // are written with that in mind.
    Program().StdRowCount = QString::number(Layout.maxRows);
    if (Layout.maximized)
        setWindowState(windowState() | Qt::WindowMaximized);
    DBG->Model()->SetEditable(!Layout.listReadOnly);
    FilitrelemeAlani = Layout.tabField;
    if (Layout.tabWidth >= 2)
        TabG->setStyleSheet(QStringLiteral("QTabBar::tab { width: %1px; }").arg(Layout.tabWidth));
    const bool dateFilter = Layout.dateFilter && tDBG->FindField(Layout.dateField);
    cbTarihFiltreVar->setVisible(dateFilter);
    dtpTarih->setVisible(dateFilter);
    if (dateFilter)
        dtpTarih->setObjectName(QStringLiteral("dtp") + Layout.dateField);
    buildColumns();
}

void TFStdAdo::FormShow()
{
    // A list opened by the caller is shown as it stands, and stays open on close.
    tAcik = tDBG->Active();
    AlanlariOku();
    // Group tabs: the rows of the layout's query, or its fixed texts.
    QStringList tabs = Layout.fixedTabs;
    if (!Layout.tabSql.isEmpty()) {
        tabs.clear();
        const TQueryResult r = tDBG->EffectiveConnection()->OpenQuery(Layout.tabSql);
        for (int i = 0; i < r.rowCount(); ++i)
            tabs << r.value(i, 0).toString();
    }
    if (!FilitrelemeAlani.isEmpty() && !tabs.isEmpty()) {
        const QSignalBlocker block(TabG);
        for (const QString& t : tabs)
            TabG->addTab(t);
        TabG->show();
        TabFilitresi = tabs.first();
    }
    BBul->setText(TranslateText(QStringLiteral("&Bul  ")) + LBulField);
    setWindowTitle(Layout.listTitle);
    Yetkilendirme();
    if (tAcik) {
        RecordNoShow();
        return;
    }
    try {
        try {
            Filitrele();
        } catch (const EAbort&) {
            throw;
        } catch (const std::exception& e) {
            const QString msg = QString::fromUtf8(e.what());
            if (!msg.contains(QStringLiteral("Bağlantı ")) && !msg.toUpper().contains(QStringLiteral("CONNECTION")))
                throw;
            // A dropped connection: open it again and show the list as it stands.
            tDBG->EffectiveConnection()->Close();
            tDBG->Open();
            SBar->setText(TranslateText(QStringLiteral("Bağlantı Açılıp Kapatıldı")));
        }
    } catch (const EAbort&) {
        throw;
    } catch (const std::exception& e) {
        const QString question = TranslateText(QStringLiteral("Table Açılamadı, Yapısı Kontrol Edilip Versiyon Düzeltilsin mi?")) +
                                 QLatin1Char('\n') + TranslateText(QStringLiteral("Hata Mesajı")) + QStringLiteral(" : ") +
                                 QString::fromUtf8(e.what());
        if (AskYesNoCancel(question))
            tDBG->AlterTable();
    }
}

void TFStdAdo::Yetkilendirme()
{
    const QString group = FSDM ? FSDM->UserG : QString();
    auto right = [&](TFormRight r) {
        return !Program().RightsOn || HasFormRight(group, OrgCaption(), QString::number(int(r)));
    };
    BtnEkle->setEnabled(right(frEkle));
    BtnYenile->setEnabled(right(frYenile));
    BtnSil->setEnabled(right(frSil));
    BtnSec->setEnabled(right(frSec));
    BtnCogalt->setEnabled(right(frCogalt));
    BtnGecmis->setEnabled(right(frDetay));
    const bool edit = BtnEkle->isEnabled() || BtnYenile->isEnabled();
    BtnKaydet->setEnabled(edit);
    BtnKaydetYeni->setEnabled(BtnEkle->isEnabled());
    DBG->Model()->SetEditable(edit && !Layout.listReadOnly);
}

void TFStdAdo::FormClose(TCloseAction& Action)
{
    Q_UNUSED(Action);
    if (tDBG->State() == TDataSetState::dsEdit || tDBG->State() == TDataSetState::dsInsert)
        tDBG->Post();
    if (!tAcik)
        tDBG->Close();
}

void TFStdAdo::RecordNoShow()
{
    const qint64 n = tDBG->Active() ? tDBG->RecordCount() : 0;
    bool ok = false;
    const qint64 top = tDBG->eTop.toLongLong(&ok);
    if (ok && top > 0 && n == top)
        LCount->setText(TranslateText(QStringLiteral("İlk ")) + ListCountText(n) +
                        TranslateText(QStringLiteral(" Kayıt ... Hepsi İçin % İle Filitreleyiniz... ")));
    else if (Program().TranslateOn)
        LCount->setText(QStringLiteral("Total : ") + ListCountText(n) + QStringLiteral(" Records"));
    else
        LCount->setText(QStringLiteral("Toplam : ") + ListCountText(n) + QStringLiteral(" Kayıt"));
}

void TFStdAdo::FormTasariminiKaydet()
{
    DBG->SyncColumnsFromView();
    QList<TTnmColumn> cols;
    for (const TGridColumn& g : DBG->Model()->Columns())
        if (g.visible)
            cols << TTnmColumn{g.field, g.caption, g.width};
    TStdAdoLayout(LayoutPath(), StdAdoWindowLayoutName(objectName())).SaveDesign(TStdAdoLayout::Page::List, cols);
}

void TFStdAdo::AlanlarListedenSe1Click()
{
    if (!AskSystemPassword())
        return;
    TStdAdoLayout layout(LayoutPath(), StdAdoWindowLayoutName(objectName()));
    const QString section = QStringLiteral("Alanlar");
    const QStringList keys = layout.Ini().ReadSection(section);
    TFKolonD chooser(this);
    chooser.EnsureCreated();
    for (int i = 0; i < tDBG->FieldCount(); ++i)
        if (!keys.contains(tDBG->Field(i)->FieldName(), Qt::CaseInsensitive))
            chooser.SrcList->addItem(tDBG->Field(i)->FieldName());
    chooser.DstList->addItems(keys);
    chooser.SetButtons();
    if (ExecModalDialog(chooser) != mrOk)
        return;
    QList<QPair<QString, QString>> chosen;
    for (const QString& name : chooser.Chosen()) {
        // A column kept keeps its caption; a new one takes the field's label.
        QString caption;
        if (keys.contains(name, Qt::CaseInsensitive))
            caption = ParseTnmColumn(name, layout.Ini().ReadString(section, name)).caption;
        else if (const TField* f = tDBG->FindField(name))
            caption = f->DisplayLabel();
        chosen << qMakePair(name, caption);
    }
    layout.SaveChooser(chosen, DBG->width());
    AlanlariOku();
}

// --- Filter and search ---------------------------------------------------------------

bool TFStdAdo::Filitrele()
{
    if (tDBG->State() == TDataSetState::dsEdit || tDBG->State() == TDataSetState::dsInsert) {
        try {
            tDBG->Post();
        } catch (const EAbort&) {
            throw;
        } catch (const std::exception& e) {
            AbortWithMessage(TranslateText(QStringLiteral("Kayıt yapılamadı : ")) + QString::fromUtf8(e.what()));
        }
    }
    TStdAdoQuery q;
    q.table = tDBG->TableNameFind();
    q.top = QString::number(Layout.maxRows);
    q.eFilter = OrgEFilter;
    const QHash<QString, QString> values = DBG->FilterBar()->Values();
    for (const TGridColumn& g : DBG->Model()->Columns())
        if (!values.value(g.field).trimmed().isEmpty())
            q.boxes << qMakePair(g.field, values.value(g.field));
    if (cbTarihFiltreVar->isChecked() && cbTarihFiltreVar->isVisibleTo(this)) {
        // A column with times compares the whole day, a plain date column the date.
        const QString day = dtpTarih->date().toString(QStringLiteral("dd.MM.yyyy"));
        q.boxes << qMakePair(Layout.dateField, Layout.dateFieldHasTime ? day : QStringLiteral("=") + day);
    }
    q.tabField = FilitrelemeAlani;
    q.tabCaption = TabFilitresi;
    q.extra = ExtraFilter;
    q.sortField = SortField;
    q.eOrder = m_orgOrder;
    if (ReadSetting(QStringLiteral("Onburo"), QStringLiteral("Listede Isim Ararken 1. ve 2. Kisi de Birlikte Ara"),
                    QStringLiteral("0")) == QLatin1String("1") &&
        tDBG->FindField(QStringLiteral("MADI1")) && tDBG->FindField(QStringLiteral("MADI2")))
        q.nameSearchFields = {QStringLiteral("MADI1"), QStringLiteral("MADI2")};
    TStdAdoSelect s;
    try {
        s = BuildStdAdoSelect(q, FilterFields(), Dialect());
    } catch (const EFilterError& e) {
        AbortWithMessage(e.message());
    }
    SBar->setText(s.sql);
    if (s.sql == m_lastSql && tDBG->Active())
        return false;
    AllFilter = s.allFilter;
    // The dataset keeps the whole condition (a requery shows the same rows); the form's
    // own condition and order stay in OrgEFilter and m_orgOrder.
    tDBG->Close();
    tDBG->eFilter = AllFilter;
    tDBG->eTop = s.topKept ? q.top : QString();
    tDBG->eOrder = SortField.isEmpty() ? m_orgOrder : FilterIdent(SortField);
    tDBG->Open();
    m_lastSql = s.sql;
    DBG->Model()->Refresh();
    RecordNoShow();
    return true;
}

void TFStdAdo::SBSilClick()
{
    DBG->FilterBar()->Clear();
    Filitrele();
}

void TFStdAdo::TitleClick(const QString& field)
{
    SortField = ToggleSortField(SortField, field);
    Filitrele();
}

void TFStdAdo::TabGChange(int index)
{
    TabFilitresi = index >= 0 ? TabG->tabText(index) : QString();
    Filitrele();
}

bool TFStdAdo::SetExtraFilter(const QString& text)
{
    try {
        ExtraFilter = ParseExtraFilter(text, FilterFields());
    } catch (const EExtraFilterError& e) {
        ShowMsg(e.message());
        return false;
    }
    EkFilitre->setText(text.trimmed());
    Filitrele();
    return true;
}

void TFStdAdo::SBEkFilitreClick()
{
    if (!AskOperationPassword(QStringLiteral("Ek Filitre Şifresi"), QString()))
        return;
    QString text = EkFilitre->text();
    if (AskExtraFilter && AskExtraFilter(text))
        SetExtraFilter(text);
}

bool TFStdAdo::Bul(const QString& text)
{
    if (!tDBG->Active() || LBulField.isEmpty() || text.isEmpty())
        return false;
    const TField* f = tDBG->FindField(LBulField);
    if (!f)
        return false;
    if (IsDateTimeType(f->DataType())) {
        if (text.size() != 5 && text.size() != 10)
            return false;   // still being typed
        const QString full = text.size() == 5 ? text + QLatin1Char('.') + QString::number(QDate::currentDate().year()) : text;
        if (!QDate::fromString(full, QStringLiteral("dd.MM.yyyy")).isValid())
            AbortWithMessage(TranslateText(QStringLiteral("Tarihi Lütfen Tam Giriniz !")));
    }
    const int column = f->Index();
    for (int row = 0; row < tDBG->ViewRowCount(); ++row) {
        const QString value = TField::ValueText(f->DataType(), tDBG->ViewValue(row, column));
        if (value.startsWith(text, Qt::CaseInsensitive)) {
            tDBG->SetRecNo(row + 1);
            DBG->View()->selectRow(row);
            return true;
        }
    }
    return false;
}

void TFStdAdo::EAraChange()
{
    if (!tDBG->Active())
        return;
    const QString key = SecModu ? QStringLiteral("SECMODU nda otomatik arama yapilacak maximum kayit sayisi")
                                : QStringLiteral("NORMAL MOD da otomatik arama yapilacak maximum kayit sayisi");
    bool ok = false;
    int limit = ReadSetting(QStringLiteral("Genel Tanimlar"), key, SecModu ? QStringLiteral("2000") : QStringLiteral("100"))
                    .trimmed()
                    .toInt(&ok);
    if (!ok)
        limit = SecModu ? 2500 : 100;
    if (tDBG->RecordCount() > limit)
        return;
    if (EAra->text().isEmpty()) {
        tDBG->First();
        DBG->View()->clearSelection();
        return;
    }
    Bul(EAra->text());
}

void TFStdAdo::LogTut()
{
    if (ReadSetting(QStringLiteral("Sistem"), QStringLiteral("Log Tutma Aktif"), QStringLiteral("1")) != QLatin1String("1"))
        return;
    TZenkoraDB* db = tDBG->EffectiveConnection();
    if (!db || !db->eUserCode.isEmpty() || tDBG->FieldCount() == 0)
        return;
    auto label = [](const TField* f) { return f->FieldName().leftJustified(12, QLatin1Char(' ')) + QStringLiteral("\t:"); };
    auto quoted = [](const QString& v) { return QLatin1Char('"') + v + QLatin1Char('"'); };
    const TField* first = tDBG->Field(0);
    QString content = label(first) + quoted(first->AsString());
    QString changes;
    for (int i = 1; i < tDBG->FieldCount(); ++i) {
        const TField* f = tDBG->Field(i);
        const QVariant old = OldRecord.value(i);
        const QString now = f->AsString();
        const QString was = TField::ValueText(f->DataType(), old);
        if (now.isEmpty() && was.isEmpty())
            continue;
        content += QStringLiteral("\r\n") + label(f);
        const bool dateOk = !IsDateTimeType(f->DataType()) || (!f->IsNull() && f->Value().toDateTime().date() > QDate(1899, 12, 30));
        if (IslemMode == QLatin1String("YENILE") && !old.isNull() && old.isValid() && dateOk && now != was) {
            content += QLatin1Char(' ') + quoted(was) + QStringLiteral("\t-->\t");
            changes += was + QStringLiteral("->") + now + QLatin1Char(' ');
        }
        content += QLatin1Char(' ') + quoted(now);
    }
    QString host, ip;
    if (HostNameAndAddress(host, ip) && !host.isEmpty())
        content += QStringLiteral("\r\nHost and IP : ") + host + QLatin1Char(' ') + ip;
    const QDateTime now = QDateTime::currentDateTime();
    try {
        // [USER] and [TABLE] are reserved words; every value is bound.
        db->ExecSql(QStringLiteral("INSERT INTO LOG (TARIH,SAAT,[USER],ISLEM,[TABLE],KAYITNO,DEGISIKLIK,ICERIK1) "
                                   "VALUES (?,?,?,?,?,?,?,?)"),
                    {QDateTime(now.date(), QTime(0, 0)), now.time().toString(QStringLiteral("HH:mm:ss")),
                     (FSDM ? FSDM->User : QString()).left(30), IslemMode, tDBG->TableNameFind().left(50),
                     first->AsString().left(50), changes.left(100), content});
    } catch (const std::exception& e) {
        ShowMsg(QStringLiteral("Log Tutulamıyor; ") + QString::fromUtf8(e.what()));
    }
}

TDDSet* TFStdAdo::RecordHistory()
{
    if (!tDBG->Active() || tDBG->IsEmpty() || tDBG->FieldCount() == 0)
        return nullptr;
    const TField* key = tDBG->Field(0);
    auto* log = new TDDSet();
    log->Connection = tDBG->EffectiveConnection();
    log->eTableName = QStringLiteral("LOGLISTESI");
    log->eFilter = RecordHistoryFilter(tDBG->TableNameFind(), TField::ValueText(key->DataType(), key->Value()));
    log->eOrder = QStringLiteral("LOGID");
    log->eAllowedUpdateKinds = {};
    log->Open();
    return log;
}

void TFStdAdo::RecordHistoryClick()
{
    std::unique_ptr<TDDSet> log(RecordHistory());
    if (!log)
        return;
    TFormML view(this);
    view.setWindowTitle(TranslateText(QStringLiteral("Kayıt Geçmişi")));
    auto* layout = new QVBoxLayout(&view);
    auto* grid = new TDataGrid(&view);
    layout->addWidget(grid);
    grid->SetDataSet(log.get());
    view.EnsureCreated();
    view.ShowModal();
}

// --- Printing ----------------------------------------------------------------------------

void TFStdAdo::ReportClick()
{
    if (ChooseOutputKind && !ChooseOutputKind())
        return;
    if (!tDBG->Active() || tDBG->IsEmpty())
        AbortWithMessage(TranslateText(QStringLiteral("Yazdırılacak Kayıt Yok ! ")));
    WriteLayoutIfMissing(listLayoutPath(), listLayoutLines());
    const QString header = windowTitle();
    if (!AskYesNoCancel(header + QLatin1Char(' ') + TranslateText(QStringLiteral("Yazdırılacaktır. Emin misiniz ? "))))
        return;
    const QString oldTitle = Program().ReportTitle;
    Program().ReportTitle = header;
    tDBG->DisableControls();
    try {
        RunStdAdoTextLayout(objectName().left(8) + QStringLiteral(".Lst"), tDBG, tDBG);
    } catch (...) {
        tDBG->EnableControls();
        Program().ReportTitle = oldTitle;
        throw;
    }
    tDBG->EnableControls();
    Program().ReportTitle = oldTitle;
}

QString TFStdAdo::listLayoutPath() const
{
    return StdAdoReportPath(objectName().left(8) + QStringLiteral(".Lst"));
}

QStringList TFStdAdo::listLayoutLines()
{
    DBG->SyncColumnsFromView();
    QList<TListLayoutColumn> cols;
    for (const TGridColumn& g : DBG->Model()->Columns())
        if (g.visible)
            if (const TField* f = tDBG->FindField(g.field))
                cols << TListLayoutColumn{g.field, g.caption, g.width, f->DataType()};
    return StdAdoListLayout(cols, Layout.listTitle, Program().TranslateOn);
}

void TFStdAdo::ListeCiktisiniDizaynEt()
{
    if (!ConfirmMsg(TranslateText(QStringLiteral("Mevcut Forma Göre Liste Çıktı Dizaynı Yeniden Yapılacak"))))
        return;
    QFile::remove(listLayoutPath());
    WriteLayoutIfMissing(listLayoutPath(), listLayoutLines());
    ShowMsg(TranslateText(QStringLiteral("Mevcut Forma Göre Liste Çıktı Dizaynı Yapıldı")));
}

void TFStdAdo::HepsiniSec()
{
    if (!tDBG->Active() || tDBG->IsEmpty())
        return;
    QList<int> rows;
    for (int r = qMax(0, tDBG->ViewCurrentRow()); r < tDBG->ViewRowCount(); ++r)
        rows << r;
    DBG->SelectRows(rows);
}

void TFStdAdo::buildMenu()
{
    PupM = new QMenu(this);
    PupM->setObjectName(QStringLiteral("PupM"));
    auto item = [this](const QString& caption, auto f) {
        QAction* a = PupM->addAction(TranslateText(caption));
        connect(a, &QAction::triggered, this, [f] { RunGuarded(f); });
    };
    // Layout files open in the text editor only after the system password.
    auto edit = [](const QString& path) {
        return [path] {
            if (AskSystemPassword())
                OpenInNotepad(path);
        };
    };
    item(QStringLiteral("Kayıt Tarihçesi (Log)"), [this] { RecordHistoryClick(); });
    item(QStringLiteral("Liste Çıktısı Dizaynını Göster"), [this, edit] { edit(listLayoutPath())(); });
    item(QStringLiteral("Liste Çıktısını Otomaik Dizayn Et"), [this] { ListeCiktisiniDizaynEt(); });
    item(QStringLiteral("Kayıt Yaz Formu Dizaynı"),
         [this, edit] { edit(StdAdoReportPath(objectName().left(8) + QStringLiteral(".Rpf")))(); });
    PupM->addSeparator();
    item(QStringLiteral("Formda Gözükecek Alanları Seç"), [this] { AlanlarListedenSe1Click(); });
    item(QStringLiteral("Form Tasarım Dosyasını Aç"), [this] { OpenInNotepad(LayoutPath()); });
    item(QStringLiteral("Form Tasarımını Kaydet"), [this] { FormTasariminiKaydet(); });
    item(QStringLiteral("Language Design"),
         [this] { OpenInNotepad(AppPaths::Resolve(QStringLiteral("Lng/") + objectName() + QStringLiteral(".Lng"))); });
    item(QStringLiteral("Tüm Kayıtları Seçili Yap"), [this] { HepsiniSec(); });
    DBG->View()->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(DBG->View(), &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { PupM->popup(DBG->View()->viewport()->mapToGlobal(pos)); });
}

void TFStdAdo::PrintRecClick()
{
    TStdAdoLayout layout(LayoutPath(), StdAdoWindowLayoutName(objectName()));
    QString base = objectName();
    bool fr3 = false;
    if (layout.Exists()) {
        const QList<QPair<QString, QString>> reports = layout.Reports(objectName());
        if (reports.size() >= 2) {
            QStringList names;
            for (const auto& r : reports)
                names << r.first;
            const int chosen = ChooseReport ? ChooseReport(names) : -1;
            if (chosen < 0 || chosen >= reports.size())
                return;
            base = reports[chosen].second;
        }
        fr3 = layout.UseFr3Design();
    }
    tDBG->DisableControls();
    try {
        if (fr3) {
            if (!RunFr3RecordReport)
                AbortWithMessage(TranslateText(QStringLiteral("Rapor motoru yüklenmedi")));
            RunFr3RecordReport(base + QStringLiteral(".FR3"), tDBG, nullptr, nullptr);
        } else {
            RunStdAdoTextLayout(base + QStringLiteral(".Rpf"), tDBG, tDBG);
        }
    } catch (...) {
        tDBG->EnableControls();
        throw;
    }
    tDBG->EnableControls();
}

void TFStdAdo::KYazClick()
{
    if (tDBG->State() == TDataSetState::dsBrowse && !tDBG->IsEmpty())
        tDBG->Edit();
    if (!BtnKaydetClick())
        return;
    PrintRecClick();
    if (AP == 1)
        SetModalResult(mrOk);
}

// --- Editing -----------------------------------------------------------------------------

void TFStdAdo::NewRecClick()
{
    if (!BtnEkle->isEnabled())
        return;
    IslemMode = QStringLiteral("EKLE");
    OldRecord = QVariantList(tDBG->FieldCount());
    tDBG->Append();
    DBG->Model()->Refresh();
}

void TFStdAdo::EditRecClick()
{
    if (!BtnYenile->isEnabled() || !tDBG->Active() || tDBG->IsEmpty())
        return;
    IslemMode = QStringLiteral("YENILE");
    OldRecord.clear();
    for (int i = 0; i < tDBG->FieldCount(); ++i)
        OldRecord << tDBG->Field(i)->Value();
    tDBG->Edit();
}

void TFStdAdo::CloneRecClick()
{
    if (!BtnCogalt->isEnabled() || !tDBG->Active() || tDBG->IsEmpty())
        return;
    IslemMode = QStringLiteral("COGALT");
    QVector<QVariant> copy(tDBG->FieldCount());
    for (int i = 0; i < tDBG->FieldCount(); ++i)
        copy[i] = tDBG->Field(i)->Value();
    tDBG->Insert();
    for (int i = 0; i < tDBG->FieldCount(); ++i) {
        TField* f = tDBG->Field(i);
        if (CloneCopiesField(*f, i, copy[i], TCloneRules{}) && !f->ReadOnly())
            f->SetValue(copy[i]);
    }
    DBG->Model()->Refresh();
}

void TFStdAdo::KayitSil()
{
    if (!BtnSil->isEnabled() || !tDBG->Active() || tDBG->IsEmpty())
        return;
    IslemMode = QStringLiteral("SIL");
    QList<int> rows = DBG->SelectedRows();
    if (rows.size() <= 1)
        rows = {tDBG->ViewCurrentRow()};
    if (!AskYesNoCancel(QString::number(rows.size()) + QLatin1Char(' ') +
                        TranslateText(QStringLiteral("Adet Seçili Kayıt Silinecektir. Emin misiniz ? "))))
        return;
    QList<qint64> marks;
    for (int r : rows) {
        tDBG->SetRecNo(r + 1);
        marks << tDBG->Bookmark();
    }
    try {
        for (qint64 m : marks)
            if (tDBG->BookmarkValid(m)) {
                tDBG->GotoBookmark(m);
                tDBG->Delete();
            }
    } catch (const EAbort&) {
        throw;
    } catch (const std::exception& e) {
        const QString msg = QString::fromUtf8(e.what());
        QString table;
        if (IsForeignKeyDeleteError(msg, table))
            AbortWithMessageFmt(QStringLiteral("Silinen kayıtla ilişkili kayıtlar olduğu için kayıt silinemiyor! "
                                               "İlişkili tablo: %s"),
                                {table});
        AbortWithMessage(msg);
    }
    DBG->Model()->Refresh();
    RecordNoShow();
}

void TFStdAdo::ZorunluAlanKontrol()
{
    if (tDBG->State() != TDataSetState::dsEdit && tDBG->State() != TDataSetState::dsInsert)
        return;
    for (const QString& name : Layout.required) {
        const TField* f = tDBG->FindField(name);
        // An empty text is stored as NULL on post: it counts as missing too.
        if (f && (f->IsNull() || (IsStringType(f->DataType()) && f->AsString().trimmed().isEmpty())))
            AbortWithMessage(f->DisplayLabel() + TranslateText(QStringLiteral(
                                                     " Alanı Doldurulması Zorunludur\rLütfen Kaydetmeden Önce Bu Alanı Doldurunuz")));
    }
}

bool TFStdAdo::BtnKaydetClick()
{
    if (tDBG->State() != TDataSetState::dsEdit && tDBG->State() != TDataSetState::dsInsert)
        return false;
    try {
        ZorunluAlanKontrol();
        tDBG->Post();
    } catch (const EAbort&) {
        KaydetYeni = false;
        throw;
    } catch (const std::exception& e) {
        KaydetYeni = false;
        AbortWithMessage(TranslateText(QStringLiteral("Kayıt yapılamadı : ")) + QString::fromUtf8(e.what()));
    }
    DBG->Model()->Refresh();
    RecordNoShow();
    if (AP == 1) {
        Program().SelectedRecordValue = tDBG->IsEmpty() ? QString() : tDBG->Field(0)->AsString();
        if (!KaydetYeni)
            SetModalResult(mrOk);
    }
    return true;
}

void TFStdAdo::BtnVazgecClick()
{
    if (tDBG->State() == TDataSetState::dsEdit || tDBG->State() == TDataSetState::dsInsert)
        tDBG->Cancel();
    DBG->Model()->Refresh();
    if (AP == 1)
        close();   // opened for this one record
}

void TFStdAdo::KaydetVeYeni()
{
    AP = 0;   // the form stays open from now on
    KaydetYeni = true;
    if (BtnKaydetClick())
        NewRecClick();
    KaydetYeni = false;
}

void TFStdAdo::SelectRecClick()
{
    // Enter in a filter box filters; a choice needs a row.
    if (QLineEdit* box = qobject_cast<QLineEdit*>(focusWidget()); box && box->parentWidget() == DBG->FilterBar()) {
        Filitrele();
        return;
    }
    if (!SecModu) {
        DBG->View()->setFocus();
        return;
    }
    if (!tDBG->Active() || tDBG->IsEmpty())
        return;
    Program().SelectedRecordValue = tDBG->Field(0)->AsString();
    SecModu = false;
    Secildi = true;
    SetModalResult(99);
}

bool TFStdAdo::FormKeyDown(QKeyEvent* key)
{
    const bool ctrl = key->modifiers() & Qt::ControlModifier;
    const int k = key->key();
    if (ctrl && k == Qt::Key_Delete)
        return true;   // the grid's own row delete would skip the question
    QWidget* focus = focusWidget();
    const bool browsing = !tDBG->Active() || tDBG->State() == TDataSetState::dsBrowse;
    if (k == Qt::Key_Escape) {
        if (!browsing)
            return false;   // the editor cancels its change first
        close();
        return true;
    }
    auto* box = qobject_cast<QLineEdit*>(focus);
    const bool filterBox = box && box->parentWidget() == DBG->FilterBar();
    const bool inGrid = focus && (focus == DBG->View() || DBG->View()->isAncestorOf(focus));
    if (filterBox && (k == Qt::Key_Up || k == Qt::Key_Down)) {
        // A date box steps a day at a time; an empty one starts today.
        const TField* f = tDBG->FindField(box->objectName());
        if (f && IsDateTimeType(f->DataType())) {
            const QDate d = FilterDateValue(box->text());
            const QDate next = d.isValid() ? d.addDays(k == Qt::Key_Up ? -1 : 1) : QDate::currentDate();
            box->setText(next.toString(QStringLiteral("dd.MM.yyyy")));
            return true;
        }
    }
    if ((k == Qt::Key_Return || k == Qt::Key_Enter) && filterBox) {
        RunGuarded([this] { Filitrele(); });
        return true;
    }
    if (tDBG->Active() && (focus == EAra || (inGrid && browsing))) {
        switch (k) {
        case Qt::Key_End: tDBG->Last(); return true;
        case Qt::Key_Home: tDBG->First(); return true;
        default: break;
        }
        if (focus == EAra && (k == Qt::Key_Up || k == Qt::Key_Down)) {
            k == Qt::Key_Up ? tDBG->Prior() : tDBG->Next();
            return true;
        }
        if (focus == EAra && (k == Qt::Key_Return || k == Qt::Key_Enter)) {
            if (!EAra->text().isEmpty())
                RunGuarded([this] { Bul(EAra->text()); });
            return true;
        }
    }
    if ((k == Qt::Key_Return || k == Qt::Key_Enter) && inGrid && focus == DBG->View()) {
        if (SecModu && BtnSec->hasFocus()) {
            RunGuarded([this] { SelectRecClick(); });
            return true;
        }
        RunGuarded([this] { GridEnter(); });
        return true;
    }
    return TFormML::FormKeyDown(key);
}

void TFStdAdo::GridEnter()
{
    QTableView* view = DBG->View();
    const QHeaderView* header = view->horizontalHeader();
    const QModelIndex current = view->currentIndex();
    // The next visible column in the order shown.
    int visual = current.isValid() ? header->visualIndex(current.column()) : -1;
    int next = -1;
    for (int v = visual + 1; v < header->count(); ++v)
        if (!header->isSectionHidden(header->logicalIndex(v))) {
            next = header->logicalIndex(v);
            break;
        }
    int first = -1;
    for (int v = 0; v < header->count() && first < 0; ++v)
        if (!header->isSectionHidden(header->logicalIndex(v)))
            first = header->logicalIndex(v);
    int row = current.isValid() ? current.row() : 0;
    if (next < 0) {
        next = first;
        // Past the last column a new row begins, unless the list takes no input.
        const bool readOnly = !DBG->Model()->Editable() ||
                              tDBG->objectName().compare(QLatin1String("tHESAPISL"), Qt::CaseInsensitive) == 0;
        if (!readOnly && tDBG->Active()) {
            if (tDBG->State() != TDataSetState::dsBrowse)
                tDBG->Post();
            tDBG->Append();
            DBG->Model()->Refresh();
            row = tDBG->ViewCurrentRow();
        }
        RecordNoShow();
    }
    if (next >= 0)
        view->setCurrentIndex(DBG->Model()->index(row, next));
}
