/*
 * Hosts the FastReport layouts: binds the program's datasets to the report under link names,
 * supplies the script functions and the USER value, and prepares, prints, previews, designs and
 * mails the result. A run sets the links, loads a layout into fr and calls PrepareReport(), which
 * applies the settings before the engine starts. Mail details set by a layout's script wait in
 * frxMailExport1 until sendMail() uses and resets them. The last part turns a text layout into a
 * graphic one: Duzenle() reads the lines, works out the columns and builds the memos, handing
 * results on through the shared DuzenleState().
 */
#include "FastReport3.h"
#include "FrxPreview.h"
#include "MailSender.h"

#include "AppPaths.h"
#include "CodePage.h"
#include "DDSet.h"
#include "FSDM.h"
#include "Folders.h"
#include "LayoutDesigner.h"
#include "Lookups.h"
#include "Messages.h"
#include "ProgramValues.h"
#include "PromptDialogs.h"
#include "Settings.h"
#include "SharedRoutines.h"
#include "SqlGuard.h"
#include "SqlHelpers.h"
#include "TextLayoutText.h"
#include "Unattended.h"
#include "Translate.h"

#include <QApplication>
#include <QBoxLayout>
#include <QDialog>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QWidget>

#include <cmath>
#include <stdexcept>

namespace {

Q_LOGGING_CATEGORY(lcHost, "ordivex.reports.host")

QString g_mailProgram;

// The host's built-in layout: a title, a page header with the conditions, a group, the
// list with its header and footer, a page footer with the page number and the user,
// and the date and time at the page's top right.
const char* const kStartingLayout = R"FR3(<?xml version="1.0" encoding="utf-8"?>
<TfrxReport Version="6.0" DotMatrixReport="False" ScriptLanguage="PascalScript" ReportOptions.Author="Zenkora" PrintOptions.Printer="Default" ScriptText.Text="begin&#13;&#10;&#13;&#10;end.">
<Datasets>
<item DataSetName="frDB"/>
</Datasets>
<Variables/>
<Styles Name="Styles">
<item Name="Title" Font.Charset="1" Font.Color="16777215" Font.Height="-16" Font.Name="Arial" Font.Style="1"/>
<item Name="Header" Font.Charset="1" Font.Color="128" Font.Height="-13" Font.Name="Arial" Font.Style="1"/>
<item Name="Group header" Font.Charset="1" Font.Color="0" Font.Height="-13" Font.Name="Arial" Font.Style="1"/>
<item Name="Data" Font.Charset="1" Font.Color="0" Font.Height="-13" Font.Name="Arial" Font.Style="0"/>
<item Name="Group footer" Font.Charset="1" Font.Color="0" Font.Height="-13" Font.Name="Arial" Font.Style="1"/>
<item Name="Header line" Font.Charset="1" Font.Color="0" Font.Height="-13" Font.Name="Arial" Font.Style="0" Frame.Typ="8" Frame.Width="2"/>
</Styles>
<TfrxDataPage Name="Data" Height="1000" Width="1000"/>
<TfrxReportPage Name="Page1" PaperWidth="210" PaperHeight="297" PaperSize="9" LeftMargin="10" RightMargin="10" TopMargin="10" BottomMargin="10" Orientation="poPortrait">
<TfrxReportTitle Name="ReportTitle1" Height="62.46" Left="0" Top="18.9" Width="718.1">
<TfrxMemoView Name="Memo1" Align="baWidth" Left="0" Top="31.78" Width="718.1" Height="30.68" Style="Title" Font.Charset="1" Font.Color="16777215" Font.Height="-16" Font.Name="Arial" Font.Style="1" HAlign="haCenter" VAlign="vaCenter" ParentFont="False" Text="Report"/>
<TfrxMemoView Name="Unvan1" Left="0" Top="4" Width="248" Height="26.44" Font.Charset="1" Font.Color="0" Font.Height="-12" Font.Name="Arial" Font.Style="0" DisplayFormat.DecimalSeparator="," ParentFont="False" Text="Zenkora"/>
</TfrxReportTitle>
<TfrxPageHeader Name="PageHeader1" Height="20.68" Left="0" Top="105.83" Width="718.1">
<TfrxMemoView Name="Kosullar" Align="baWidth" Left="0" Top="2" Width="718.1" Height="16" Font.Charset="1" Font.Color="0" Font.Height="-12" Font.Name="Arial" Font.Style="0" ParentFont="False" Text=""/>
</TfrxPageHeader>
<TfrxGroupHeader Name="GroupHeader1" Height="20" Left="0" Top="151.18" Width="718.1" Condition="">
<TfrxMemoView Name="GMemo" Align="baWidth" Left="0" Top="2" Width="718.1" Height="16" Font.Charset="1" Font.Color="0" Font.Height="-12" Font.Name="Arial" Font.Style="0" ParentFont="False" Text=""/>
</TfrxGroupHeader>
<TfrxHeader Name="Header1" Height="20" Left="0" Top="196.54" Width="718.1"/>
<TfrxMasterData Name="MasterData1" Height="18.9" Left="0" Top="241.89" Width="718.1" DataSetName="frDB" RowCount="0">
<TfrxMemoView Name="Memo4" Align="baClient" Left="0" Top="0" Width="718.1" Height="18.9" Font.Charset="1" Font.Color="0" Font.Height="-12" Font.Name="Arial" Font.Style="0" HideZeros="True" Highlight.Font.Charset="1" Highlight.Font.Color="255" Highlight.Font.Height="-13" Highlight.Font.Name="Arial" Highlight.Font.Style="0" Highlight.Condition="&#60;Line#&#62; mod 2" ParentFont="False" Text=""/>
</TfrxMasterData>
<TfrxFooter Name="Footer1" Height="30" Left="0" Top="283.46" Width="718.1">
<TfrxMemoView Name="Memo3" Align="baWidth" Left="0" Top="0" Width="718.1" Height="26" Font.Charset="1" Font.Color="0" Font.Height="-12" Font.Name="Arial" Font.Style="0" Frame.Typ="4" Frame.Width="2" ParentFont="False" Text=""/>
</TfrxFooter>
<TfrxGroupFooter Name="GroupFooter1" Height="24" Left="0" Top="336.38" Width="718.1">
<TfrxMemoView Name="Memo2" Align="baWidth" Left="0" Top="0" Width="718.1" Height="22" Font.Charset="1" Font.Color="0" Font.Height="-12" Font.Name="Arial" Font.Style="0" Frame.Typ="4" ParentFont="False" Text=""/>
</TfrxGroupFooter>
<TfrxPageFooter Name="PageFooter1" Height="40" Left="0" Top="411.97" Width="718.1">
<TfrxMemoView Name="Memo36" Align="baRight" Left="602.51" Top="9" Width="115.59" Height="14.68" Font.Charset="1" Font.Color="0" Font.Height="-12" Font.Name="Arial" Font.Style="0" HAlign="haRight" ParentFont="False" Text=" [Page#]"/>
<TfrxMemoView Name="Yetkili" Align="baLeft" Left="0" Top="8" Width="246" Height="14" Font.Charset="1" Font.Color="0" Font.Height="-12" Font.Name="Arial" Font.Style="0" ParentFont="False" Text="Yetkili"/>
<TfrxMemoView Name="Memo34" Align="baWidth" Left="0" Top="2" Width="718.1" Height="2.46" Font.Charset="1" Font.Color="0" Font.Height="-13" Font.Name="Arial" Font.Style="0" Frame.Typ="4" Frame.Width="2" ParentFont="False" Text=""/>
</TfrxPageFooter>
<TfrxMemoView Name="Memo5" Align="baRight" Left="582.1" Top="15.9" Width="136" Height="34" Font.Charset="1" Font.Color="0" Font.Height="-12" Font.Name="Arial" Font.Style="0" HAlign="haRight" ParentFont="False" Text="[Date]&#13;&#10;[Time]"/>
</TfrxReportPage>
</TfrxReport>
)FR3";

// Link user names of the host, in the order the layouts know them.
const QStringList kLinkNames{QStringLiteral("frDB"),          QStringLiteral("frDB2"),          QStringLiteral("frDB3"),
                             QStringLiteral("frDB4"),         QStringLiteral("frDB5"),          QStringLiteral("frDB6"),
                             QStringLiteral("frDB7"),         QStringLiteral("frxDBDataset1"),  QStringLiteral("frxUserDataSet1"),
                             QStringLiteral("Subeler")};

// Upper case of the ASCII letters only, as the title search compares.
QString AsciiUpper(const QString& s)
{
    // Turkish letters stay as they are. "Stok Listesi" becomes "STOK LISTESI" and matches the
    // title word LIST, while LİSTESİ matches only where the layout has its dotted capitals.
    QString out = s;
    for (QChar& c : out)
        if (c.unicode() >= 'a' && c.unicode() <= 'z')
            c = QChar(c.unicode() - 'a' + 'A');
    return out;
}

QString UniqueName(const TFrxLayout& layout, const QString& base)
{
    // Takes the lowest free number. Only objects already in the layout count, so a cell must be
    // added to its band before the next name is asked for. The built-in layout holds Memo1 to
    // Memo5, which makes the first new cell Memo6.
    for (int n = 1;; ++n) {
        const QString name = base + QString::number(n);
        if (!layout.FindObject(name))
            return name;
    }
}

// A memo for the converted layout, 8 pt Arial without word wrap.
TFrxMemoView* AddCell(TFrxReport& fr, TFrxObject* band, double left, double top, double width, double height,
                      const QString& text)
{
    auto obj = TFrxObject::Create(QStringLiteral("TfrxMemoView"));
    // The class name given to Create() above is what makes this cast valid; the two must change
    // together.
    auto* memo = static_cast<TFrxMemoView*>(obj.get());
    memo->SetProp(QStringLiteral("Name"), UniqueName(fr.Layout(), QStringLiteral("Memo")));
    memo->SetNumProp(QStringLiteral("Left"), left);
    memo->SetNumProp(QStringLiteral("Top"), top);
    memo->SetNumProp(QStringLiteral("Width"), width);
    memo->SetNumProp(QStringLiteral("Height"), height);
    memo->SetProp(QStringLiteral("Font.Charset"), QStringLiteral("1"));
    memo->SetProp(QStringLiteral("Font.Color"), QStringLiteral("0"));
    // A negative height is the character height in pixels: 8 pt at 96 dpi is 8 * 96 / 72 = 10.67,
    // rounded to 11.
    memo->SetProp(QStringLiteral("Font.Height"), QStringLiteral("-11"));
    memo->SetProp(QStringLiteral("Font.Name"), QStringLiteral("Arial"));
    memo->SetProp(QStringLiteral("Font.Style"), QStringLiteral("0"));
    memo->SetProp(QStringLiteral("ParentFont"), QStringLiteral("False"));
    memo->SetProp(QStringLiteral("WordWrap"), QStringLiteral("False"));
    memo->SetText(text);
    // Ownership passes to the band. The plain pointer stays valid while the object is in the
    // layout, so callers go on setting properties through it.
    band->AddChild(std::move(obj));
    return memo;
}

} // namespace

// Falls back to null by itself when the host is destroyed, so PrepareForm() can tell that a new
// one is needed.
QPointer<TFFastReport3> FFastReport3;

bool FormExists(const QString& name)
{
    // Looks at top-level widgets only, hidden ones included; a form embedded in another one is not
    // found.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == name)
            return true;
    return false;
}

TDuzenleState& DuzenleState()
{
    // One state for the whole process, made at first use. The conversion steps hand their results
    // on through it, so two conversions must not be interleaved.
    static TDuzenleState state;
    return state;
}

namespace {

// A query of the layout itself; the report's binding owns it.
class TLayoutQuery : public TFrxDDSetAdapter {
public:
    // The base is initialised before the member, so query.get() is read while the parameter still
    // holds the query.
    explicit TLayoutQuery(std::unique_ptr<TDDSet> query) : TFrxDDSetAdapter(query.get()), m_query(std::move(query)) {}

private:
    std::unique_ptr<TDDSet> m_query;
};

} // namespace

TFFastReport3::TFFastReport3(QObject* parent)
    : QObject(parent)
{
    setObjectName(QStringLiteral("FFastReport3"));
    // The branch table behind "Subeler", opened only when a layout walks it.
    m_tSube = std::make_unique<TDDSet>();
    m_tSube->setObjectName(QStringLiteral("tSube"));
    m_tSube->CommandText = QStringLiteral("SELECT  * FROM [SUBELER] WITH(NOLOCK) ");
    SetLink(QStringLiteral("Subeler"), m_tSube.get());
    m_qFRD = std::make_unique<TDDSet>();
    m_qFRD->setObjectName(QStringLiteral("qFRD"));
    m_QFRD2 = std::make_unique<TDDSet>();
    m_QFRD2->setObjectName(QStringLiteral("QFRD2"));
    for (TDDSet* q : {m_qFRD.get(), m_QFRD2.get()})
        q->ParamCheck = false;   // layout SQL may hold ':' in literals
    // Gives the host a complete layout before a file is loaded. AlanlariYarat() also relies on a
    // layout being there when its template cannot be loaded.
    LoadStartingLayout();
    fr.SetOnGetValue([this](const QString& name, QVariant& value) { return frGetValue(name, value); });
    fr.SetOnWarning([](const QString& message) { qCWarning(lcHost).noquote() << message; });
    // A layout's own queries run on the program's connection, and only when they read.
    // Parameters are bound to their ":NAME" placeholders, not written into the text.
    fr.SetQueryRunner([](const QString& name, const QString& sql, const TFrxQueryParams& params,
                         QString& error) -> std::shared_ptr<IFrxDataset> {
        // A statement that does not pass as a read-only select is refused before a query object
        // exists; error carries the reason and the null result says that there is no dataset.
        if (!IsReadOnlySelect(sql, &error))
            return nullptr;
        auto query = std::make_unique<TDDSet>();
        query->setObjectName(name);
        query->ParamCheck = !params.isEmpty();  // without parameters, layout SQL may hold ':' in literals
        query->CommandText = sql;
        // Binding stands inside the try as well, so a bad parameter ends as an error text just
        // like a failed Open(), and no such exception runs through the report engine.
        try {
            for (const auto& [param, value] : params)
                query->ParamByName(param).Value = value;
            query->Open();
        } catch (const std::exception& e) {
            error = QString::fromUtf8(e.what());
            return nullptr;
        }
        return std::make_shared<TLayoutQuery>(std::move(query));
    });
    registerFunctions();
}

TFFastReport3::~TFFastReport3() = default;

void TFFastReport3::PrepareForm(int currentRecordId)
{
    // Made on first use and owned by the application object. A later call keeps the existing host
    // with its layout and links and changes only the record id, which scripts read through
    // GetRecordId.
    if (!FFastReport3)
        FFastReport3 = new TFFastReport3(qApp);
    FFastReport3->FCurrentRecordId = currentRecordId;
}

QByteArray TFFastReport3::StartingLayout()
{
    return QByteArray(kStartingLayout);
}

void TFFastReport3::LoadStartingLayout()
{
    fr.LoadFromBytes(StartingLayout());
}

void TFFastReport3::SetLink(const QString& userName, TDDSet* dataset)
{
    // Null removes the link. Links are kept under upper-case names, so "frDB" and "FRDB" mean the
    // same one.
    if (!dataset) {
        m_links.remove(userName.toUpper());
        fr.SetDataset(userName, nullptr);
        return;
    }
    SetLink(userName, std::make_unique<TFrxDDSetAdapter>(dataset));
}

void TFFastReport3::SetLink(const QString& userName, std::unique_ptr<TFrxDDSetAdapter> adapterOwned)
{
    const QString key = userName.toUpper();
    // The link owns the adapter and fr gets only a plain pointer to it, so the entry has to stay
    // in m_links for as long as the report may read from it.
    auto link = std::make_shared<TLink>();
    link->UserName = userName;
    link->DataSet = adapterOwned->DataSet();
    link->Adapter = std::move(adapterOwned);
    TFrxDDSetAdapter* adapter = link->Adapter.get();
    m_links.insert(key, link);
    // "frDB" is the caller's list, opened by the caller; the others open on need.
    const bool first = key == QLatin1String("FRDB");
    fr.SetDataset(userName, adapter, first ? TFrxDatasetOpen::Never : TFrxDatasetOpen::OnNeed);
}

TDDSet* TFFastReport3::LinkDataSet(const QString& userName) const
{
    auto it = m_links.constFind(userName.toUpper());
    return it == m_links.constEnd() ? nullptr : (*it)->DataSet;
}

// --- Script functions and events --------------------------------------------------------------

void TFFastReport3::registerFunctions()
{
    // Fills the mail fields from the script's arguments and the stored server settings. A missing
    // argument becomes an empty text, as value() gives an invalid QVariant past the end of the
    // list. An empty Address is not the same as ".": it counts as given, and sendMail() then does
    // not look for an EMAIL field.
    fr.RegisterFunction(QStringLiteral("SetMailExportInfo"), [this](const QVariantList& a) {
        frxMailExport1.Address = a.value(0).toString();
        frxMailExport1.Subject = a.value(1).toString();
        frxMailExport1.Text = a.value(2).toString();
        const QString section = QStringLiteral("MailServer");
        frxMailExport1.Server = ReadSetting(section, QStringLiteral("Mail Server Host"), QStringLiteral("localhost"));
        const QString port = ReadSetting(section, QStringLiteral("Mail Server Port"), QStringLiteral("587"));
        // Blanks around the port are accepted, so " 587 " reads as 587; a text that is no whole
        // number throws and names the text.
        bool ok = false;
        const int p = port.trimmed().toInt(&ok);
        if (!ok)
            throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(port));
        frxMailExport1.Port = p;
        frxMailExport1.UserName = ReadSetting(section, QStringLiteral("Mail Server UserName"), QString());
        frxMailExport1.Password = ReadSetting(section, QStringLiteral("Mail Server Password"), QString());
        frxMailExport1.FromAddress = ReadSetting(section, QStringLiteral("Standart GÖnderen Email Adresi"), QString());
        frxMailExport1.FromName = ReadSetting(section, QStringLiteral("Standart GÖnderen Adı"), QString());
        return QVariant(QString());
    });
    fr.RegisterFunction(QStringLiteral("Yaziyla"),
                        [](const QVariantList& a) { return QVariant(AmountInWords(a.value(0).toDouble())); });
    fr.RegisterFunction(QStringLiteral("GetRecordId"), [this](const QVariantList&) { return QVariant(FCurrentRecordId); });
    fr.RegisterFunction(QStringLiteral("AktifDonemYil"), [](const QVariantList&) { return QVariant(Program().ActiveYear); });
    fr.RegisterFunction(QStringLiteral("AktifDonemAy"), [](const QVariantList&) { return QVariant(Program().ActiveMonth); });
    fr.RegisterFunction(QStringLiteral("AktifDonemFirmaID"),
                        [](const QVariantList&) { return QVariant(Program().ActiveCompanyId); });
    fr.RegisterFunction(QStringLiteral("AktifUserID"),
                        [](const QVariantList&) { return QVariant(FSDM ? FSDM->UserID : QString()); });
    fr.RegisterFunction(QStringLiteral("AktifSubeID"),
                        [](const QVariantList&) { return QVariant(FSDM && FSDM->DB ? FSDM->DB->eSUBEID : QString()); });
}

void TFFastReport3::frBeginDoc()
{
    // Read anew whenever PrepareReport() runs. CreatePreview() later decides by this flag whether
    // the dialog gets its edit button.
    PreviewEditButton =
        ReadSetting(QStringLiteral("Rapor"), QStringLiteral("FR Rapor Görüntüleri Değiştirilebilsin"), QStringLiteral("0"))
        == QLatin1String("1");
    if (ReadSetting(QStringLiteral("Raporlar"), QStringLiteral("Raporlarda Sube Grup/Master/Footer Gorunmesin"),
                    QStringLiteral("0"))
        == QLatin1String("1")) {
        // A layout need not have these bands; a missing name is passed over.
        for (const QString& name : {QStringLiteral("SubeFooter"), QStringLiteral("SubeMaster"), QStringLiteral("SubeHeader")})
            if (TFrxObject* obj = fr.FindObject(name))
                obj->SetVisible(false);
    }
}

bool TFFastReport3::frGetValue(const QString& name, QVariant& value) const
{
    // Only the exact spelling; other spellings stay undefined.
    if (name == QLatin1String("USER")) {
        // Without a data module the name is still answered, with an empty text. Returning false
        // would leave it undefined for the report.
        value = FSDM ? FSDM->User : QString();
        return true;
    }
    return false;
}

void TFFastReport3::frPrintReport()
{
    // The procedure is optional in a layout's script and is called with one empty text as its
    // argument.
    if (fr.HasProcedure(QStringLiteral("OnAfterPrint")))
        fr.CallProcedure(QStringLiteral("OnAfterPrint"), {QString()});
}

bool TFFastReport3::PrepareReport()
{
    // Comes first because the bands it hides must be hidden before the pages are made.
    frBeginDoc();
    // Work nobody waits at prepares with what the layout's dialog pages hold.
    fr.SetDialogs(RunningUnattended() ? TFrxDialogs::Never : TFrxDialogs::Auto);
    return fr.Prepare();
}

void TFFastReport3::Print(const QString& printerName, TFrxPageRange range, int copies, const QString& jobName)
{
    // Dot-matrix layouts print as text as the text layouts do on this PC: in their code
    // page, with a form feed at the end only when those send one.
    TFrxDotMatrixOptions dotMatrix;
    dotMatrix.CodePage = ReadPcSetting(QStringLiteral("Printer"), QStringLiteral("DOS Çıktı Kod Sayfası"),
                                       QString::fromLatin1(DefaultOemCodePage))
                             .trimmed();
    // Only "1" asks for the closing form feed, and a missing setting counts as "1".
    dotMatrix.FinalFormFeed = ReadPcSetting(QStringLiteral("Printer"), QStringLiteral("Sayfa Sonu Komutu Gonder"), QStringLiteral("1"))
                              == QLatin1String("1");
    fr.SetDotMatrixOptions(dotMatrix);
    fr.Print(printerName, range, copies, jobName);
    // Runs the script's OnAfterPrint once the engine has returned; an exception from Print() skips
    // it.
    frPrintReport();
}

std::unique_ptr<QDialog> TFFastReport3::CreatePreview(QWidget* parent)
{
    std::unique_ptr<QDialog> dialog = fr.CreatePreviewDialog(parent);
    if (auto* preview = qobject_cast<TFrxPreviewDialog*>(dialog.get())) {
        // The preview's mail button: over the program's SMTP server where the settings
        // name one, else the desktop's mail program with the report's recipients.
        preview->SendMail = [this](const QString& file, const QString&) {
            // sendMail() expects an entry of the form path=shown name and attaches what stands
            // before the "=".
            sendMail({file + QLatin1Char('=') + QFileInfo(file).fileName()});
        };
        UseProgramMail(preview);
    }
    if (PreviewEditButton) {
        auto* edit = new QPushButton(QStringLiteral("Düzenle"), dialog.get());
        edit->setObjectName(QStringLiteral("btnEdit"));
        // Captured by value, so the button opens the layout this preview was made from even if the
        // host loads another one meanwhile. Without a file name there is nothing to design and the
        // button stays disabled.
        const QString path = fr.FileName();
        edit->setEnabled(!path.isEmpty());
        // With this as the context object, Qt drops the connection when the host is destroyed, so
        // a later click does not reach a freed host.
        connect(edit, &QPushButton::clicked, this, [this, path] { Design(path); });
        if (auto* box = qobject_cast<QBoxLayout*>(dialog->layout()))
            box->insertWidget(0, edit, 0, Qt::AlignLeft);
        else if (dialog->layout())
            dialog->layout()->addWidget(edit);
    }
    return dialog;
}

int TFFastReport3::ShowPreview(QWidget* parent)
{
    std::unique_ptr<QDialog> dialog = CreatePreview(parent);
    return ExecModalDialog(*dialog);
}

TFrxDesignResult TFFastReport3::Design(const QString& path)
{
    // The designer lists the fields of the datasets bound now.
    QMap<QString, QStringList> fields;
    for (const auto& link : std::as_const(m_links)) {
        // The temporary adapter stands in for a link that has none of its own.
        const QStringList names = link->Adapter ? link->Adapter->FieldNames() : TFrxDDSetAdapter(link->DataSet).FieldNames();
        fields.insert(link->UserName, names);
    }
    // Its preview runs over this host's data while the host and those datasets are there.
    QPointer<TFFastReport3> host(this);
    // Weak pointers here too: a dataset freed while the designer is open turns null instead of
    // dangling.
    QList<QPair<QString, QPointer<TDDSet>>> datasets;
    for (const auto& link : std::as_const(m_links))
        datasets.append({link->UserName, link->DataSet});
    auto prepare = [host, datasets](TFrxReport& report) {
        if (!host)
            return false;
        bool any = false;
        for (const auto& [name, ds] : datasets) {
            // A dataset is bound only if its link still leads to the same open dataset. One that
            // was freed, relinked or closed after the designer started is left out, and nothing is
            // opened for the preview.
            const auto link = host->m_links.value(name.toUpper());
            if (!ds || !link || link->DataSet != ds.data() || !ds->Active())
                continue;
            report.SetDataset(name, link->Adapter.get(), TFrxDatasetOpen::Never);
            any = true;
        }
        // The report may outlive the host, so the callback tests the weak pointer whenever a value
        // is asked for.
        report.SetOnGetValue([host](const QString& name, QVariant& value) { return host && host->frGetValue(name, value); });
        return any;
    };
    const TFrxDesignResult r = OpenLayoutDesigner(path, StartingLayout(), fields, prepare);
    ShowMsg(r.Message);
    return r;
}

// --- Mail ------------------------------------------------------------------------------------

bool IsSafeMailAddress(const QString& address)
{
    // The mail program would read a recipient with a leading "-" as an option.
    if (address.isEmpty() || address.startsWith(QLatin1Char('-')))
        return false;
    // The two Unicode separators are tested by themselves because they do not belong to the
    // control category.
    for (QChar c : address)
        if (c.category() == QChar::Other_Control || c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
            return false;
    // Asks for exactly one "@" with text on both sides. "a@b" has it at 1 with 3 characters and
    // passes; "@b" fails at 0, "a@" fails because 1 < 1 is false, and in "a@b@c" the first and the
    // last differ.
    const int at = address.indexOf(QLatin1Char('@'));
    return at > 0 && at == address.lastIndexOf(QLatin1Char('@')) && at < address.size() - 1;
}

void SetMailClientProgram(const QString& program)
{
    // An empty text brings back xdg-email.
    g_mailProgram = program;
}

int SendMailThroughClient(const QString& subject, const QString& body, const QString& attachment,
                          const QStringList& recipients)
{
    // Refused addresses are reported and left out. The mail still goes to the mail program with
    // the remaining ones, or with no recipient if none remain.
    QStringList to;
    QStringList refused;
    for (const QString& r : recipients) {
        const QString a = r.trimmed();
        if (a.isEmpty())
            continue;
        if (IsSafeMailAddress(a))
            to << a;
        else
            refused << a;
    }
    if (!refused.isEmpty()) {
        // Shown without the control characters that made the address unsafe.
        QStringList shown;
        for (const QString& a : refused)
            shown << QString(a).replace(QRegularExpression(QStringLiteral("[\\x00-\\x1f\\x7f]")), QStringLiteral(" "));
        ShowWarningMsg(QStringLiteral("Geçersiz e-posta adresi gönderime eklenmedi: ") + shown.join(QStringLiteral(", ")));
    }

    QStringList args;
    // The subject may come from data: a line break would start a header of its own.
    QString oneLineSubject = subject;
    // A run of line breaks becomes a single blank, so "A", CR, LF, "B" turns into "A B".
    oneLineSubject.replace(QRegularExpression(QStringLiteral("[\\r\\n]+")), QStringLiteral(" "));
    if (!oneLineSubject.isEmpty())
        args << QStringLiteral("--subject") << oneLineSubject;
    if (!body.isEmpty())
        args << QStringLiteral("--body") << body;
    // Made absolute, so the mail program finds the file whatever its working folder is.
    if (!attachment.isEmpty())
        args << QStringLiteral("--attach") << QFileInfo(attachment).absoluteFilePath();
    // The recipients follow the options. QProcess gets the arguments as a list and not through a
    // shell, so blanks and quotes in the subject or the text need no escaping.
    args << to;

    const QString program = g_mailProgram.isEmpty() ? QStringLiteral("xdg-email") : g_mailProgram;
    // -1 stays when the program is not found, does not start or crashes; otherwise the result is
    // its exit code. Anything but 0 is shown to the user as well as returned.
    int result = -1;
    const QString found = QFileInfo(program).isAbsolute() ? program : QStandardPaths::findExecutable(program);
    if (!found.isEmpty()) {
        QProcess p;
        p.start(found, args);
        // There is no time limit: the call returns only when the mail program has ended.
        if (p.waitForStarted() && p.waitForFinished(-1) && p.exitStatus() == QProcess::NormalExit)
            result = p.exitCode();
    }
    if (result != 0)
        ShowWarningMsg(QStringLiteral("Error sending mail (%1).").arg(result));
    return result;
}

QString TFFastReport3::frxMailExport1SendMail(const QStringList& fileNames)
{
    sendMail(fileNames);
    return QString();
}

int TFFastReport3::sendMail(const QStringList& fileNames)
{
    const QString subjectSetting = ReadSetting(QStringLiteral("EMail Export"), QStringLiteral("Standart Konu Bilgisi"), QString());

    QStringList recipients;
    auto fieldOf = [this](const QString& link, const QString& field) -> TField* {
        TDDSet* ds = LinkDataSet(link);
        return ds ? ds->FindField(field) : nullptr;
    };
    // Guards the read: a missing field, a closed dataset or one without rows gives an empty text,
    // which SendMailThroughClient() drops.
    auto valueOf = [](TField* f) { return f && f->DataSet()->Active() && !f->DataSet()->IsEmpty() ? f->AsString() : QString(); };
    // "." means that no address was given; otherwise the text is split, "a@x;b@y" into two. The
    // fallback goes by which field exists, not by its content: if frDB has an EMAIL field that is
    // empty, frDB2 is not asked for its own.
    if (frxMailExport1.Address != QLatin1String("."))
        recipients << frxMailExport1.Address.split(QRegularExpression(QStringLiteral("[;,]")));
    else if (TField* f = fieldOf(QStringLiteral("frDB"), QStringLiteral("EMAIL")))
        recipients << valueOf(f);
    else if (TField* f2 = fieldOf(QStringLiteral("frDB2"), QStringLiteral("EMAIL")))
        recipients << valueOf(f2);
    else if (FSDM && !FSDM->RaporuMaileEmailAt.isEmpty())
        recipients << FSDM->RaporuMaileEmailAt;
    // These fields are added to whatever was chosen above, including an address given by the
    // script.
    for (const QString& link : {QStringLiteral("frDB"), QStringLiteral("frDB2")})
        for (const QString& field : {QStringLiteral("EMAIL2"), QStringLiteral("EMAIL3")})
            if (TField* f = fieldOf(link, field)) {
                const QString v = valueOf(f);
                if (!v.trimmed().isEmpty())
                    recipients << v;
            }

    QString subject = frxMailExport1.Subject != QLatin1String(".")
                          ? frxMailExport1.Subject
                          : QStringLiteral("Zenkora ") + Program().CurrentReportFile + QStringLiteral(" Çıktısı");
    // The setting outranks both the script's subject and the one built from the report's file
    // name.
    if (!subjectSetting.isEmpty())
        subject = subjectSetting;

    QString attachment;
    if (!fileNames.isEmpty()) {
        // The first "=" ends the path: "/tmp/a.pdf=a.pdf" attaches "/tmp/a.pdf". Only the first
        // entry of the list is used, and one without "=" attaches nothing.
        const int eq = fileNames.first().indexOf(QLatin1Char('='));
        if (eq >= 0)
            attachment = fileNames.first().left(eq);
    }

    // Its destructor runs after the return expression, when the mail program has already had the
    // text, and also when sending throws. "." marks the fields as not given for the next report;
    // the server settings stay.
    struct TReset {
        TFrxMailExport& m;
        ~TReset()
        {
            m.Text.clear();
            m.Address = m.FromAddress = m.FromName = m.Subject = QStringLiteral(".");
        }
    } reset{frxMailExport1};
    return SendMailThroughClient(subject, frxMailExport1.Text, attachment, recipients);
}

int TFFastReport3::MailReport()
{
    // The name comes from the program's current report, then from the loaded layout, then from a
    // fixed word. completeBaseName() drops only the last suffix, so "a.b.fr3" gives "a.b".
    QString base = QFileInfo(Program().CurrentReportFile).completeBaseName();
    if (base.isEmpty())
        base = QFileInfo(fr.FileName()).completeBaseName();
    if (base.isEmpty())
        base = QStringLiteral("Rapor");
    const QString path = ExportFolder() + base + QStringLiteral(".pdf");
    // The file must be written before sendMail() starts, as the mail program reads it from this
    // path.
    fr.Export(TFrxExportKind::Pdf, path);
    // The send event answers with its own box; the export's fields are reset either way.
    return sendMail({path + QLatin1Char('=') + QFileInfo(path).fileName()});
}

// --- Text design conversion ----------------------------------------------------------------

void TFFastReport3::AlanlariSifirla()
{
    for (AlanR& a : DuzenleState().Alanlar)
        a = AlanR();
}

void TFFastReport3::DizayniOku()
{
    // Used for the message only; the file is read from the resolved path below.
    const QString shown = AppPaths::AppDir() + QStringLiteral("Tsr\\") + TSRFile;
    const QString path = AppPaths::Resolve(QStringLiteral("Tsr/") + TSRFile);
    QStringList lines;
    // An empty name would leave just the folder as the path, so it is refused before loading. The
    // shared lines are replaced only on success, and the exception keeps Duzenle() from going on
    // with those of an earlier layout.
    if (TSRFile.isEmpty() || !LoadLayoutFile(path, lines))
        throw std::runtime_error((shown + TranslateText(QStringLiteral(" Form Dosyası Bulunamadı"))).toStdString());
    DuzenleState().Satirlar = lines;
}

// Reads the columns of one "{...}" line. The "[...]" placeholders are taken from left to right and
// replaced by their field names, so the next search moves on. "{[$TUTAR ]}" has "[" at 1 and "]"
// at 9: that gives width 9, the format ###,###.##, a total, right alignment and the name TUTAR,
// which is put back padded to 9 characters.
void TFFastReport3::readBandLine(const QString& bandLineIn, const QString& titleLineIn)
{
    TDuzenleState& st = DuzenleState();
    const int b = bandLineIn.indexOf(QLatin1Char('{'));
    const int e = bandLineIn.indexOf(QLatin1Char('}'));
    // Both lines are cut at the same positions, so an index in the band is the same column in the
    // title. With "}" before "{" both stay empty and no column is read.
    QString band = e >= b ? bandLineIn.mid(b, e - b + 1) : QString();
    QString title = e >= b ? titleLineIn.mid(b, e - b + 1) : QString();
    int k = 0;
    // A band line starts again at column 0 and without a group, so a later one overwrites the
    // columns of an earlier one.
    st.GrupAlani.clear();
    TDDSet* frDB = LinkDataSet(QStringLiteral("frDB"));

    // Ends when no bracket pair is left or the column table is full; placeholders beyond that are
    // ignored.
    while (band.contains(QLatin1Char('[')) && band.contains(QLatin1Char(']')) && k < TDuzenleState::MaxColumns) {
        const int p = band.indexOf(QLatin1Char('['));   // 0-based: position P - 1
        const int q = band.indexOf(QLatin1Char(']'));
        if (q < p)
            break;   // a "]" before the first "[": nothing more to read on this line
        AlanR& col = st.Alanlar[size_t(k)];

        // Caption: the title line's word that starts above or left of the "[", through the "]".
        int s = p;
        // The caption may begin before the bracket. With "[" at 4 and "Tutar" starting at 2 behind
        // two blanks, s goes back from 4 to 2 and the caption starts at the "T". A title that ends
        // before the bracket stops the loop at once and gives an empty caption.
        while (s > 0 && s - 1 < title.size() && title.at(s - 1) != QLatin1Char(' '))
            --s;
        col.KolonBaslik = s < title.size() ? title.mid(s, q - s + 1) : QString();

        QString token = band.mid(p, q - p + 1);
        // The character behind "[" chooses the format, and the one after it can give the decimals.
        // "$", "+" and "~" also ask for a total; "€", ">" and "|" use the same formats without
        // one.
        const QChar mark = token.size() > 1 ? token.at(1) : QChar();
        const QChar digit = token.size() > 2 ? token.at(2) : QChar();
        col.AltToplam = false;
        col.DFormat.clear();
        col.Alignment = QStringLiteral("Right");
        bool group = false;
        if (mark == QLatin1Char('$')) {
            col.DFormat = QStringLiteral("###,###.##");
            col.AltToplam = true;
        } else if (mark == QChar(0x20AC)) {
            col.DFormat = QStringLiteral("###,###.##");
        } else if (mark == QLatin1Char('+')) {
            col.DFormat = QStringLiteral("###,###");
            col.AltToplam = true;
        } else if (mark == QLatin1Char('>')) {
            col.DFormat = QStringLiteral("###,###");
        } else if (mark == QLatin1Char('~') || mark == QLatin1Char('|')) {
            // The digit picks one, three or four decimals; another digit or none means two.
            // "[~3MIKTAR]" gets ###,###.### and a total.
            col.DFormat = digit == QLatin1Char('1')   ? QStringLiteral("###,###.#")
                          : digit == QLatin1Char('3') ? QStringLiteral("###,###.###")
                          : digit == QLatin1Char('4') ? QStringLiteral("###,###.####")
                                                      : QStringLiteral("###,###.##");
            col.AltToplam = mark == QLatin1Char('~');
        } else {
            // No number mark means plain text, aligned left. "^" makes this the field the report
            // is grouped by.
            col.Alignment = QStringLiteral("Left");
            group = mark == QLatin1Char('^');
        }
        // Counts both brackets; AlanlariYarat() shares out the page width in proportion to these
        // numbers.
        col.GenisLik = q - p + 1;

        // Takes out the decimals digit, which would otherwise stay at the front of the field name:
        // "[~3MIKTAR]" becomes "[~MIKTAR]".
        if ((token.contains(QLatin1Char('~')) || token.contains(QLatin1Char('|'))) && digit >= QLatin1Char('1')
            && digit <= QLatin1Char('9'))
            token.remove(2, 1);

        // The field name: leading "_" marks, the number and alignment marks, ":x" pairs,
        // blanks and the brackets go.
        QString name = token;
        // Only underscores directly behind the bracket go: "[_AD]" loses its one at index 1, while
        // "[CARI_AD]" has it at 5 and keeps it.
        for (int u = name.indexOf(QLatin1Char('_')); u >= 0 && u <= 1; u = name.indexOf(QLatin1Char('_')))
            name.remove(u, 1);
        name.remove(QLatin1Char('$'));
        name.remove(QChar(0x20AC));
        // The colon goes together with the character after it, so "TARIH:8" becomes "TARIH".
        for (int c = name.indexOf(QLatin1Char(':')); c >= 0; c = name.indexOf(QLatin1Char(':')))
            name.remove(c, 2);
        for (QChar ch : {QLatin1Char('>'), QLatin1Char('~'), QLatin1Char('|'), QLatin1Char('^'), QLatin1Char('+'),
                         QLatin1Char(' '), QLatin1Char('['), QLatin1Char(']')})
            name.remove(ch);
        // ".3" names a field by its zero-based position in frDB, with at most two digits; what is
        // no number counts as 0. A position out of range, or no frDB, gives an empty name, and
        // AlanlariYarat() leaves such a column out.
        if (name.startsWith(QLatin1Char('.'))) {
            bool ok = false;
            int n = name.mid(1, 2).trimmed().toInt(&ok);
            if (!ok)
                n = 0;
            name = frDB && n >= 0 && n < frDB->FieldCount() ? frDB->Field(n)->FieldName() : QString();
        }
        col.AlanAdi = name;
        if (group)
            st.GrupAlani = name;

        // The name stands where the placeholder stood, in both lines, so the next search
        // finds the next placeholder and the title line stays aligned.
        const QString filler = name.leftJustified(q - p + 1, QLatin1Char(' '));
        band.replace(p, q - p + 1, filler);
        // Padded first, so that the title reaches as far as the "]" and the filler covers the same
        // stretch in both lines.
        if (title.size() < q + 1)
            title = title.leftJustified(q + 1, QLatin1Char(' '));
        title.replace(p, q - p + 1, filler);

        // An index, not a count: three columns leave 2 here.
        st.SonKolon = k;
        ++k;
    }
}

void TFFastReport3::AlanlariBelirle()
{
    TDuzenleState& st = DuzenleState();
    // The state outlives a conversion, so what an earlier one left behind is cleared first. With
    // SonKolon at -1 the column loops of AlanlariYarat() do not run.
    AlanlariSifirla();
    st.GrupAlani.clear();
    st.DizaynBaslik.clear();
    st.SonKolon = -1;
    static const QStringList titleWords{QStringLiteral("LİSTESİ"),     QStringLiteral("R A P O R U"),
                                        QStringLiteral("RAPORU"),      QStringLiteral("L İ S T E S İ"),
                                        QStringLiteral("L I S T"),     QStringLiteral("LIST"),
                                        QStringLiteral("R E P O R T"), QStringLiteral("REPORT")};
    static const QStringList analysisWords{QStringLiteral("A N A L İ Z İ"), QStringLiteral("ANALİZİ"),
                                           QStringLiteral("A N A L Y "), QStringLiteral("ANALY")};
    const QStringList& lines = st.Satirlar;
    for (int i = 0; i < lines.size(); ++i) {
        const QString& line = lines[i];
        // The column captions stand two lines above the band line, with one line between them.
        const QString titleLine = i > 2 ? lines[i - 2] : QString();
        const bool bandLine = line.contains(QLatin1Char('{')) && line.contains(QLatin1Char('}'));
        const QString upper = AsciiUpper(line);
        auto containsAny = [&upper](const QStringList& words) {
            for (const QString& w : words)
                if (upper.contains(w))
                    return true;
            return false;
        };
        // The last matching line wins. Band lines are left out here, so a field name containing
        // LIST does not become the title; the analysis words below are looked for in band lines
        // too.
        if (!bandLine && containsAny(titleWords))
            st.DizaynBaslik = line;
        if (containsAny(analysisWords))
            st.DizaynBaslik = line;
        // Blanks and control characters at both ends.
        int from = 0, to = st.DizaynBaslik.size();
        while (from < to && st.DizaynBaslik.at(from).unicode() <= ' ')
            ++from;
        while (to > from && st.DizaynBaslik.at(to - 1).unicode() <= ' ')
            --to;
        st.DizaynBaslik = st.DizaynBaslik.mid(from, to - from);
        if (bandLine)
            readBandLine(line, titleLine);
        // Nothing after this line is read, though the line itself has been examined by then.
        if (line.contains(QLatin1String(">>>>>>>>>")))
            break;
    }
}

// Builds the graphic layout from the columns found: loads the template, fills or removes its named
// objects, then sets the cells side by side in the header, data and footer bands. Objects are
// looked up by name and a missing one is skipped, so a template may leave some of them out.
void TFFastReport3::AlanlariYarat()
{
    TDuzenleState& st = DuzenleState();
    // The template: "Sablon.FR3" of the FR3 folder, written from the built-in layout
    // when missing. A template that cannot be had leaves the current layout.
    try {
        const QString sablon = AppPaths::FindFile(Fr3Folder() + QStringLiteral("Sablon.FR3"));
        if (!QFileInfo::exists(sablon))
            fr.SaveToFile(sablon);
        fr.LoadFromFile(sablon);
    } catch (const std::exception& e) {
        qCWarning(lcHost).noquote() << "template not used:" << e.what();
    }

    if (!st.GrupAlani.isEmpty()) {
        if (auto* gh = fr.FindObject<TFrxBand>(QStringLiteral("GroupHeader1")))
            gh->SetCondition(QStringLiteral("frDB.\"") + st.GrupAlani + QLatin1Char('"'));
        if (auto* gm = fr.FindObject<TFrxMemoView>(QStringLiteral("GMemo")))
            gm->SetText(QStringLiteral("[frDB.\"") + st.GrupAlani + QStringLiteral("\"]"));
    } else {
        // Without a group field both bands go, so that no empty group header or footer takes up
        // space in the list.
        fr.RemoveObject(QStringLiteral("GroupHeader1"));
        fr.RemoveObject(QStringLiteral("GroupFooter1"));
    }

    // The total width in characters. Columns without a name are left out here as in the cell loop
    // below.
    int w = 0;
    for (int i = 0; i <= st.SonKolon; ++i)
        if (!st.Alanlar[size_t(i)].AlanAdi.isEmpty())
            w += st.Alanlar[size_t(i)].GenisLik;
    if (w > 139)
        if (auto* page = dynamic_cast<TFrxPage*>(fr.FindObject(QStringLiteral("Page1"))))
            page->SetLandscape(true);
    // 718 is the printable width of upright A4 with 10 mm margins: 190 mm at 96 dpi is 718.1. w is
    // a whole number, so w < 140 fails in exactly the cases that turned the page to landscape
    // above.
    const double a = w < 140 ? 718 : 1060;
    // Pixels per character, after taking off a gap of 3 between columns. For widths 20, 30 and 50,
    // w is 100 and SonKolon 2, so the scale is (718 - 6) / 100 = 7.12. The cells become 142, 214
    // and 356 wide, start at 0, 145 and 362, and end at 718.
    st.Olcek = w > 0 ? (a - 3.0 * st.SonKolon) / w : 0;

    const QString yetkili = TranslateText(QStringLiteral("Yetkili:"));
    if (auto* m = fr.FindObject<TFrxMemoView>(QStringLiteral("Memo1")))
        m->SetText(st.DizaynBaslik);
    if (auto* m = fr.FindObject<TFrxMemoView>(QStringLiteral("Yetkili")))
        m->SetText(yetkili + (FSDM ? FSDM->User : QString()));
    if (auto* m = fr.FindObject<TFrxMemoView>(QStringLiteral("YetkiliAdi")))
        m->SetText(yetkili + (FSDM ? FSDM->UserName : QString()));
    // With no conditions the template's own text stays.
    if (auto* m = fr.FindObject<TFrxMemoView>(QStringLiteral("Kosullar")); m && !Program().ReportConditions.isEmpty())
        m->SetText(Program().ReportConditions);

    auto* unvan = fr.FindObject<TFrxMemoView>(QStringLiteral("Unvan1"));
    if (!unvan)
        if (TFrxObject* title = fr.FindObject(QStringLiteral("ReportTitle1"))) {
            // AddCell() gives the new memo a free Memo name, which is then replaced by the one
            // looked for above.
            unvan = AddCell(fr, title, 0, 0, 400, 32, QString());
            unvan->SetProp(QStringLiteral("Name"), QStringLiteral("Unvan1"));
        }
    if (unvan)
        unvan->SetText(QStringLiteral("Zenkora \r\n") + InstitutionName());

    // No named column was found: the headings are filled, but there is no scale to place cells
    // with.
    if (w == 0)
        return;
    TFrxObject* header = fr.FindObject(QStringLiteral("Header1"));
    TFrxObject* data = fr.FindObject(QStringLiteral("MasterData1"));
    TFrxObject* footer = fr.FindObject(QStringLiteral("Footer1"));
    TFrxObject* groupFooter = st.GrupAlani.isEmpty() ? nullptr : fr.FindObject(QStringLiteral("GroupFooter1"));
    TDDSet* frDB = LinkDataSet(QStringLiteral("frDB"));
    double x = 0;
    for (int i = 0; i <= st.SonKolon; ++i) {
        const AlanR& col = st.Alanlar[size_t(i)];
        if (col.AlanAdi.isEmpty())
            continue;
        // Halves to even, as the layouts were always measured.
        const double cw = std::nearbyint(col.GenisLik * st.Olcek);
        const QString field = col.AlanAdi == QLatin1String("#") ? QStringLiteral("LINE#") : col.AlanAdi;
        TField* f = frDB ? frDB->FindField(field) : nullptr;
        // Only these types get a numeric format below; a whole-number field goes without one even
        // if its placeholder has a number mark.
        const bool isFloat = f && (f->DataType() == TFieldType::ftFloat || f->DataType() == TFieldType::ftExtended || f->DataType() == TFieldType::ftSingle);
        const bool right = col.Alignment == QLatin1String("Right");
        const QString hAlign = right ? QStringLiteral("haRight") : QStringLiteral("haLeft");

        if (header) {
            TFrxMemoView* h = AddCell(fr, header, x, 1, cw, 16, col.KolonBaslik);
            // Colours are in BGR order: 128 is a dark red background and 16777215 white text.
            h->SetProp(QStringLiteral("Color"), QStringLiteral("128"));
            h->SetProp(QStringLiteral("Font.Color"), QStringLiteral("16777215"));
        }
        if (data) {
            // The row-number column "#" gets its cell without text.
            const QString text = col.AlanAdi == QLatin1String("#") ? QString()
                                                                    : QStringLiteral("[frDB.\"") + field + QStringLiteral("\"]");
            TFrxMemoView* d = AddCell(fr, data, x, 2, cw, 15, text);
            d->SetProp(QStringLiteral("HAlign"), hAlign);
            if (f && f->DataType() == TFieldType::ftDateTime) {
                d->SetProp(QStringLiteral("DisplayFormat.Kind"), QStringLiteral("fkDateTime"));
                // Hours and minutes are for a field named as a time and not also as a date:
                // "CIKIS_SAAT" gets HH:MM, while "DateTime" contains both words and gets no format
                // string. The comparison is case-sensitive.
                const bool timeName = field.contains(QLatin1String("TIME")) || field.contains(QLatin1String("Time"))
                                      || field.contains(QLatin1String("SAAT"));
                const bool dateName = field.contains(QLatin1String("Date")) || field.contains(QLatin1String("Tarih"))
                                      || field.contains(QStringLiteral("Tarıh"));
                if (timeName && !dateName)
                    d->SetProp(QStringLiteral("DisplayFormat.FormatStr"), QStringLiteral("HH:MM"));
            }
            if (!col.DFormat.isEmpty() && isFloat) {
                d->SetProp(QStringLiteral("DisplayFormat.Kind"), QStringLiteral("fkNumeric"));
                // A point in DFormat means two decimals, no point means none. In these
                // Delphi-style strings "n" groups the thousands, while the "f" of the totals does
                // not.
                d->SetProp(QStringLiteral("DisplayFormat.FormatStr"),
                           col.DFormat.contains(QLatin1Char('.')) ? QStringLiteral("%2.2n") : QStringLiteral("%2.0n"));
            }
        }
        // For TUTAR this is [SUM(<frDB."TUTAR">,MasterData1)], the sum over the rows of that band.
        // The same text serves both footers: in Footer1 it totals the list, in GroupFooter1 the
        // group.
        const QString sum = QStringLiteral("[SUM(<frDB.\"") + field + QStringLiteral("\">,MasterData1)]");
        if (col.AltToplam && footer) {
            TFrxMemoView* t = AddCell(fr, footer, x, 2, cw, 16, sum);
            t->SetProp(QStringLiteral("HAlign"), hAlign);
            if (!col.DFormat.isEmpty() && isFloat) {
                t->SetProp(QStringLiteral("DisplayFormat.Kind"), QStringLiteral("fkNumeric"));
                t->SetProp(QStringLiteral("DisplayFormat.FormatStr"),
                           col.DFormat.contains(QLatin1Char('.')) ? QStringLiteral("%2.2f") : QStringLiteral("%2.0f"));
            }
        }
        if (col.AltToplam && groupFooter) {
            TFrxMemoView* t = AddCell(fr, groupFooter, x, 2, cw, 16, sum);
            t->SetProp(QStringLiteral("HAlign"), hAlign);
            if (!col.DFormat.isEmpty() && isFloat) {
                t->SetProp(QStringLiteral("DisplayFormat.Kind"), QStringLiteral("fkNumeric"));
                t->SetProp(QStringLiteral("DisplayFormat.FormatStr"), QStringLiteral("%2.2f"));
            }
        }
        // Moves on by the rounded width and the gap, so the cells of a column share their left
        // edge in the bands.
        x += cw + 3;
    }
}

// The steps build on one another: lines, then columns, then memos. frDB should be linked
// beforehand, as field types and fields given by number are looked up in it; without it, columns
// given by name still appear, but without formats.
void TFFastReport3::Duzenle()
{
    DizayniOku();
    AlanlariBelirle();
    AlanlariYarat();
    // Cleared only now, because AlanlariYarat() has just put the conditions into the layout. An
    // exception in a step above leaves both values standing.
    Program().ReportConditions.clear();
    Program().ReportTitle.clear();
}
