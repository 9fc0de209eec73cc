/*
 * Lets a user write a report as text, run its SQL against the company database and see the rows in
 * a grid. The editor text is the central state: its first line is the statement, and the lines
 * after it are the layout template. Running the statement replaces the dataset q and rebuilds the
 * grid; the template, export and print steps then read that grid or q, so they need an active q
 * first. A preview writes the text to a report file and passes its name to the criteria form
 * through a runner that has to be installed at startup.
 */
#include "RaporTas.h"

#include "AlanSec.h"
#include "DDSet.h"
#include "ExcelExport.h"
#include "FSDM.h"
#include "Filitre.h"
#include "FilitreSql.h"
#include "Folders.h"
#include "FormOpener.h"
#include "GridExport.h"
#include "GridLayout.h"
#include "GridOutput.h"
#include "GridView.h"
#include "IniFile.h"
#include "LogList.h"
#include "Lookups.h"
#include "Messages.h"
#include "PasswordDialogs.h"
#include "ProgramValues.h"
#include "PromptDialogs.h"
#include "Settings.h"
#include "SqlGuard.h"
#include "SharedRoutines.h"
#include "SqlDesigner.h"
#include "SqlDialectOps.h"
#include "SqlHelpers.h"
#include "StdDevOutput.h"
#include "TextHelpers.h"
#include "Translate.h"
#include "WaitCursorScope.h"
#include "XmlRowset.h"
#include "ZenkoraDB.h"

#include "AppPaths.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFontDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QSplitter>
#include <QTableView>
#include <QTextBlock>
#include <QTextCursor>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

// Holds the one callback that opens the criteria form. It returns a reference, so
// SetCriteriaFormRunner can assign through it. The callback is empty until then, which
// RaporuGoster tests before calling it.
TCriteriaFormRunner& criteriaRunner()
{
    // A function-local static is built on first use, so the order in which source files initialise
    // their globals does not matter.
    static TCriteriaFormRunner runner;
    return runner;
}

// Gives null while the data module does not exist, so callers have to test the result before using
// it.
TZenkoraDB* companyDb()
{
    return FSDM ? FSDM->DB : nullptr;
}

// Runs the statement on the company connection within the report time-out; its
// failure rises to the caller (a failed statement is never reported as done).
void execStatement(const QString& sql)
{
    TZenkoraDB* db = companyDb();
    if (!db)
        throw std::runtime_error("no company database");
    // The connection is shared, so its own time-out is put back on both the normal and the failing
    // path; otherwise later statements elsewhere would run under the report limit.
    const int old = db->CommandTimeout;
    db->CommandTimeout = QueryTimeoutSeconds();
    try {
        db->ExecSql(sql);
    } catch (...) {
        db->CommandTimeout = old;
        throw;
    }
    db->CommandTimeout = old;
}

// Names the column type written to the XML file. Types that match no test, such as text, are
// declared as string, in step with the plain toString() fallback in xmlValue.
QString xmlType(TFieldType t)
{
    if (t == TFieldType::ftBoolean)
        return QStringLiteral("boolean");
    if (IsFloatType(t))
        return QStringLiteral("float");
    if (IsIntegerType(t))
        return QStringLiteral("int");
    if (IsDateTimeType(t))
        return QStringLiteral("dateTime");
    return QStringLiteral("string");
}

// Formats one non-null value to suit the type that xmlType declares for its column. XMLKaydet
// leaves null values out before calling this, so a null is never turned into False or 0 here.
QString xmlValue(TFieldType t, const QVariant& v)
{
    if (t == TFieldType::ftBoolean)
        return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    // The format is fixed and independent of the locale: 5 March 2024, 14:07 becomes
    // 2024-03-05T14:07:00. Fractions of a second are dropped.
    if (IsDateTimeType(t))
        return v.toDateTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
    // Fifteen significant digits hide binary rounding noise, so 0.1 + 0.2 is written as 0.3, and
    // the decimal sign is a point whatever the locale.
    if (IsFloatType(t))
        return QString::number(v.toDouble(), 'g', 15);
    return v.toString();
}

// The table chooser, whose list is read again each time it drops down.
class TTableCombo : public QComboBox {
public:
    using QComboBox::QComboBox;
    // Runs just before the list drops down; the constructor sets it to FillTableList, so the user
    // chooses from freshly read names. When it is empty, the popup opens with the items already
    // there.
    std::function<void()> BeforePopup;
    void showPopup() override
    {
        if (BeforePopup)
            RunGuarded(BeforePopup);
        QComboBox::showPopup();
    }
};

} // namespace

// --- Gate -------------------------------------------------------------------------------------

bool SqlDesignerAllowed()
{
    // Either condition is enough. The level test admits level 6, while ListeDegisiklik asks for
    // more than 6, so a level 6 user can open the designer but cannot make the list editable.
    return Program().UserLevel > 5 || ReportDesignPageAllowed();
}

// Runs the designer modally on the given lines. The file name and encoding are kept with the form,
// because TasarimKaydet proposes that name and writes in that encoding.
void ShowRaporTas(const QStringList& lines, QWidget* opener, const QString& fromFile, TRprEncoding encoding)
{
    if (!SqlDesignerAllowed())
        AbortWithMessage(TranslateText(QStringLiteral("Yetkili Değilsiniz. Bu Modulu Kullanamazsınız...")));
    TFRaporTas form(opener);
    // The form is brought to its created state before its lines and file details are filled in, so
    // nothing done at creation can overwrite them.
    form.EnsureCreated();
    form.SetLines(lines);
    form.LastOpenedFile = fromFile;
    form.LastOpenedEncoding = encoding;
    ExecModalDialog(form);
}

// Replaces the runner used by RaporuGoster. Passing an empty one turns the preview into a message
// that the criteria form is not available.
void SetCriteriaFormRunner(TCriteriaFormRunner runner)
{
    criteriaRunner() = std::move(runner);
}

namespace {

// Reads the report before the designer opens, so a file that cannot be read raises its error with
// no window shown. The detected encoding travels along, so a later save keeps it.
void openDesignerOnReport(const QString& rprPath)
{
    const TRprText text = ReadReportFile(rprPath);
    ShowRaporTas(text.Lines, FFilitre, rprPath, text.Encoding);
}

void showReportInCriteriaForm(const QString& reportName)
{
    // The designer may itself have been opened from a criteria form: the report that
    // form has read, and its place as the open criteria form, come back when this one
    // closes, so that its own runs and saves go to its own file.
    struct TOuterForm {
        // A copy, not a reference: the nested criteria form works on the same shared values, and
        // the outer form needs its own back afterwards.
        TRprValues values = RprValues();
        // A guarded pointer, so if the outer form is destroyed in the meantime, null is restored
        // instead of a dangling address.
        QPointer<TFFilitre> form = FFilitre;
        ~TOuterForm()
        {
            RprValues() = values;
            FFilitre = form;
        }
    } outer;
    // Declared after the saved state on purpose. Locals are destroyed in reverse order, so this
    // form is gone before the outer values and form pointer are put back, also when an exception
    // leaves the function.
    TFFilitre form;
    form.RaporAdi = reportName;
    ExecModalDialog(form);
}

} // namespace

// Connects the designer and the criteria form in both directions through callbacks. It has to run
// before either is asked to open the other; until then RaporuGoster has no runner to call.
void InstallSqlReportForms()
{
    FormClassOf<TFLog>();
    FilitreHooks().OpenSqlDesigner = openDesignerOnReport;
    SetCriteriaFormRunner(showReportInCriteriaForm);
    // The list forms' "Rapor Tasarım" hands the designer its list's statement.
    FormClassOf<TFRaporTas>();
}

// --- Translation ------------------------------------------------------------------------------

QString TranslateTemplateText(const QString& text)
{
    // The dictionary is keyed by the trimmed, folded, upper-case sentence, so texts that differ
    // only in case or outer spaces share one entry. The unchanged text is still what the prompt
    // shows and what the result is fitted to.
    const QString key = FoldTurkish(text.trimmed()).toUpper();
    QString proposal = LangSentTranslation(key, QStringLiteral("EN"));
    bool replaceAll = false;
    InputQueryReplaceAll(QStringLiteral("EN Translation"), text, proposal, replaceAll);
    // An empty answer keeps the source text, which is then stored as its own translation, so the
    // template never receives a blank caption from here.
    if (proposal.isEmpty())
        proposal = text;
    TZenkoraDB& setup = *FSDM->DBSetup;
    TQueryResult sent =
        setup.OpenQuery(QStringLiteral("SELECT LANGSENTID FROM LANGSENT WHERE LANGSENT = ?"), {key});
    if (sent.isEmpty()) {
        setup.ExecSql(QStringLiteral("INSERT INTO LANGSENT (FORMNAME, COMPNAME, LANGSENT) VALUES ('', '', ?)"), {key});
        // The new row's key is read back by its sentence, which works the same on any database
        // engine without asking for the last generated identity.
        sent = setup.OpenQuery(QStringLiteral("SELECT LANGSENTID FROM LANGSENT WHERE LANGSENT = ?"), {key});
    }
    const QVariant id = sent.value(0, 0);
    // Older dictionaries have no TRANSLATED column; the translation is stored either way.
    const bool flag = setup.Ops().ColumnExists(QStringLiteral("LANGSENTD"), QStringLiteral("TRANSLATED"));
    const TQueryResult row = setup.OpenQuery(
        QStringLiteral("SELECT LANGSENTDID FROM LANGSENTD WHERE LANGSENTID = ? AND LANGCODE = 'EN'"), {id});
    // There is one English row per sentence: it is inserted the first time and updated afterwards.
    // The parameter order differs between the two, with the sentence id first for the insert and
    // the translation first for the update.
    if (row.isEmpty())
        setup.ExecSql(flag ? QStringLiteral("INSERT INTO LANGSENTD (LANGSENTID, LANGCODE, TRANSLATION, TRANSLATED) "
                                            "VALUES (?, 'EN', ?, 1)")
                           : QStringLiteral("INSERT INTO LANGSENTD (LANGSENTID, LANGCODE, TRANSLATION) VALUES (?, 'EN', ?)"),
                      {id, proposal});
    else
        setup.ExecSql(flag ? QStringLiteral("UPDATE LANGSENTD SET TRANSLATION = ?, TRANSLATED = 1 WHERE LANGSENTDID = ?")
                           : QStringLiteral("UPDATE LANGSENTD SET TRANSLATION = ? WHERE LANGSENTDID = ?"),
                      {proposal, row.value(0, 0)});
    // The caller gets the translation fitted against the original text, while the dictionary has
    // stored it unfitted.
    return FitTranslation(proposal, text);
}

// --- Form ---------------------------------------------------------------------------------------

TFRaporTas::TFRaporTas(QWidget* parent) : TFormML(parent)
{
    setObjectName(QStringLiteral("FRaporTas"));
    setWindowTitle(QStringLiteral("Rapor Tasarımı"));
    resize(1000, 700);
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(2, 2, 2, 2);

    // Creates one action, stores it in the member passed by reference and routes its trigger
    // through RunGuarded, so the handlers may throw or abort. The member is set by the time the
    // call returns, so the menus and toolbars built further down can use it.
    auto action = [this](QAction*& a, const char* name, const QString& caption, std::function<void()> run,
                         const QKeySequence& key = QKeySequence()) {
        a = new QAction(caption, this);
        a->setObjectName(QString::fromLatin1(name));
        if (!key.isEmpty())
            a->setShortcut(key);
        // Adding the action to the form itself keeps its shortcut working wherever the focus is
        // inside the window, without relying on a menu or toolbar that shows it.
        addAction(a);
        connect(a, &QAction::triggered, this, [run = std::move(run)] { RunGuarded(run); });
    };
    action(ARaporSec, "ARaporSec", QStringLiteral("F1 Raporu Seç"), [this] { RaporSec(); }, Qt::Key_F1);
    action(ASQLRun, "ASQLRun", QStringLiteral("F2 SQL Çalıştır"), [this] { SQLCalistir(); }, Qt::Key_F2);
    action(ASablon, "ASablon", QStringLiteral("F3 Şablonu Oluştur"), [this] { SablonOlustur(); }, Qt::Key_F3);
    action(AGoster, "AGoster", QStringLiteral("F4 Raporu Göster"), [this] { RaporuGoster(); }, Qt::Key_F4);
    action(ATasarimKaydet, "ATasarimKaydet", QStringLiteral("F5 Tasarımı Kaydet"), [this] { TasarimKaydet(); },
           Qt::Key_F5);
    action(ADilDegistir, "ADilDegistir", QStringLiteral("F6 Dil Değiştir (EN)"), [this] { DilDegistir(); }, Qt::Key_F6);
    action(AYeni, "AYeni", QStringLiteral("Yeni Rapora Basla"), [this] { YeniRapor(); });
    action(ASQLOlustur, "ASQLOlustur", QStringLiteral("SQL Olustur"), [this] { SQLOlustur(); });
    action(AListeDegisiklik, "AListeDegisiklik", QStringLiteral("Liste Değişiklik Yapılabilir"), [this] { ListeDegisiklik(); });
    AListeDegisiklik->setCheckable(true);
    action(AFontDegistir, "AFontDegistir", QStringLiteral("Font Değiştir"), [this] {
        bool ok = false;
        QFontDialog box(MM->font(), this);
        box.setOption(QFontDialog::MonospacedFonts);
        ok = ExecModalDialog(box) == QDialog::Accepted;
        if (!ok)
            return;
        MM->setFont(box.selectedFont());
        // Family and size go under the same two keys that FormShow reads, so the chosen font
        // returns the next time the designer opens on this computer.
        WritePcSetting(QStringLiteral("Printer"), QStringLiteral("Ekran Çıktı Font Adı"), box.selectedFont().family());
        WritePcSetting(QStringLiteral("Printer"), QStringLiteral("Ekran Çıktı Font Büyüklüğü"),
                       QString::number(box.selectedFont().pointSize()));
    });
    action(AEkranaGoster, "AEkranaGoster", QStringLiteral("Çiktilari Ekranda Göster"),
           [] { WriteSetting(QStringLiteral("Printer"), QStringLiteral("Çıktıyı Ekranda Göster"), QStringLiteral("1")); });
    action(ADosModu, "ADosModu", QStringLiteral("Çiktilari DOS Modunda Yazdir"), [] {
        WritePcSetting(QStringLiteral("Printer"), QStringLiteral("Çıktıyı Ekranda Göster"), QStringLiteral("0"));
        WritePcSetting(QStringLiteral("Printer"), QStringLiteral("Dos Çıktısı Kullan"), QStringLiteral("1"));
    });
    action(AXMLKaydet, "AXMLKaydet", QStringLiteral("XML Olarak Kaydet"), [this] { XMLKaydet(); });
    action(AKapat, "AKapat", QStringLiteral("Kapat"), [this] { close(); });
    action(ABirlestir, "ABirlestir", QStringLiteral("Seçili Satirlari Birlestir"), [this] { SeciliSatirlariBirlestir(); });
    action(ABuyukHarf, "ABuyukHarf", QStringLiteral("Seçili Satirlari Büyük Harfe Çevir"),
           [this] { SeciliSatirlariBuyukHarf(); });
    action(ATabloYapisi, "ATabloYapisi", QStringLiteral("Tablo Yapısı "), [this] { TabloYapisi(); });
    action(AAlanlariSec, "AAlanlariSec", QStringLiteral("Alanları Seç"), [this] { SQLOlustur(); });
    action(OtoKolonGenis, "OtoKolonGenis", QStringLiteral("Otomatik Kolon Genişliği"), [this] { cxStdGrid->BestFit(); });
    action(AYazdir, "AYazdir", QStringLiteral("Yazdır"), [this] { Yazdir(); });
    action(AZenkoraExcel, "AZenkoraExcel", QStringLiteral("Zenkora Excel"), [this] {
        if (!q || !q->Active())
            return;
        TWaitCursorScope wait;
        ExportDatasetToExcel(q, windowTitle());
    });
    action(AExceleGonder, "AExceleGonder", QStringLiteral("Listeyi Excel'e Gönder"), [this] { ExceleGonder(false); });
    action(HTMLGonder, "HTMLGonder", QStringLiteral("Listeyi HTML Gönder"), [this] { ExceleGonder(true); });
    action(AKaydet, "AKaydet", QStringLiteral("Tasarımı Kaydet"), [this] { RprXKaydet(); });
    action(AYukle, "AYukle", QStringLiteral("Tasarımı Aç"), [this] { RprXYukle(); });
    action(ARefreshColumns, "ARefreshColumns", QStringLiteral("Refresh Columns"), [this] { RefreshColumns(); });

    MainMenu = new QMenuBar(this);
    MainMenu->setObjectName(QStringLiteral("MainMenu"));
    QMenu* system = MainMenu->addMenu(QStringLiteral("Sistem"));
    for (QAction* a : {AYeni, ASQLOlustur, AListeDegisiklik, AFontDegistir, AEkranaGoster, ADosModu, AXMLKaydet, AKapat})
        system->addAction(a);
    for (QAction* a : {ARaporSec, ASQLRun, ASablon, AGoster, ATasarimKaydet, ADilDegistir})
        MainMenu->addAction(a);
    root->setMenuBar(MainMenu);

    ToolBar = new QToolBar(this);
    ToolBar->setObjectName(QStringLiteral("ToolBar"));
    auto* closeAsk = ToolBar->addAction(QStringLiteral("Kapat"));
    connect(closeAsk, &QAction::triggered, this, [this] {
        if (ConfirmMsg(TranslateText(QStringLiteral("Kapatılınca Kaydetmediğiniz Değişiklikler Kaybolacaktır  ; Emin misiniz ?"))))
            close();
    });
    // Each action is inserted in front of the close button, so they appear in list order with
    // Kapat after them; the two table actions are added later and follow it.
    for (QAction* a : {AYeni, ARaporSec, ASQLRun, AGoster, ATasarimKaydet})
        ToolBar->insertAction(closeAsk, a);
    ToolBar->addAction(ATabloYapisi);
    ToolBar->addAction(AAlanlariSec);
    root->addWidget(ToolBar);

    auto* top = new QHBoxLayout();
    top->addWidget(new QLabel(QStringLiteral("Tablo :"), this));
    auto* tables = new TTableCombo(this);
    tables->BeforePopup = [this] { FillTableList(); };
    tableCB = tables;
    tableCB->setObjectName(QStringLiteral("tableCB"));
    tableCB->setEditable(true);
    tableCB->setMinimumWidth(200);
    top->addWidget(tableCB);
    top->addWidget(new QLabel(QStringLiteral("Başlık :"), this));
    EBaslik = new QLineEdit(this);
    EBaslik->setObjectName(QStringLiteral("EBaslik"));
    top->addWidget(EBaslik, 1);
    cb1 = new QCheckBox(QStringLiteral("Word Wrap"), this);
    cb1->setObjectName(QStringLiteral("cb1"));
    top->addWidget(cb1);
    CBOto = new QCheckBox(QStringLiteral("Oto.Kolon Genişliği"), this);
    CBOto->setObjectName(QStringLiteral("CBOto"));
    top->addWidget(CBOto);
    root->addLayout(top);

    auto* split = new QSplitter(Qt::Vertical, this);
    MM = new QPlainTextEdit(split);
    MM->setObjectName(QStringLiteral("MM"));
    MM->setLineWrapMode(QPlainTextEdit::NoWrap);
    MM->setContextMenuPolicy(Qt::CustomContextMenu);
    PPM = new QMenu(this);
    PPM->setObjectName(QStringLiteral("PPM"));
    PPM->addAction(ASQLOlustur);
    auto* templateItem = PPM->addAction(QStringLiteral("Rapor Sablonunu Hazirla"));
    // The menu entry has its own caption but triggers the F3 action, so both take the same guarded
    // path.
    connect(templateItem, &QAction::triggered, ASablon, &QAction::trigger);
    PPM->addAction(ABirlestir);
    PPM->addAction(ABuyukHarf);
    connect(MM, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) { PPM->popup(MM->mapToGlobal(at)); });

    auto* lower = new QWidget(split);
    auto* lowerLayout = new QVBoxLayout(lower);
    lowerLayout->setContentsMargins(0, 0, 0, 0);
    cxStdGrid = new TDataGrid(lower);
    cxStdGrid->setObjectName(QStringLiteral("cxStdGrid"));
    cxStdGrid->View()->setObjectName(QStringLiteral("DBG"));
    cxStdGrid->View()->setSelectionMode(QAbstractItemView::ExtendedSelection);
    cxStdGrid->SetFooterVisible(true);
    lowerLayout->addWidget(cxStdGrid, 1);
    auto* gridBar = new QToolBar(lower);
    for (QAction* a : {ASQLRun, OtoKolonGenis, AYazdir, AZenkoraExcel, AExceleGonder, HTMLGonder, AKaydet, AYukle,
                       ARefreshColumns})
        gridBar->addAction(a);
    RCLABEL = new QLabel(lower);
    RCLABEL->setObjectName(QStringLiteral("RCLABEL"));
    gridBar->addWidget(RCLABEL);
    lowerLayout->addWidget(gridBar);
    root->addWidget(split, 1);

    connect(cb1, &QCheckBox::toggled, this,
            [this](bool on) { MM->setLineWrapMode(on ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap); });
    connect(CBOto, &QCheckBox::toggled, this, [this](bool on) { cxStdGrid->SetAutoWidth(on); });
    // Enter in the table box starts the same step as the SQL Olustur action. This connection does
    // not pass through the action helper, so it needs its own RunGuarded.
    connect(tableCB->lineEdit(), &QLineEdit::returnPressed, this, [this] { RunGuarded([this] { SQLOlustur(); }); });
}

TFRaporTas::~TFRaporTas() = default;

void TFRaporTas::FormShow()
{
    TFormML::FormShow();
    const QString family = ReadPcSetting(QStringLiteral("Printer"), QStringLiteral("Ekran Çıktı Font Adı"), QStringLiteral("Courier"));
    bool ok = false;
    int size = ReadPcSetting(QStringLiteral("Printer"), QStringLiteral("Ekran Çıktı Font Büyüklüğü"), QStringLiteral("9")).toInt(&ok);
    // Text that is not a number, zero and negative sizes all fall back to 9 points; for example
    // "abc" clears ok, and "-3" converts but fails the range test.
    if (!ok || size <= 0)
        size = 9;
    QFont font(family, size);
    font.setStyleHint(QFont::Monospace);
    MM->setFont(font);
    RunGuarded([this] { FillTableList(); });
    MM->setFocus();
}

// Closes the dataset but does not delete it; q is a child of the form and is destroyed with it.
void TFRaporTas::FormClose(TCloseAction& Action)
{
    TFormML::FormClose(Action);
    if (q)
        q->Close();
}

QStringList TFRaporTas::Lines() const
{
    QStringList lines = MM->toPlainText().split(u'\n');
    // Splitting an empty text gives a list holding one empty string. Clearing it lets callers use
    // isEmpty() to ask whether anything has been written.
    if (MM->toPlainText().isEmpty())
        lines.clear();
    return lines;
}

void TFRaporTas::SetLines(const QStringList& lines)
{
    MM->setPlainText(lines.join(u'\n'));
}

void TFRaporTas::FillTableList()
{
    TZenkoraDB* db = companyDb();
    if (!db)
        return;
    const QStringList tables = db->Ops().UserTableNames();
    // Clearing and refilling the box would lose what the user typed or chose, so the text is saved
    // first and set again afterwards, even when it is not in the new list.
    const QString current = tableCB->currentText();
    tableCB->clear();
    tableCB->addItems(tables);
    tableCB->setCurrentText(current);
}

// Starts from no columns, then attaches q and builds one set from its fields. The dataset has to
// be attached and open first, since the columns come from its field list; earlier column changes
// by the user are not carried over.
void TFRaporTas::buildGridColumns()
{
    cxStdGrid->Model()->SetColumns({});
    cxStdGrid->SetDataSet(q);
    cxStdGrid->Model()->CreateColumnsFromFields();
    cxStdGrid->ApplyColumns();
}

// Runs the first editor line only; the template below it is never sent to the database. A reading
// query fills the grid, while anything else is executed as a statement after the system password.
void TFRaporTas::SQLCalistir()
{
    // A refused text changes nothing: the grid keeps what it shows.
    const QString line = Lines().value(0);
    const QString refusal = ReportSourceRefusal(line, {}, TReportSqlUse::Designer);
    if (!refusal.isEmpty())
        AbortWithMessage(refusal);
    // The macros are expanded before the read-only check, so the gate judges the very text that
    // will be executed and not the form the user typed.
    QString sql = ExpandSqlMacros(line, SqlProgramDate(), Program().SqlServerMode, TReportSqlUse::Designer);
    if (Program().ModuleCode == 128)
        sql = ExpandPeriodMacros(sql, Program().ActiveMonth, Program().ActiveYear, Program().ActiveCompanyId);
    // Only a single reading query by the read-only gate runs as a query; anything else
    // (whatever it starts with) may change the company's data: only after the system password.
    const bool query = IsReportQuery(sql) && companyDb() && IsReadOnlyQuery(*companyDb(), sql);
    // The password is asked before the old dataset is dropped, so declining it leaves the grid and
    // q as they were.
    if (!query && !AskSystemPassword())
        return;

    MM->setLineWrapMode(QPlainTextEdit::NoWrap);
    // The grid lets go of the dataset before it is deleted; the other order would leave the grid
    // attached to a destroyed object.
    cxStdGrid->SetDataSet(nullptr);
    delete q.data();
    q = new TDDSet(this);
    q->setObjectName(QStringLiteral("q"));
    q->ParamCheck = false;
    // The new dataset takes its rights from the current check mark: with it off, no update kind is
    // allowed. Deleting rows is not granted in either case.
    q->eAllowedUpdateKinds = AListeDegisiklik->isChecked() ? TUpdateKinds(ukModify | ukInsert) : TUpdateKinds();
    TWaitCursorScope wait;
    // Every run is audited before it goes to the database, statements as well as queries.
    WriteAuditLog(QStringLiteral("SQL"), QString(), QStringLiteral("UPDDEL"), sql.left(100));
    if (!query) {
        execStatement(sql);
        ShowMsg(TranslateText(QStringLiteral("İşlem Başarıyla Tamamlandı")));
        return;
    }
    q->CommandText = sql;
    q->CommandTimeout = QueryTimeoutSeconds();
    q->Open();
    buildGridColumns();
    RCLABEL->setText(QStringLiteral(" Listelenen  : ") + QString::number(q->RecordCount()));
    // A title is proposed only when none has been entered, so running the query again keeps the
    // user's own.
    if (EBaslik->text().isEmpty())
        EBaslik->setText(q->TableNameFind() + QStringLiteral(" Listesi"));
    MM->setLineWrapMode(cb1->isChecked() ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
}

void TFRaporTas::SablonOlustur()
{
    if (!q || !q->Active())
        AbortWithMessage(TranslateText(QStringLiteral("Önce SQL i Yazıp, Çalıştırmalısınız.")));
    // One SQL line plus up to two more pass without a question. From four lines on, a template is
    // probably there already, and the new one would be appended below it, not replace it.
    if (Lines().size() >= 4 && !ConfirmMsg(TranslateText(QStringLiteral("Önceki Tasarım Silinmemiş ; Emin misiniz ?  "))))
        return;
    QList<TTemplateColumn> columns;
    QHeaderView* h = cxStdGrid->View()->horizontalHeader();
    const QList<TGridColumn>& gridColumns = cxStdGrid->Model()->Columns();
    for (int v = 0; v < h->count(); ++v) {
        // Walks the header in the order on screen and maps each place to its column. If the user
        // drags column 3 to the front, logicalIndex(0) is 3 and that column comes first in the
        // template.
        const int c = h->logicalIndex(v);
        if (c < 0 || c >= gridColumns.size())
            continue;
        const TField* f = cxStdGrid->Model()->FieldOfColumn(c);
        // A hidden column is still passed on, flagged as not visible, so the template builder can
        // decide what to do with it. A column without a field is treated as text.
        columns << TTemplateColumn{gridColumns[c].field, gridColumns[c].caption, h->sectionSize(c), !h->isSectionHidden(c),
                                   f ? f->DataType() : TFieldType::ftString};
    }
    SetLines(Lines() + TemplateLines(columns, QStringLiteral("Zenkora")));
}

void TFRaporTas::RaporuGoster()
{
    TWaitCursorScope wait;
    struct TControlsOff {
        // A guarded pointer, because q could be destroyed while the nested form is open; the
        // destructor then skips EnableControls. Using a destructor also re-enables the controls
        // when an exception leaves the method.
        QPointer<TDDSet> ds;
        explicit TControlsOff(TDDSet* d) : ds(d)
        {
            if (ds)
                ds->DisableControls();
        }
        ~TControlsOff()
        {
            if (ds)
                ds->EnableControls();
        }
    } controls(q);
    // The preview file is named after the user without changing the session's user.
    const QString name = DesignerPreviewName(FSDM ? FSDM->User : QString());
    // Previews are always written as UTF-8, whatever encoding the opened report had, so a letter
    // its encoding lacks does not stop a preview. The user's own report file is not touched.
    WriteReportFile(RprFolder() + name, {Lines(), TRprEncoding::Utf8Bom});
    if (!criteriaRunner())
        AbortWithMessage(QStringLiteral("Rapor ölçüt formu bu programda yok."));
    // Only the file name is handed over, not the path; the criteria form takes it as its report
    // name.
    criteriaRunner()(name);
}

void TFRaporTas::RaporSec()
{
    const QString path = AskOpenFileName(QStringLiteral("Rapor Dosyaları|*.*"), TranslateText(QStringLiteral("Raporu Seç")),
                                         AppSubFolder(QStringLiteral("Rpr")));
    if (path.isEmpty())
        return;
    // The file is read completely before any state changes, so a failed read keeps the previous
    // text together with its own file name and encoding.
    const TRprText read = ReadReportFile(path);
    LastOpenedFile = path;
    LastOpenedEncoding = read.Encoding;
    SetLines(read.Lines);
    QFont font(QStringLiteral("Lucida Console"), MM->font().pointSize());
    font.setStyleHint(QFont::Monospace);
    MM->setFont(font);
}

void TFRaporTas::TasarimKaydet()
{
    // Proposes the opened file's name inside the report folder, even if it was opened from
    // elsewhere: a Liste.rpr read from another folder is offered as RprFolder() plus Liste.rpr.
    const QString start = LastOpenedFile.isEmpty() ? RprFolder() : RprFolder() + QFileInfo(LastOpenedFile).fileName();
    const QString path =
        AskSaveFileName(QStringLiteral("Rapor Dosyaları|*.*"), TranslateText(QStringLiteral("Tasarımı Kaydet")), start);
    if (path.isEmpty())
        return;
    // Saved in the encoding it was read in: a letter that encoding cannot hold stops the
    // save with its message, and the file and the editor stay as they are.
    WriteReportFile(path, {Lines(), LastOpenedEncoding});
}

// Works on a copy of the lines that is translated in place and shown again at the end, so the
// editor changes once and not per line.
void TFRaporTas::DilDegistir()
{
    QStringList lines = Lines();
    // A failed dictionary write stops here; the lines already done keep their translation.
    try {
        TranslateTemplateLines(lines, TranslateTemplateText);
    } catch (...) {
        SetLines(lines);
        throw;
    }
    SetLines(lines);
}

void TFRaporTas::SQLOlustur()
{
    const QString table = tableCB->currentText().trimmed();
    // The match ignores case but needs the whole name, so "cari" finds CARI while "car" finds
    // nothing and the method stops without a message.
    if (table.isEmpty() || tableCB->findText(table, Qt::MatchFixedString) < 0)
        return;
    if (!Lines().isEmpty() && !ConfirmMsg(TranslateText(QStringLiteral("SQL Yeniden Oluşturulacaktır ; Emin misiniz ?"))))
        return;
    MM->clear();
    if (!q) {
        q = new TDDSet(this);
        q->setObjectName(QStringLiteral("q"));
    }
    TFAlanSec chooser(this);
    chooser.q = q;
    // Passes on the spelling from the list and not what was typed, so the statement is built with
    // the table's real name.
    chooser.TableName = tableCB->itemText(tableCB->findText(table, Qt::MatchFixedString));
    chooser.EnsureCreated();
    if (ExecModalDialog(chooser) != mrOk)
        return;
    SetLines({chooser.ResultSql});
    // From here each stage asks before it starts, and answering no keeps what the earlier stages
    // produced. The order is fixed: the template needs the query's columns, and the preview needs
    // the template. An error in one stage ends the chain.
    if (!ConfirmMsg(TranslateText(QStringLiteral("SQL Oluşturuldu, Çalıştırılacaktır ; Devam Edilsin mi ?"))))
        return;
    SQLCalistir();
    if (!ConfirmMsg(TranslateText(QStringLiteral("SQL Çalıştırıldı, Rapor Şablonu Oluşturulacaktır ; Devam Edilsin mi ?"))))
        return;
    SablonOlustur();
    if (!ConfirmMsg(TranslateText(QStringLiteral("Rapor Tasarımı Tamamlandı , Rapor Örneğini Görmek İster misiniz ?"))))
        return;
    RaporuGoster();
    ShowMsg(TranslateText(QStringLiteral("Gerekli Değişiklikleri Yaptıktan Sonra Tasarımı Kaydetmeyi Unutmayınız")));
}

void TFRaporTas::TabloYapisi()
{
    const QString table = tableCB->currentText().trimmed();
    if (table.isEmpty() || tableCB->findText(table, Qt::MatchFixedString) < 0)
        return;
    if (!ConfirmMsg(TranslateText(QStringLiteral("Tablo Yapısı Tasarım Alanına Yazdırılacaktır ; Emin misiniz ?"))))
        return;
    cxStdGrid->SetDataSet(nullptr);
    TDDSet shape;
    shape.eTableName = tableCB->itemText(tableCB->findText(table, Qt::MatchFixedString));
    // A condition that is never true brings back the field list without reading any row, however
    // large the table is.
    shape.eFilter = QStringLiteral("1=0");
    shape.eAllowedUpdateKinds = {};
    shape.Open();
    QList<TStructureField> fields;
    for (int i = 0; i < shape.FieldCount(); ++i)
        fields << TStructureField{shape.Field(i)->FieldName(), shape.Field(i)->DataType(), shape.Field(i)->Size()};
    SetLines(TableStructureLines(shape.eTableName, fields));
}

void TFRaporTas::YeniRapor()
{
    if (!ConfirmMsg(TranslateText(QStringLiteral("Değişiklikleri Kaydetmediyseniz Kaybolacaktır  ; Emin misiniz ?"))))
        return;
    MM->clear();
    LastOpenedFile.clear();
    // A new report belongs to no file, so it must not inherit the encoding of the last one; it
    // starts as UTF-8.
    LastOpenedEncoding = TRprEncoding::Utf8Bom;
    if (q)
        q->Close();
}

void TFRaporTas::ListeDegisiklik()
{
    // Qt has already flipped a checkable action when triggered arrives, so isChecked() is the
    // state being asked for. The mark is taken back first and set only after both checks: at level
    // 6 a click leaves it unchanged, at level 7 with the password it changes. Switching editing
    // off needs the same rights.
    const bool wanted = AListeDegisiklik->isChecked();
    AListeDegisiklik->setChecked(!wanted);   // the check mark follows only an allowed change
    if (Program().UserLevel <= 6)
        AbortWithMessage(TranslateText(QStringLiteral("Yetki Seviyeni Yetersiz !")));
    if (!AskSystemPassword())
        AbortWithMessage(TranslateText(QStringLiteral("Şifreyi Bilmiyorsunuz !")));
    AListeDegisiklik->setChecked(wanted);
    // Applies the change to the open dataset at once; SQLCalistir reads the check mark again for
    // each dataset it creates later.
    if (q)
        q->eAllowedUpdateKinds = wanted ? TUpdateKinds(ukModify | ukInsert) : TUpdateKinds();
    cxStdGrid->Model()->SetEditable(wanted);
}

void TFRaporTas::XMLKaydet()
{
    if (!q || !q->Active())
        return;
    TXmlRowset rowset;
    for (int i = 0; i < q->FieldCount(); ++i) {
        const TField* f = q->Field(i);
        // A length is declared for text columns only; the others get 0.
        rowset.columns.append({f->FieldName(), xmlType(f->DataType()), IsStringType(f->DataType()) ? f->Size() : 0});
    }
    for (int r = 0; r < q->ViewRowCount(); ++r) {
        QMap<QString, QString> row;
        for (int i = 0; i < q->FieldCount(); ++i) {
            const QVariant v = q->ViewValue(r, i);
            // A null value gets no entry in the row at all, which keeps it distinct from an empty
            // text.
            if (v.isValid() && !v.isNull())
                row.insert(q->Field(i)->FieldName(), xmlValue(q->Field(i)->DataType(), v));
        }
        rowset.rows.append(row);
    }
    QFile file(AppPaths::Resolve(QStringLiteral("Rapor.XML")));
    if (!file.open(QIODevice::WriteOnly) || file.write(WriteXmlRowset(rowset)) < 0)
        throw std::runtime_error(file.errorString().toStdString());
}

void TFRaporTas::SeciliSatirlariBirlestir()
{
    QTextCursor c = MM->textCursor();
    if (!c.hasSelection())
        return;
    QString s = c.selectedText();
    // Qt marks line breaks in selectedText() with the paragraph separator, not with a newline, so
    // that has to be replaced as well. "SELECT A" and "FROM B" on two lines become "SELECT A FROM
    // B", which matters because only the first line is run.
    s.replace(QChar::ParagraphSeparator, u' ').replace(u'\r', u' ').replace(u'\n', u' ');
    c.insertText(s);
}

void TFRaporTas::SeciliSatirlariBuyukHarf()
{
    QTextCursor c = MM->textCursor();
    if (!c.hasSelection())
        return;
    // The paragraph separators in the selected text become line breaks again on insertion, so the
    // selected lines stay separate.
    c.insertText(UpperAsciiLetters(c.selectedText()));
}

void TFRaporTas::RprXKaydet()
{
    const QString title = EBaslik->text().trimmed();
    if (title.isEmpty()) {
        ShowMsg(TranslateText(QStringLiteral("Lütfen Rapor Adını/Başlığını Giriniz")));
        EBaslik->setFocus();
        return;
    }
    if (!ConfirmMsg(title + TranslateText(QStringLiteral(" Adlı Rapor Tasarımı Saklanacak ; Emin misiniz ?"))))
        return;
    // The cleaned title is itself the file name, with no extension added, which is why RprXYukle
    // can take the title back from the file name.
    const QString path = AppSubFolder(QStringLiteral("RprX")) + SafePathComponent(title);
    if (QFileInfo::exists(path) &&
        !ConfirmMsg(title + TranslateText(QStringLiteral(" Eski Tasarımın Üzerine Kopyalanacak ; Emin misiniz ?"))))
        return;
    TIniFile ini(path);
    SaveGridLayout(ini, QStringLiteral("DBG"), *cxStdGrid);
    // Only the statement is stored beside the grid layout; the template lines below it are not
    // part of this file and are saved by TasarimKaydet.
    ini.WriteString(QStringLiteral("Rapor Tasarim"), QStringLiteral("SQL"), Lines().value(0));
}

void TFRaporTas::RprXYukle(const QString& chosen)
{
    const QString path = chosen.isEmpty() ? AskOpenFileName(QStringLiteral("Tasarımlar|*.*"),
                                                            TranslateText(QStringLiteral("Tasarımı Aç")),
                                                            AppSubFolder(QStringLiteral("RprX")))
                                          : chosen;
    if (path.isEmpty())
        return;
    TIniFile ini(path);
    SetLines({ini.ReadString(QStringLiteral("Rapor Tasarim"), QStringLiteral("SQL"))});
    // The query has to run before the layout is restored, because running it rebuilds the columns
    // and would wipe out restored widths and order. It goes through the same refusal and password
    // checks as typed SQL.
    SQLCalistir();
    RestoreGridLayout(ini, QStringLiteral("DBG"), *cxStdGrid);
    // Set last, so it replaces any title that SQLCalistir proposed for an empty box.
    EBaslik->setText(QFileInfo(path).fileName());
}

void TFRaporTas::Yazdir()
{
    if (!q || !q->Active())
        return;
    QPrinter printer;
    printer.setPageSize(QPageSize(QPageSize::A4));
    printer.setPageOrientation(QPageLayout::Landscape);
    QPrintPreviewDialog preview(&printer, this);
    // The preview asks for the pages each time it needs them, for instance after a change of page
    // setup, so the drawing is done in the handler from the live grid and not once beforehand.
    connect(&preview, &QPrintPreviewDialog::paintRequested, this,
            [this](QPrinter* p) { PrintGrid(*cxStdGrid, *p, EBaslik->text(), QString(), QString()); });
    ExecModalDialog(preview);
}

void TFRaporTas::ExceleGonder(bool html)
{
    if (!q || !q->Active())
        return;
    const QString path = ExportFolder() + ExportFileBase(windowTitle()) + (html ? QStringLiteral(".html") : QStringLiteral(".xlsx"));
    // Both formats are written from the same table taken from the grid, so they follow what the
    // grid shows, unlike the Zenkora Excel action, which exports the dataset q.
    if (html)
        WriteGridHtml(GridTable(*cxStdGrid), windowTitle(), path);
    else
        WriteGridXlsx(GridTable(*cxStdGrid), path, false);
    OpenGridExport(path);
}

// Builds the columns again from the open dataset without running the SQL, which brings back the
// default columns after the user has changed them.
void TFRaporTas::RefreshColumns()
{
    if (q && q->Active())
        buildGridColumns();
}
