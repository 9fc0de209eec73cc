#include "Filitre.h"

#include "AppPaths.h"
#include "DDField.h"
#include "DDSet.h"
#include "ErrorRouter.h"
#include "ExcelExport.h"
#include "FSDM.h"
#include "FastReport3.h"
#include "FilitreSql.h"
#include "FormOpener.h"
#include "Fr3Runners.h"
#include "Grafik.h"
#include "GridExport.h"
#include "GridView.h"
#include "Helpers.h"
#include "Messages.h"
#include "PasswordDialogs.h"
#include "ProgramValues.h"
#include "RSor.h"
#include "RightsListForm.h"
#include "Rights.h"
#include "RpfRunner.h"
#include "Session.h"
#include "Settings.h"
#include "SqlGuard.h"
#include "SqlHelpers.h"
#include "StdFtp.h"
#include "TextLayout.h"
#include "TextLayoutText.h"
#include "Translate.h"
#include "WaitCursorScope.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

QPointer<TFFilitre> FFilitre;

const std::array<QString, 7> DayNames{QStringLiteral("Pazar"),    QStringLiteral("Pazartesi"), QStringLiteral("Salı"),
                                      QStringLiteral("Çarşamba"), QStringLiteral("Perşembe"),  QStringLiteral("Cuma"),
                                      QStringLiteral("Cumartesi")};

TFilitreHooks& FilitreHooks()
{
    static TFilitreHooks hooks;
    return hooks;
}

TRprValues& RprValues()
{
    static TRprValues values;
    return values;
}

namespace {

const QString kPrinter = QStringLiteral("Printer");
const QString kPageLines = QStringLiteral("Windows Çıktısında Satır Sayısı");
const QString kNotFound = QStringLiteral("Rapor Dosyası Bulunamadı");
const QString kDepartmentReport = QStringLiteral("AYLIK DEVAM CIZELGESI RAPORU");

const char* const kOutputCaptions[] = {"&1 Ekran I",     "&2 Ekran II",   "&3 Excele Gönder", "&4 Dosyaya Ekle",
                                       "&5 Grafik Çiz",  "&6 XML Oluştur", "&7 Fast Report",   "&8 Fast Report3"};

// Closes the shared query and puts the cursor back however the run ends.
class TRunEnd {
public:
    TRunEnd() = default;
    ~TRunEnd()
    {
        try {
            if (FSDM && FSDM->q)
                FSDM->q->Close();
        } catch (...) {
        }
    }
    TRunEnd(const TRunEnd&) = delete;
    TRunEnd& operator=(const TRunEnd&) = delete;

private:
    TWaitCursorScope m_wait;   // ends after the query is closed
};

QString rightsCode()
{
    return FSDM ? FSDM->UserG : QString();
}

// The report's template lines as the text-layout runner reads them (the SQL and the
// output-type line dropped).
QStringList templateLinesOf(const QStringList& lines)
{
    QStringList rest = lines.mid(1);
    int type = 0;
    if (!rest.isEmpty() && ParseRprOutputType(rest.first(), type))
        rest.removeFirst();
    return rest;
}

bool sqlServerMode()
{
    return Program().SqlServerMode;
}

} // namespace

TRprText ReadReportFile(const QString& path)
{
    TRprText text;
    if (!ReadRprText(path, text))
        AbortWithMessage(path + u' ' + TranslateText(kNotFound));
    return text;
}

void WriteReportFile(const QString& path, const TRprText& text)
{
    try {
        WriteRprText(path, text);
    } catch (const ERprError& e) {
        AbortWithMessage(e.message());
    }
}

bool ReportStatementAllowed(const QString& reportName)
{
    return Program().UserLevel > 5 || HasEditRight(rightsCode(), reportName);
}

bool ReportDesignPageAllowed()
{
    return ReadSetting(QStringLiteral("Yetkilendirme"), QStringLiteral("Raporlama Sistemi Sifreli"), QStringLiteral("0"))
               != QLatin1String("1")
        || AskCounterCode();
}

// --- Construction -----------------------------------------------------------------------------

TFFilitre::TFFilitre(QWidget* parent)
    : TFormML(parent)
{
    setObjectName(QStringLiteral("FFilitre"));
    setWindowTitle(QStringLiteral("Sorgu"));
    resize(760, 620);
    FFilitre = this;
    // The text layouts ask the open criteria form for its clause.
    TextLayoutHooks().CriteriaClause = [] { return FFilitre ? FFilitre->EkSQL : QString(); };

    auto* root = new QVBoxLayout(this);
    Panel1 = new QLabel(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setAlignment(Qt::AlignCenter);
    root->addWidget(Panel1);

    PC = new QTabWidget(this);
    PC->setObjectName(QStringLiteral("PC"));
    root->addWidget(PC, 1);
    Rapor = new QWidget(PC);
    Rapor->setObjectName(QStringLiteral("Rapor"));
    Tasarim = new QWidget(PC);
    Tasarim->setObjectName(QStringLiteral("Tasarim"));
    PC->addTab(Rapor, QStringLiteral("Rapor"));
    PC->addTab(Tasarim, QStringLiteral("&Tasarım"));

    // Page "Rapor": the criteria rows.
    auto* page = new QVBoxLayout(Rapor);
    CriteriaPanel = new QWidget(Rapor);
    CriteriaPanel->setObjectName(QStringLiteral("CriteriaPanel"));
    auto* grid = new QGridLayout(CriteriaPanel);
    grid->addWidget(new QLabel(QStringLiteral("Alan"), CriteriaPanel), 0, 0);
    grid->addWidget(new QLabel(QStringLiteral("İlk Değer"), CriteriaPanel), 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Son Değer"), CriteriaPanel), 0, 3);
    for (int n = 0; n < RowCount; ++n) {
        const QString digit = QString::number(n);
        TableCB[n] = new QComboBox(CriteriaPanel);
        TableCB[n]->setObjectName(QStringLiteral("TableCB") + digit);
        TableCB[n]->setEditable(true);
        TableCB[n]->setInsertPolicy(QComboBox::NoInsert);
        EDeger[n] = new QLineEdit(CriteriaPanel);
        EDeger[n]->setObjectName(QStringLiteral("EDeger") + digit);
        EDegerS[n] = new QLineEdit(CriteriaPanel);
        EDegerS[n]->setObjectName((n < 2 ? QStringLiteral("Edeger") : QStringLiteral("EDeger")) + digit + u's');
        EDegerAdi[n] = new QLabel(CriteriaPanel);
        EDegerAdi[n]->setObjectName(EDeger[n]->objectName() + QStringLiteral("adi"));
        EDegerSAdi[n] = new QLabel(CriteriaPanel);
        EDegerSAdi[n]->setObjectName(EDegerS[n]->objectName() + QStringLiteral("adi"));
        BtnCopy[n] = new QPushButton(QStringLiteral(">"), CriteriaPanel);
        BtnCopy[n]->setObjectName(QStringLiteral("BtnCopy") + digit);
        BtnCopy[n]->setFixedWidth(28);
        RGBaglac[n] = new QComboBox(CriteriaPanel);
        RGBaglac[n]->setObjectName(QStringLiteral("RGBaglac") + digit);
        RGBaglac[n]->addItems({QStringLiteral("Ve"), QStringLiteral("Veya")});
        RGBaglac[n]->setVisible(false);
        const int r = 1 + 2 * n;
        grid->addWidget(TableCB[n], r, 0);
        grid->addWidget(EDeger[n], r, 1);
        grid->addWidget(BtnCopy[n], r, 2);
        grid->addWidget(EDegerS[n], r, 3);
        grid->addWidget(EDegerAdi[n], r + 1, 1);
        grid->addWidget(EDegerSAdi[n], r + 1, 3);
        EDeger[n]->installEventFilter(this);
        EDegerS[n]->installEventFilter(this);
        connect(BtnCopy[n], &QPushButton::clicked, this, [this, n] { RunGuarded([this, n] { BtnCopyClick(n); }); });
    }
    connect(TableCB[0], &QComboBox::currentTextChanged, this, [this] { RunGuarded([this] { TableCB0Change(); }); });
    page->addWidget(CriteriaPanel);

    GroupBox7 = new QGroupBox(QStringLiteral("Ek Koşullar"), Rapor);
    GroupBox7->setObjectName(QStringLiteral("GroupBox7"));
    GroupBox7->installEventFilter(this);
    auto* extra = new QVBoxLayout(GroupBox7);
    EkWhere = new QLineEdit(GroupBox7);
    EkWhere->setObjectName(QStringLiteral("EkWhere"));
    extra->addWidget(EkWhere);
    extra->addWidget(new QLabel(QStringLiteral("Örnek : AND KODU LIKE 'AHMET*' AND YASI>21"), GroupBox7));
    page->addWidget(GroupBox7);

    auto* lower = new QHBoxLayout();
    auto* groupBox = new QGroupBox(QStringLiteral("Göre Grupla"), Rapor);
    GruplaE = new QComboBox(groupBox);
    GruplaE->setObjectName(QStringLiteral("GruplaE"));
    GruplaE->setEditable(true);
    GruplaE->setInsertPolicy(QComboBox::NoInsert);
    (new QVBoxLayout(groupBox))->addWidget(GruplaE);
    auto* orderBox = new QGroupBox(QStringLiteral("Göre &Sırala"), Rapor);
    OrderByEdit = new QComboBox(orderBox);
    OrderByEdit->setObjectName(QStringLiteral("OrderByEdit"));
    OrderByEdit->setEditable(true);
    OrderByEdit->setInsertPolicy(QComboBox::NoInsert);
    (new QVBoxLayout(orderBox))->addWidget(OrderByEdit);
    auto* pageBox = new QGroupBox(QStringLiteral("Sayfadaki Satır Sayısı"), Rapor);
    ESS = new QLineEdit(pageBox);
    ESS->setObjectName(QStringLiteral("ESS"));
    (new QVBoxLayout(pageBox))->addWidget(ESS);
    lower->addWidget(groupBox);
    lower->addWidget(orderBox);
    lower->addWidget(pageBox);
    page->addLayout(lower);

    RGCiktiTuru = new QGroupBox(QStringLiteral("Çıktı Şekli"), Rapor);
    RGCiktiTuru->setObjectName(QStringLiteral("RGCiktiTuru"));
    CiktiTuru = new QButtonGroup(this);
    auto* outputs = new QGridLayout(RGCiktiTuru);
    for (int i = 0; i < 8; ++i) {
        auto* item = new QRadioButton(QString::fromUtf8(kOutputCaptions[i]), RGCiktiTuru);
        CiktiTuru->addButton(item, i);
        outputs->addWidget(item, i / 4, i % 4);
    }
    connect(CiktiTuru, &QButtonGroup::idClicked, this, [this] { RunGuarded([this] { RGCiktiTuruClick(); }); });
    page->addWidget(RGCiktiTuru);

    // Page "Tasarim": the report file.
    auto* design = new QVBoxLayout(Tasarim);
    NRaporAdi = new QLabel(Tasarim);
    NRaporAdi->setObjectName(QStringLiteral("NRaporAdi"));
    design->addWidget(NRaporAdi);
    MMTasarim = new QPlainTextEdit(Tasarim);
    MMTasarim->setObjectName(QStringLiteral("MMTasarim"));
    MMTasarim->setLineWrapMode(QPlainTextEdit::NoWrap);
    QFont fixed(QStringLiteral("Courier New"));
    fixed.setStyleHint(QFont::TypeWriter);
    MMTasarim->setFont(fixed);
    design->addWidget(MMTasarim, 1);
    cb1 = new QCheckBox(QStringLiteral("Satır Kaydır"), Tasarim);
    cb1->setObjectName(QStringLiteral("cb1"));
    cb1->setVisible(false);
    connect(cb1, &QCheckBox::toggled, this, [this] { cb1Click(); });
    design->addWidget(cb1);

    auto* buttons = new QHBoxLayout();
    auto button = [this, buttons](const char* name, const QString& text, void (TFFilitre::*handler)()) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(QString::fromLatin1(name));
        buttons->addWidget(b);
        connect(b, &QPushButton::clicked, this, [this, handler] { RunGuarded([this, handler] { (this->*handler)(); }); });
        return b;
    };
    Raporla = button("Raporla", QStringLiteral("&Raporla"), &TFFilitre::RaporlaClick);
    BitBtn1 = button("BitBtn1", QStringLiteral("&Menüye Ekle"), &TFFilitre::BitBtn1Click);
    BDizayn = button("BDizayn", QStringLiteral("&Dizayn"), &TFFilitre::BDizaynClick);
    btnNewReportStyle = button("btnNewReportStyle", QStringLiteral("Yeni Rapor Formatı"), &TFFilitre::btnNewReportStyleClick);
    SpeedButton1 = button("SpeedButton1", QStringLiteral("Yetkiler"), &TFFilitre::SpeedButton1Click);
    btnDownload = button("btnDownload", QStringLiteral("Güncelle"), &TFFilitre::btnDownloadClick);
    btnUpload = button("btnUpload", QStringLiteral("&Upload"), &TFFilitre::btnUploadClick);
    Vazgec = new QPushButton(QStringLiteral("&Kapat"), this);
    Vazgec->setObjectName(QStringLiteral("Vazgec"));
    buttons->addWidget(Vazgec);
    connect(Vazgec, &QPushButton::clicked, this, [this] { close(); });
    root->addLayout(buttons);
    BDizayn->setVisible(false);
    btnNewReportStyle->setVisible(false);
    SetCancelButton(Vazgec);

    connect(PC, &QTabWidget::currentChanged, this, [this](int index) { RunGuarded([this, index] { PCChange(index); }); });
}

TFFilitre::~TFFilitre()
{
    if (FFilitre == this)
        FFilitre = nullptr;
}

int TFFilitre::OutputIndex() const
{
    return CiktiTuru->checkedId();
}

void TFFilitre::SetOutputIndex(int index)
{
    if (QAbstractButton* b = CiktiTuru->button(RprOutputItem(index)))
        b->setChecked(true);
}

// --- Showing and reading --------------------------------------------------------------------

void TFFilitre::FormShow()
{
    TFormML::FormShow();
    ESS->setText(ReadPcSetting(kPrinter, kPageLines, QStringLiteral("75")));
    RaporuOku();
    (TableCB[0]->isEnabled() ? TableCB[0] : TableCB[1])->setFocus();
    RGCiktiTuruClick();
}

void TFFilitre::FormClose(TCloseAction& Action)
{
    TFormML::FormClose(Action);
    Program().ReportConditions.clear();
    Program().ReportTitle.clear();
}

void TFFilitre::RaporuOku()
{
    TRprValues& v = RprValues();

    // 1. Which file.
    QString path;
    QString name = RaporAdi;
    if (name.contains(u'\\') || name.contains(u'/')) {
        // A path from a caller: only a file under the program folder.
        const QString full = QDir::cleanPath(QFileInfo(AppPaths::Resolve(name)).absoluteFilePath());
        const QString base = QDir::cleanPath(QFileInfo(AppPaths::AppDir()).absoluteFilePath());
        if (!full.startsWith(base + u'/'))
            AbortWithMessage(TranslateText(QStringLiteral("Rapor dosyası program klasörünün dışında olamaz: ")) + name);
        path = full;
        name = QFileInfo(full).fileName();
    }
    try {
        CheckRprName(name);
    } catch (const ERprError& e) {
        AbortWithMessage(e.message());
    }
    const QString folder = RprFolder();   // made when missing
    if (path.isEmpty())
        path = AppPaths::FindFile(folder + name);
    if (sqlServerMode()) {
        const QString variant = AppPaths::FindFile(AppPaths::AppDir() + QStringLiteral("RprSS/") + name);
        if (QFileInfo(variant).isFile())
            path = variant;
    }

    // 2. Read and understand it before anything of the form changes.
    const TRprText text = ReadReportFile(path);
    TRprReport report;
    try {
        report = ParseRprLines(text.Lines, IsFormLetterReport(name));
    } catch (const ERprError& e) {
        AbortWithMessage(path + QStringLiteral(": ") + e.message());
    }
    TWaitCursorScope wait;
    RaporAdi = name;
    v.RprTemplate.clear();
    v.RprPath = path;
    v.Encoding = text.Encoding;

    // 3. The copy of every report read; a failure changes nothing.
    {
        QFile source(path);
        const QString copy = AppSubFolder(QStringLiteral("Rprs")) + name;
        QFile::remove(copy);
        source.copy(copy);
    }

    // 4. The output type.
    if (report.HasOutputType) {
        int type = report.OutputType;
        if (type == 7 && !QFileInfo::exists(AppPaths::FindFile(Fr3Folder() + layoutName())))
            type = 2;
        Program().ListOutputType = type;
        BDizayn->setVisible(type == 7);
    }

    // 5, 6. The SQL and the template for the text-layout runner.
    v.RprSql = report.Sql;
    v.RprSourceSql = report.Sql;
    SaveLinesToFile(report.Template, TsrFolder() + name, true);

    // 7, 8. Heading, fields, the form.
    v.RprHeading = report.Heading;
    v.RprTemplate = report.TemplateText;
    setFieldItems(report.Fields);
    lockBranchRow();
    MMTasarim->setPlainText(text.Lines.join(u'\n'));
    NRaporAdi->setText(path);
    Panel1->setText(v.RprHeading.trimmed());
    if (PC->currentIndex() != 0)
        PC->setCurrentIndex(0);
    Raporla->setText(TranslateText(QStringLiteral("&Raporla")));
    SetOutputIndex(Program().ListOutputType);

    // 9.
    stockCountPreset();
}

void TFFilitre::setFieldItems(const QStringList& fields)
{
    m_fields = fields;
    auto refill = [&fields](QComboBox* box) {
        const QString typed = box->currentText();
        const QSignalBlocker block(box);
        box->clear();
        box->addItems(fields);
        box->setEditText(typed);
    };
    for (QComboBox* box : TableCB)
        refill(box);
    refill(OrderByEdit);
    refill(GruplaE);
}

void TFFilitre::lockBranchRow()
{
    const QString branch = FSDM && FSDM->DB ? FSDM->DB->eSUBEID : QString();
    if (!RprValues().RprSql.contains(QLatin1String("SUBEID")) || branch.isEmpty())
        return;
    for (int n = 0; n < RowCount; ++n)
        if (!TableCB[n]->isEnabled() && TableCB[n]->currentText() == QLatin1String("SUBEID"))
            return;
    for (int n = 0; n < RowCount; ++n) {
        if (!TableCB[n]->isEnabled())
            continue;
        TableCB[n]->setEditText(QStringLiteral("SUBEID"));
        EDeger[n]->setText(branch);
        EDegerS[n]->setText(branch);
        TableCB[n]->setEnabled(false);
        EDeger[n]->setEnabled(false);
        EDegerS[n]->setEnabled(false);
        m_branchLocked = true;
        return;
    }
}

void TFFilitre::stockCountPreset()
{
    if (!RprValues().RprSql.contains(QLatin1String("QMUH_SAYIM2")) || TableCB[1]->findText(QStringLiteral("TARIH")) < 0)
        return;
    try {
        TableCB[1]->setCurrentIndex(TableCB[1]->findText(QStringLiteral("TARIH")));
        const QString branch = FSDM && FSDM->DB ? FSDM->DB->eSUBEID.trimmed() : QString();
        OpenQueryQ2(QStringLiteral("SELECT MAX(TARIH) AS MAXTAR FROM SAYIM2 WHERE SUBEID=0")
                    + (branch.isEmpty() ? QString() : QString::number(SqlNumber(branch))));
        if (FSDM->q2->Active() && !FSDM->q2->IsEmpty()) {
            const QDate date = FSDM->q2->FieldByName(QStringLiteral("MAXTAR"))->Value().toDate();
            if (date.isValid()) {
                EDeger[1]->setText(date.toString(QStringLiteral("dd.MM.yyyy")));
                EDegerS[1]->setText(EDeger[1]->text());
            }
        }
    } catch (...) {
        // The preset is a convenience: the form works without it.
    }
}

void TFFilitre::RGCiktiTuruClick()
{
    if (Program().UserLevel > 5) {
        BDizayn->setVisible(OutputIndex() == 7);
        return;
    }
    if (ReadSetting(QStringLiteral("Raporlar"), QStringLiteral("Menudeki Raporlar Dizayn Yetkisi Sinirli"),
                    QStringLiteral("0"))
            == QLatin1String("1")
        && HasEditRight(rightsCode(), layoutName()))
        BDizayn->setVisible(true);
}

// --- The run ----------------------------------------------------------------------------------

void TFFilitre::RaporlaClick()
{
    if (PC->currentIndex() == 1) {
        KaydetClick();
        return;
    }
    BuildCriteriaSql();
    RunReportQuery();
}

void TFFilitre::BuildCriteriaSql()
{
    TRprValues& v = RprValues();
    const QString refusal =
        ReportSourceRefusal(v.RprSourceSql, [](const QString& form) { return HasListRight(rightsCode(), form); });
    if (!refusal.isEmpty())
        AbortWithMessage(TranslateText(refusal));

    TCriteriaInput input;
    if (Program().ModuleCode == 16
        && ReadSetting(QStringLiteral("Raporlama"), QStringLiteral("Sube SQL fatura,CariISLEM ve CekBordro Rap Ekle"),
                       QStringLiteral("0"))
               == QLatin1String("1")
        && (v.RprSql.contains(QLatin1String("FATURA")) || v.RprSql.contains(QLatin1String("CARIISLEM"))
            || v.RprSql.contains(QLatin1String("CEKBORDRO"))))
        input.BranchClause = Session().SubeCondition;
    EkSQL.clear();
    v.RprSql = v.RprSourceSql;
    Program().ReportConditions.clear();
    Program().ReportTitle.clear();

    input.SourceSql = v.RprSourceSql;
    input.TemplateText = v.RprTemplate;
    input.Fields = m_fields;
    // The branch row is the program's own: its field need not be a template field.
    if (m_branchLocked && !input.Fields.contains(QStringLiteral("SUBEID")))
        input.Fields.append(QStringLiteral("SUBEID"));
    for (int n = 0; n < RowCount; ++n)
        input.Rows.append({TableCB[n]->currentText(), EDeger[n]->text(), EDegerS[n]->text(), RGBaglac[n]->currentIndex()});

    try {
        input.ExtraConditions = CheckExtraConditions(EkWhere->text(), SqlProgramDate(), sqlServerMode());
        const QString group = GruplaE->currentText().trimmed();
        if (!group.isEmpty()) {
            const QString field = ListedField(m_fields, group);
            QStringList lines = templateLinesOf(ReadReportFile(v.RprPath).Lines);
            for (int i = int(lines.size()) - 1; i >= 0; --i) {
                if (!IsDetailTemplate(lines.at(i)))
                    continue;
                lines[i] = MoveGroupMark(lines.at(i), field);
                SaveLinesToFile(lines, TsrFolder() + RaporAdi, true);
                OrderByEdit->setEditText(OrderWithGroupFirst(OrderByEdit->currentText(), field));
                break;
            }
        }
        const QString order = OrderByEdit->currentText().trimmed();
        if (!order.isEmpty())
            input.OrderBy = OrderByListSql(v.RprSourceSql, input.Fields, order);
        const TCriteriaSql built = ::BuildCriteriaSql(input);
        v.RprSql = built.Sql;
        EkSQL = built.Clause;
        Program().ReportConditions = built.Conditions;
    } catch (const ECriteriaError& e) {
        AbortWithMessage(e.message());
    }
}

void TFFilitre::RunReportQuery()
{
    TRunEnd end;
    TRprValues& v = RprValues();
    QString sql = ExpandSqlMacros(v.RprSql, SqlProgramDate(), sqlServerMode());
    if (Program().ModuleCode == 128)
        sql = ExpandPeriodMacros(sql, Program().ActiveMonth, Program().ActiveYear, Program().ActiveCompanyId);
    v.RprSql = sql;
    if (FSDM && FSDM->ShowReportSqlWithFilters)
        ShowMsg(sql);

    // A report that may change data (a statement, or anything but a single reading query
    // by the read-only gate) is run only by those who may change the report.
    const bool query = IsReportQuery(sql);
    const bool reads = query && FSDM && IsReadOnlyQuery(*FSDM->DB, sql);
    if (!reads && !ReportStatementAllowed(RaporAdi))
        AbortWithMessage(TranslateText(QStringLiteral("Bu rapor veri değiştiren bir komut içeriyor; yalnız rapor "
                                                      "tasarım yetkisi olan kullanıcılar çalıştırabilir.")));
    if (!query) {
        ExecSqlTimed(sql);
        return;
    }

    TDDSet* q = FSDM->q;
    q->Close();
    q->Connection = FSDM->DB;
    q->ParamCheck = false;
    const int oldTimeout = q->CommandTimeout;
    int timeout = 300;
    try {
        timeout = QueryTimeoutSeconds();
    } catch (const EConvertError&) {
    }
    q->CommandTimeout = timeout;
    q->CommandText = sql;
    try {
        q->Open();
    } catch (const EAbort&) {
        q->CommandTimeout = oldTimeout;
        throw;
    } catch (const std::exception& e) {
        q->CommandTimeout = oldTimeout;
        q->Close();
        ReportError(TranslateText(QStringLiteral("Query Calismadi"), 1) + QStringLiteral(" : ") + QString::fromUtf8(e.what()));
        return;
    }
    q->CommandTimeout = oldTimeout;
    if (QWidget* w = window())
        w->raise();

    Program().ListOutputType = OutputIndex();
    runOutput();
}

void TFFilitre::runOutput()
{
    TDDSet* q = FSDM->q;
    switch (Program().ListOutputType) {
    case 4: {
        QPointer<TFGrafik> chart;
        ShowModalForm(chart, 0);
        return;
    }
    case 6:
    case 7:
        Program().ReportTitle = Panel1->text();
        RunFr3ListReport(layoutName(), q);
        return;
    default:
        break;
    }
    if (Program().ListOutputType == 2
        && ReadPcSetting(QStringLiteral("Excel"), QStringLiteral("Excel Ciktisini Once Kaydedip Sonra Goster"),
                         QStringLiteral("0"))
               == QLatin1String("1")) {
        Program().ReportTitle = Panel1->text();
        exportWorkbook();
        return;
    }
    WritePcSetting(kPrinter, kPageLines, ESS->text());
    if (IsFormLetterReport(RaporAdi)) {
        const QString printer = ReadSetting(kPrinter, QStringLiteral("Şablon Standart Printer"), QString());
        for (q->First(); !q->Eof(); q->Next())
            RunRpfReport(RaporAdi, q, q, printer);
    } else {
        RunRpfReport(RaporAdi, q, q, QString());
    }
    ESS->setText(ReadPcSetting(kPrinter, kPageLines, QStringLiteral("75")));
}

void TFFilitre::exportWorkbook()
{
    // The report's rows as the hidden grid shows them, every field a column.
    TDataGrid grid;
    grid.SetDataSet(FSDM->q);
    grid.ApplyColumns();
    if (UserFolder().isEmpty())
        PrepareUserFolder();
    QString base = RaporAdi;
    const int dot = int(base.lastIndexOf(u'.'));
    if (dot > 0)
        base.truncate(dot);
    const QString path = UserFolder() + base + QStringLiteral(".xlsx");
    WriteGridXlsx(GridTable(grid), path, false);
    grid.SetDataSet(nullptr);
    OpenExportedFile(path);
}

// --- Value browser and department chooser ---------------------------------------------------

bool TFFilitre::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        if (auto* edit = qobject_cast<QLineEdit*>(watched)) {
            bool used = false;
            const int key = static_cast<QKeyEvent*>(event)->key();
            RunGuarded([&] { used = ValueKeyDown(edit, key); });
            if (used)
                return true;
        }
    } else if (event->type() == QEvent::MouseButtonPress && watched == GroupBox7) {
        RunGuarded([this] { GroupBox7Click(); });
        return true;
    }
    return TFormML::eventFilter(watched, event);
}

bool TFFilitre::ValueKeyDown(QLineEdit* edit, int key)
{
    const QString name = edit->objectName();
    if (name.size() < 7 || !name.at(6).isDigit())
        return false;
    const int row = name.at(6).digitValue();
    if (row >= RowCount)
        return false;
    QLabel* label = edit == EDeger[row] ? EDegerAdi[row] : EDegerSAdi[row];
    const QString field = TableCB[row]->currentText().trimmed();
    const QString upperTemplate = RprValues().RprTemplate.toUpper();
    const bool up = key == Qt::Key_Up, down = key == Qt::Key_Down;

    if (!field.isEmpty() && upperTemplate.contains(field.toUpper() + QStringLiteral(":D"))) {
        if (edit->text().isEmpty())
            edit->setText(QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy")));
        if (key == Qt::Key_Left || key == Qt::Key_Right)
            return false;
        if (!up && !down) {
            label->clear();
            return false;
        }
        QDate date;
        try {
            date = ParseDottedDate(edit->text());
        } catch (const EConvertError&) {
            date = QDate::currentDate();
        }
        date = date.addDays(up ? -1 : 1);
        edit->setText(date.toString(QStringLiteral("dd.MM.yyyy")));
        label->setText(edit->text() + u' ' + DayNames[date.dayOfWeek() % 7]);
        return true;
    }

    if (!up && !down) {
        label->clear();
        return false;
    }
    QString listed;
    try {
        listed = ListedField(m_fields, field);
    } catch (const ECriteriaError& e) {
        SetStatusText(e.message());
        return true;
    }
    QString source = RprValues().RprSourceSql;
    const int order = int(source.toUpper().indexOf(QLatin1String(" ORDER BY")));
    if (order >= 0)
        source.truncate(order);
    // A number field is compared as a number: on the embedded engine a number column is
    // never greater than a text.
    QString condition;
    if (upperTemplate.contains(listed.toUpper() + QStringLiteral(":N"))) {
        if (!edit->text().trimmed().isEmpty()) {
            try {
                condition = NumberValueSql(edit->text());
            } catch (const ECriteriaError& e) {
                SetStatusText(e.message());
                return true;
            }
        }
    } else {
        condition = SqlQuote(edit->text());
    }
    QString sql = QStringLiteral("SELECT TOP 1 ") + listed + QStringLiteral(" AS XYZALANI, * FROM (")
        + ExpandSqlMacros(source, SqlProgramDate(), sqlServerMode()) + QStringLiteral(") AS TBL1");
    if (!condition.isEmpty())
        sql += QStringLiteral(" WHERE ") + listed + (down ? QStringLiteral(" > ") : QStringLiteral(" < ")) + condition;
    sql += QStringLiteral(" ORDER BY ") + listed + (down ? QString() : QStringLiteral(" DESC"));
    if (!QueryHasRowsQuiet(sql))
        return true;
    TDDSet* found = FSDM->qRapor;
    edit->setText(found->Field(0)->AsString());
    for (const QString& column : {listed + QStringLiteral("ADI"), listed + QStringLiteral("NAME"), QStringLiteral("ADI")}) {
        if (TField* f = found->FindField(column)) {
            label->setText(f->AsString());
            break;
        }
    }
    return true;
}

void TFFilitre::TableCB0Change()
{
    if (Panel1->text() != kDepartmentReport || TableCB[0]->currentText() != QLatin1String("DEPADI"))
        return;
    OpenQueryQ2(QStringLiteral("SELECT * FROM [PDEPARTMAN]"));
    delete DepartmentList;
    DepartmentList = new QListWidget(CriteriaPanel->parentWidget());
    DepartmentList->setObjectName(QStringLiteral("DepartmentList"));
    const QRect area = CriteriaPanel->geometry();
    DepartmentList->setGeometry(area.x(), area.y(), qMax(1, area.width() - 1), qMax(1, area.height() - 20));
    TDDSet* q2 = FSDM->q2;
    if (q2->Active())
        for (q2->First(); !q2->Eof(); q2->Next())
            DepartmentList->addItem(q2->FieldByName(QStringLiteral("DEPADI"))->AsString());
    connect(DepartmentList, &QListWidget::itemDoubleClicked, this,
            [this](QListWidgetItem* item) { DepartmentChosen(item->text()); });
    DepartmentList->show();
    DepartmentList->raise();
}

void TFFilitre::DepartmentChosen(const QString& item)
{
    EDeger[0]->setText(item);
    EDegerS[0]->setText(item + u'.');
    if (DepartmentList) {
        DepartmentList->hide();
        DepartmentList->deleteLater();
        DepartmentList = nullptr;
    }
}

void TFFilitre::BtnCopyClick(int row)
{
    EDegerS[row]->setText(EDeger[row]->text());
    EDegerS[row]->setFocus();
}

// --- Design page and the commands on the file -----------------------------------------------

void TFFilitre::PCChange(int page)
{
    if (page == 1) {
        if (!ReportDesignPageAllowed()) {
            const QSignalBlocker block(PC);
            PC->setCurrentIndex(0);
            AbortWithMessage(TranslateText(QStringLiteral("Yetkili Değilsiniz. Bu Modulu Kullanamazsınız...")));
        }
        setWindowTitle(RaporAdi);
        Raporla->setText(TranslateText(QStringLiteral("Kayde&t")));
        setWindowState(windowState() | Qt::WindowMaximized);
        cb1->setVisible(true);
        btnNewReportStyle->setVisible(true);
        return;
    }
    Raporla->setText(TranslateText(QStringLiteral("&Raporla")));
    setWindowState(windowState() & ~Qt::WindowMaximized);
    cb1->setVisible(false);
    btnNewReportStyle->setVisible(false);
}

void TFFilitre::cb1Click()
{
    MMTasarim->setLineWrapMode(cb1->isChecked() ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
}

void TFFilitre::KaydetClick()
{
    if (!ConfirmMsg(QStringLiteral("Rapor Tasarımında Değişiklikleri kaydetmek İstiyor musunuz")))
        return;
    cb1->setChecked(false);
    MMTasarim->setLineWrapMode(QPlainTextEdit::NoWrap);
    TRprText text;
    text.Lines = SplitLayoutLines(MMTasarim->toPlainText());
    text.Encoding = RprValues().Encoding;
    WriteReportFile(RprValues().RprPath, text);
    ShowMsg(QStringLiteral("Yaptığınız Değişiklikler Kaydedildi."));
    RaporuOku();
}

void TFFilitre::btnDownloadClick()
{
    if (!ConfirmMsg(QStringLiteral("Dosya Dorsa Bilişim sitesinden güncellenecek. Emin misiniz?")))
        return;
    const QString list = Program().RprFolderName + u'\\' + RaporAdi + u';' + Program().Fr3FolderName + u'\\' + layoutName();
    struct TReload {
        TFFilitre* form;
        ~TReload()
        {
            TRprText text;
            if (ReadRprText(RprValues().RprPath, text))
                form->MMTasarim->setPlainText(text.Lines.join(u'\n'));
        }
    } reload{this};
    FtpDownloadFiles(list, QString());
}

void TFFilitre::btnUploadClick()
{
    if (!AskUploadAccessCode())
        return;
    const QString report = Program().RprFolderName + u'\\' + RaporAdi;
    if (QFileInfo::exists(AppPaths::FindFile(Fr3Folder() + layoutName())))
        FtpUploadFiles(report + u';' + Program().Fr3FolderName + u'\\' + layoutName(), QString());
    else
        FtpUploadFiles(report, QString());
}

void TFFilitre::BDizaynClick()
{
    const QString layout = layoutName();
    if (ReadSetting(QStringLiteral("Raporlar"), QStringLiteral("Menudeki Raporlar Liste Yetkisi Ile Sinirli"),
                    QStringLiteral("0"))
            == QLatin1String("1")
        && !HasListRight(rightsCode(), layout))
        AbortWithMessage(layout + TranslateText(QStringLiteral(" raporunu almaya yetkili degilsiniz.")));
    TDDSet* q = FSDM->q;
    q->Close();
    q->Connection = FSDM->DB;
    q->ParamCheck = false;
    q->CommandText = RprValues().RprSql;

    struct THost {
        std::unique_ptr<TFFastReport3> host = std::make_unique<TFFastReport3>();
        THost() { FFastReport3 = host.get(); }
        ~THost()
        {
            host.reset();
            Program().ReportConditions.clear();
            Program().ReportTitle.clear();
        }
    } run;
    run.host->SetLink(QStringLiteral("frDB"), q);
    const QString path = AppPaths::FindFile(Fr3Folder() + layout);
    if (!QFileInfo::exists(path)) {
        run.host->fr.SaveToFile(path);
        run.host->fr.LoadFromFile(path);
        ShowMsg(QStringLiteral("Dizayn Dosyası Yaratıldı ; Rapor İçin FSDM.q tablosunu kullanınız..."));
    } else {
        run.host->fr.LoadFromFile(path);
    }
    EndWaitCursor();
    run.host->Design(path);
}

void TFFilitre::btnNewReportStyleClick()
{
    if (!FilitreHooks().NewReportStyle)
        AbortWithMessage(TranslateText(QStringLiteral("Raporlama aracı bu programda yok.")));
    FilitreHooks().NewReportStyle(RprValues().RprPath);
}

void TFFilitre::GroupBox7Click()
{
    // The SQL designer runs any statement: the hook opens it only for those who may design.
    if (!FilitreHooks().OpenSqlDesigner)
        AbortWithMessage(TranslateText(QStringLiteral("SQL rapor tasarımı bu programda yok.")));
    FilitreHooks().OpenSqlDesigner(RprValues().RprPath);
}

void TFFilitre::SpeedButton1Click()
{
    if (!AskSystemPassword())
        return;
    Program().RightsFormCaption = RaporAdi;
    QPointer<TFYetkiTDev> rights;
    ShowStdForm(rights, 0, QStringLiteral("FORM=") + SqlQuote(RaporAdi), true);
}

void TFFilitre::BitBtn1Click()
{
    if (!ConfirmMsg(QStringLiteral("Seçtiğiniz Rapor Raporlar Menüsüne Eklenecek ; Emin misiniz ?")))
        return;
    QString menuFile = FSDM ? FSDM->MenuFile : QString();
    if (menuFile.isEmpty())
        menuFile = AppSubFolder(QStringLiteral("MNU")) + ComputerName() + QStringLiteral(".MNU");
    QDir().mkpath(QFileInfo(menuFile).absolutePath());
    TRprText menu;
    // A new menu file is written in UTF-8; an existing one keeps its encoding.
    menu.Encoding = TRprEncoding::Utf8Bom;
    if (QFileInfo::exists(menuFile) && !ReadRprText(menuFile, menu))
        AbortWithMessage(menuFile + u' ' + TranslateText(QStringLiteral("okunamadı.")));
    TRprValues& v = RprValues();
    if (v.RprHeading.trimmed().isEmpty())
        v.RprHeading = RaporAdi;
    v.RprHeading = v.RprHeading.trimmed();
    // "title=file": a "=" in the title would move the file name.
    QString title = v.RprHeading;
    title.replace(u'=', u'-');
    menu.Lines.append(title + u'=' + RaporAdi);
    WriteReportFile(menuFile, menu);
    ShowMsg(QStringLiteral("Seçtiğiniz Rapor Raporlar Menüsüne Eklendi."));
}
