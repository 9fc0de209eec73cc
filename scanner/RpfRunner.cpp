/*
 * Turns a report name and its datasets into an output: a window, a printer job, or an Excel, text
 * or XML file. RunRpfReport settles the program-wide output type, runs the text layout into lines,
 * and calls the output that RpfRoute picks from the name and the type. Outputs are reached through
 * RpfOutputs, so an object given to SetRpfOutputs takes over all of them. Excel and the two list
 * reports go on to functions that SetRpfReportRoutes must have registered, else they fail with a
 * message. The last functions write files: a starting layout for a dataset, and a dataset as an
 * ADO rowset.
 */
#include "RpfRunner.h"

#include "Rights.h"

#include "AppPaths.h"
#include "Cikti.h"
#include "DDSet.h"
#include "DosCikti.h"
#include "DosPrint.h"
#include "Folders.h"
#include "Helpers.h"
#include "MessageSink.h"
#include "Messages.h"
#include "ProgramValues.h"
#include "PromptDialogs.h"
#include "Settings.h"
#include "TextLayout.h"
#include "Unattended.h"
#include "PasswordDialogs.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QSaveFile>
#include <QXmlStreamWriter>

#include <memory>
#include <stdexcept>

namespace {

Q_LOGGING_CATEGORY(lcRpf, "ordivex.rpf")

// List output types with a name of their own.
constexpr int kOutWindow = 0;
// What a number means depends on the name as well: 1 opens the window for an .RPF name but the
// list host for an .LST one. RpfRoute holds the full table, with 3 and 5 written there as plain
// numbers.
constexpr int kOutListHost = 1;
constexpr int kOutExcel = 2;
constexpr int kOutEdit = 4;
constexpr int kOutPrinter = 9;

const QString kListEngineMissing =
    QStringLiteral("Liste çıktısı alınamadı: FastReport rapor motoru (.fr3 katmanı) bu sürümde henüz yok.");
const QString kExcelMissing = QStringLiteral("Excel çıktısı alınamadı: tablo dışa aktarma (Excel) bu sürümde henüz yok.");

IRpfOutputs* g_outputs = nullptr;
TRpfReportRoutes g_reportRoutes;

// The text is both shown and returned, so a caller that shows the outcome's Text again would tell
// the user twice.
TPrintOutcome failWithMessage(const QString& text)
{
    ShowMsg(text);
    return TPrintOutcome::Failed(text);
}

// Tells whether a field name can serve as an attribute name. "AD_1" passes; "1AD" and "AD SOYAD"
// do not. Names beginning with "xml" are reserved by the XML standard, and a colon is refused
// because it would read as a namespace prefix. The empty name must leave first, as at(0) needs a
// character.
bool isXmlName(const QString& name)
{
    if (name.isEmpty())
        return false;
    const QChar first = name.at(0);
    if (!(first.isLetter() || first == u'_'))
        return false;
    for (QChar c : name)
        if (!(c.isLetterOrNumber() || c == u'_' || c == u'-' || c == u'.'))
            return false;
    return !name.startsWith(QLatin1String("xml"), Qt::CaseInsensitive);
}

// What the schema says of a column. An empty dbtype, a precision of 0 and a false flag mean that
// the attribute is left out. adoType fills the members by position, so swapping maxLength and
// precision here would still compile and give wrong schemas.
struct TAdoType {
    QString type;
    QString dbtype;
    int maxLength = 0;
    int precision = 0;
    bool fixed = false;
    bool isLong = false;
};

TAdoType adoType(const TField& f)
{
    using FT = TFieldType;
    switch (f.DataType()) {
    case FT::ftSmallint: case FT::ftShortint: return {QStringLiteral("i2"), {}, 2, 5, true, false};
    case FT::ftByte: return {QStringLiteral("ui1"), {}, 1, 3, true, false};
    case FT::ftWord: return {QStringLiteral("ui2"), {}, 2, 5, true, false};
    case FT::ftInteger: case FT::ftAutoInc: return {QStringLiteral("int"), {}, 4, 10, true, false};
    case FT::ftLongWord: return {QStringLiteral("ui4"), {}, 4, 10, true, false};
    case FT::ftLargeint: return {QStringLiteral("i8"), {}, 8, 19, true, false};
    case FT::ftBoolean: return {QStringLiteral("boolean"), {}, 2, 0, true, false};
    case FT::ftFloat: case FT::ftExtended: return {QStringLiteral("float"), {}, 8, 15, true, false};
    case FT::ftSingle: return {QStringLiteral("r4"), {}, 4, 7, true, false};
    case FT::ftCurrency: return {QStringLiteral("i8"), QStringLiteral("currency"), 8, 19, true, false};
    case FT::ftBCD: case FT::ftFMTBcd: return {QStringLiteral("number"), QStringLiteral("numeric"), 19, 19, true, false};
    case FT::ftDate: case FT::ftTime: case FT::ftDateTime: case FT::ftTimeStamp:
        return {QStringLiteral("dateTime"), QStringLiteral("variantdate"), 16, 0, true, false};
    case FT::ftGuid: return {QStringLiteral("uuid"), {}, 16, 0, true, false};
    case FT::ftMemo: case FT::ftFmtMemo: case FT::ftWideMemo:
        return {QStringLiteral("string"), {}, 2147483647, 0, false, true};
    case FT::ftBlob: case FT::ftGraphic: case FT::ftBytes: case FT::ftVarBytes: case FT::ftTypedBinary:
        return {QStringLiteral("bin.hex"), {}, 2147483647, 0, false, true};
    default:
        // Text fields and types not named above end here as strings; one that gives no size is
        // announced with 255.
        return {QStringLiteral("string"), {}, f.Size() > 0 ? f.Size() : 255, 0, false, false};
    }
}

// Writes a value in the form its schema type asks for. The caller leaves out nulls beforehand,
// since an empty variant would come out here as a real 0 or "False".
QString adoValue(const TField& f, const QVariant& v)
{
    using FT = TFieldType;
    const FT t = f.DataType();
    if (IsDateTimeType(t)) {
        const QDateTime d = v.toDateTime();
        // A time alone does not convert to a date-time, so it falls through to the line that puts
        // the zero day of OLE dates before it: 14:05 becomes "1899-12-30T14:05:00". A value that
        // is neither keeps its own text.
        if (d.isValid())
            return d.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
        const QTime tm = v.toTime();
        return tm.isValid() ? QStringLiteral("1899-12-30T") + tm.toString(QStringLiteral("HH:mm:ss")) : v.toString();
    }
    if (t == FT::ftBoolean)
        return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    // 17 significant digits bring the same double back when read, at the price of 0.1 being
    // written as 0.10000000000000001. The number is formatted with a point whatever the locale.
    if (IsFloatType(t))
        return QString::number(v.toDouble(), 'g', 17);
    if (IsIntegerType(t))
        return QString::number(v.toLongLong());
    // Asks adoType again instead of listing the binary types a second time, so that the value
    // follows what the schema announced.
    if (adoType(f).type == QLatin1String("bin.hex"))
        return QString::fromLatin1(v.toByteArray().toHex());
    return v.toString();
}

// Cuts the folder and the last extension: "Gunluk.Lst" gives "Gunluk" and "A.B.Lst" gives "A.B". A
// name whose sole dot comes first, like ".Rpf", stays whole rather than becoming empty.
QString layoutBaseName(const QString& name)
{
    QString base = QFileInfo(AppPaths::Normalize(name)).fileName();
    const qsizetype dot = base.lastIndexOf(u'.');
    return dot > 0 ? base.left(dot) : base;
}

} // namespace

// --- Outputs ------------------------------------------------------------------------------

void SetRpfOutputs(IRpfOutputs* outputs)
{
    // The pointer is not owned: the object has to live as long as reports may use it. Null brings
    // back the program's own outputs.
    g_outputs = outputs;
}

IRpfOutputs& RpfOutputs()
{
    static TRpfOutputs programOutputs;
    return g_outputs ? *g_outputs : programOutputs;
}

TPrintOutcome TRpfOutputs::Window(const QString& caption, const QStringList& lines)
{
    auto window = std::make_unique<TFCikti>();
    window->setWindowTitle(caption);
    window->SetLines(lines);
    if (RunningUnattended()) {
        // Nobody waits at the work that asked: the window stays open beside it.
        window->setAttribute(Qt::WA_DeleteOnClose);
        window->setWindowModality(Qt::NonModal);
        // Ownership passes to the window itself, which WA_DeleteOnClose deletes on closing. Left
        // in the unique_ptr it would be destroyed at the return, while still on the screen; the
        // modal path below relies on just that.
        window.release()->show();
        return TPrintOutcome::Shown();
    }
    ExecModalDialog(*window);
    return TPrintOutcome::Shown();
}

TPrintOutcome TRpfOutputs::Printer(const TRpfPrintRequest& request)
{
    // The printer can differ from the one asked for, because FindPrinterEntry also takes an entry
    // that merely contains the name ("Bar" finding "Bar-2") and a person may choose another. The
    // change is logged and noted, so that a ticket on an unexpected printer can be explained. A
    // difference in letter case alone is not reported.
    const auto print = [&request](const QString& chosen) {
        if (!request.PrinterName.isEmpty() && chosen.compare(request.PrinterName, Qt::CaseInsensitive) != 0) {
            qCInfo(lcRpf).noquote() << "printer" << request.PrinterName << "-> printing on" << chosen;
            NoteUnattended(request.PrinterName + QStringLiteral(" yazıcısı kurulu değil; adı ona benzeyen ") + chosen
                           + QStringLiteral(" yazıcısına yazdırılıyor"));
        }
        return request.LongBill ? DosPrintBill(request.Lines, request.Header1, request.Header2, chosen)
                                : DosPrintLines(request.Lines, request.Header1, request.Header2, chosen);
    };
    // A printer the list holds is taken without the chooser, which would only be built
    // to select it: nobody is asked either way.
    const QStringList entries = PrinterListEntries();
    // An empty name gives -1 as well, so a request without a printer goes on to the chooser.
    const int entry = FindPrinterEntry(entries, request.PrinterName);
    if (entry >= 0)
        return print(entries.at(entry));

    auto chooser = std::make_unique<TFDosCikti>();
    const bool selected = !request.PrinterName.isEmpty() && chooser->SelectPrinter(request.PrinterName);
    if (!selected && RunningUnattended()) {
        // The chooser would wait for a person: a printer that cannot be chosen is a failure.
        if (chooser->PCB->count() == 0)
            return TPrintOutcome::Failed(QStringLiteral("Yazıcı listesi boş; yazdırma sunucusuna (CUPS) ulaşılamıyor"));
        // Printers are listed at this point, so the cause lies in the request: it names no
        // printer, or one that could not be selected.
        return TPrintOutcome::Failed(request.PrinterName.isEmpty()
                                         ? QStringLiteral("Yazıcı tanımlı değil")
                                         : request.PrinterName + QStringLiteral(" yazıcısı kurulu değil"));
    }
    // The chooser is shown when no printer could be selected for the request. Closing it without
    // accepting is Cancelled, not Failed, so no reason is given.
    if (!selected && chooser->exec() != QDialog::Accepted)
        return TPrintOutcome::Cancelled();
    return print(chooser->PCB->currentText());
}

TPrintOutcome TRpfOutputs::Excel(TDDSet* detail, const QString& name)
{
    // An unregistered route is an empty function, and calling one would throw
    // std::bad_function_call.
    if (!g_reportRoutes.Excel)
        return failWithMessage(kExcelMissing);
    return g_reportRoutes.Excel(detail, name);
}

TPrintOutcome TRpfOutputs::TextFile(const QString& name, const QStringList& lines)
{
    const QString folder = AppSubFolder(QStringLiteral("Text"));
    QString path;
    if (IMessageSink* sink = CurrentMessageSink()) {
        // Headless: the seam confirms the proposed file.
        TMsgRequest request;
        request.kind = TMsgKind::Confirmation;
        request.caption = QStringLiteral("Kaydet");
        // Proposes a name made from the layout's: "Gunluk.Lst" becomes "Gunluk.Txt" in the Text
        // folder. The sink can accept or refuse it but not change it, as the path is taken from
        // the request and not from the answer.
        request.text = folder + layoutBaseName(name) + QStringLiteral(".Txt");
        request.source = QStringLiteral("SaveDialog");
        const TMsgAnswer answer = sink->Answer(request);
        if (answer != TMsgAnswer::Yes && answer != TMsgAnswer::Ok)
            return TPrintOutcome::Cancelled();
        path = request.text;
    } else {
        QFileDialog dialog(nullptr, QString(), folder, QStringLiteral("Text (*.txt)"));
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        // Added when the typed name has no extension: "rapor" is saved as "rapor.Txt".
        dialog.setDefaultSuffix(QStringLiteral("Txt"));
        dialog.setOption(QFileDialog::DontUseNativeDialog, true);
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return TPrintOutcome::Cancelled();
        path = dialog.selectedFiles().first();
    }
    // A failed write raises instead of returning Failed, so a caller has to expect an exception
    // besides looking at the outcome.
    if (!SaveLinesToFile(lines, path))
        throw std::runtime_error(QStringLiteral("%1 kaydedilemedi").arg(path).toStdString());
    return TPrintOutcome::Exported(path);
}

TPrintOutcome TRpfOutputs::Xml(TDDSet* detail, const QString& fileName)
{
    SaveDatasetAsAdoXml(detail, fileName);
    return TPrintOutcome::Exported(fileName);
}

void SetRpfReportRoutes(TRpfReportRoutes routes)
{
    // Replaces the whole set: a route left empty in the new one is gone, even if it was registered
    // before.
    g_reportRoutes = std::move(routes);
}

TPrintOutcome TRpfOutputs::ListHost(const QString& name, TDDSet* header, TDDSet* detail)
{
    if (!g_reportRoutes.ListHost)
        return failWithMessage(kListEngineMissing);
    return g_reportRoutes.ListHost(name, header, detail);
}

TPrintOutcome TRpfOutputs::Fr3List(const QString& fr3Name, TDDSet* detail)
{
    if (!g_reportRoutes.Fr3List)
        return failWithMessage(kListEngineMissing);
    return g_reportRoutes.Fr3List(fr3Name, detail);
}

TPrintOutcome TRpfOutputs::EditLayout(const QString& path)
{
    OpenInNotepad(path);
    // Shown is returned once the call to open the editor comes back, with the path as its note; it
    // does not say that the layout was changed.
    return TPrintOutcome::Shown(path);
}

bool TRpfOutputs::AskOperationPassword(const QString& operation)
{
    // The :: reaches the free function, which the method of the same name would otherwise hide.
    return ::AskOperationPassword(operation, QString());
}

// --- Routing --------------------------------------------------------------------------------

TRpfRoute RpfRoute(const QString& upperName, int listOutputType, int folioOutput)
{
    // These names also contain ".RPF", so they must be tested before it. They follow folioOutput
    // and ignore listOutputType. The comparison minds letter case, so the caller passes the name
    // in capitals.
    if (upperName.contains(QLatin1String("TCIN.RPF")) || upperName.contains(QLatin1String("FFATURA.RPF"))
        || upperName.contains(QLatin1String("OZFAT.RPF"))) {
        switch (folioOutput) {
        case 0: return TRpfRoute::Window;
        case 1: return TRpfRoute::Printer;
        // Both 0 and 2 open the window; a number outside 0 to 4, such as the -1 for an unreadable
        // setting, has no route.
        case 2: return TRpfRoute::Window;
        case 3: return TRpfRoute::Excel;
        case 4: return TRpfRoute::TextFile;
        default: return TRpfRoute::None;
        }
    }
    if (upperName.contains(QLatin1String(".RPF"))) {
        switch (listOutputType) {
        case 0: case 1: return TRpfRoute::Window;
        case 2: return TRpfRoute::Excel;
        case 3: return TRpfRoute::TextFile;
        case 9: return TRpfRoute::Printer;
        default: return TRpfRoute::None;
        }
    }
    // Type 5 is a FastReport list here but the XML file for the names handled below, and type 9
    // has no route for an .LST name.
    if (upperName.contains(QLatin1String(".LST"))) {
        switch (listOutputType) {
        case 0: return TRpfRoute::Window;
        case 1: return TRpfRoute::ListHost;
        case 2: return TRpfRoute::Excel;
        case 3: return TRpfRoute::TextFile;
        case 5: return TRpfRoute::Fr3List;
        default: return TRpfRoute::None;
        }
    }
    // Reached by names with neither extension, and by .RPR ones whose type RunRpfReport did not
    // already serve.
    switch (listOutputType) {
    case 0: return TRpfRoute::Window;
    case 1: return TRpfRoute::ListHost;
    case 2: return TRpfRoute::Excel;
    case 3: return TRpfRoute::TextFile;
    case 5: return TRpfRoute::Xml;
    case 9: return TRpfRoute::Printer;
    default: return TRpfRoute::None;
    }
}

TPrintOutcome RunRpfReport(const QString& name, TDDSet* header, TDDSet* detail, const QString& printerName)
{
    // Two cases leave before a layout is read: opening the layout for editing, and an .RPR list of
    // type 1 or 2. Otherwise the layout is run as text first, even when the chosen output takes
    // the dataset and not the lines.
    TProgramValues& pv = Program();
    IRpfOutputs& outputs = RpfOutputs();
    // toUpper does not follow the system's language, so "adisyon.rpf" becomes "ADISYON.RPF" under
    // Turkish settings too, and the comparisons below hold.
    const QString upper = name.toUpper();
    const bool isRpf = upper.contains(QLatin1String(".RPF"));
    const bool isLst = upper.contains(QLatin1String(".LST"));
    const bool isRpr = upper.contains(QLatin1String(".RPR"));

    // The list output type is program-wide: a text-layout run leaves it as it set it.
    if (pv.ListOutputType != kOutPrinter && isRpf)
        pv.ListOutputType = kOutWindow;
    // Must come after the reset above, which would otherwise be the last word. With ModuleCode 8
    // and the setting at "1", its default, a type 2 first becomes 0 and then 9.
    if (isRpf && pv.ModuleCode == 8
        && ReadSetting(QStringLiteral("Yazici"), QStringLiteral("Siparis ve Adisyon Direk Dos Ciktisi Ver"), QStringLiteral("1"))
            == QLatin1String("1"))
        pv.ListOutputType = kOutPrinter;
    // Taken before the layout runs: the route follows this copy, whatever happens to the
    // program-wide value meanwhile.
    const int type = pv.ListOutputType;

    // The password is asked last, so it comes up for type 4 alone. When it is refused the run goes
    // on, and with no route for type 4 it ends in the failure at the bottom, provided the layout
    // could be loaded.
    if ((isRpf || isLst) && type == kOutEdit && outputs.AskOperationPassword(QStringLiteral("Liste Çıktı Tasarımı"))) {
        const QString path = isRpr ? AppPaths::Resolve(RprFolder() + name) : AppPaths::Resolve(QStringLiteral("Tsr/") + name);
        return outputs.EditLayout(path);
    }

    // These outputs work from the name and the datasets, so no text layout has to exist for them.
    if (isRpr && type == kOutExcel)
        return outputs.Excel(detail, name);
    if (isRpr && type == kOutListHost)
        return outputs.ListHost(name, header, detail);

    // A layout without a detail line must not repeat the previous run's headers.
    pv.PageHeader1.clear();
    pv.PageHeader2.clear();

    const QString path = AppPaths::Resolve(QStringLiteral("Tsr/") + name);
    QStringList lines;
    if (!LoadLayoutFile(path, lines)) {
        // A layout that is there but cannot be read is not called missing: the cure differs.
        const QFileInfo info(path);
        // Tested from the outside in: existence first, then a folder in the file's place, then the
        // permission. What is left has no closer cause to name.
        const QString cause = !info.exists()  ? QStringLiteral("Form Dosyası Bulunamadı")
                              : info.isDir()   ? QStringLiteral("Form Dosyası Okunamadı (dosya değil, klasör)")
                              : !info.isReadable() ? QStringLiteral("Form Dosyası Okunamadı (okuma izni yok)")
                                                   : QStringLiteral("Form Dosyası Okunamadı");
        const QString text = path + QLatin1Char(' ') + cause;
        // The EAbort of the message is swallowed here so that the ETextLayoutAbort below is what
        // reaches the caller, carrying the path and the cause in its text.
        try {
            AbortWithMessageFmt(QStringLiteral("%s ") + cause, {path});
        } catch (const EAbort&) {
        }
        throw ETextLayoutAbort(text);
    }

    TTextLayoutRun run(lines, header, detail, name);
    run.Run();

    int folio = 0;
    if (upper.contains(QLatin1String("TCIN.RPF")) || upper.contains(QLatin1String("FFATURA.RPF"))
        || upper.contains(QLatin1String("OZFAT.RPF"))) {
        bool ok = false;
        folio = ReadPcSetting(QStringLiteral("Printer"),
                              QStringLiteral("Folyo ve Fatura Çıktısı (0:Ekran 1:DOS 2:Windows 3:Excel 4 :Dosya)"),
                              QStringLiteral("0"))
                    .trimmed()
                    .toInt(&ok);
        // toInt gives 0 on failure, which would open the window; -1 makes RpfRoute find no route
        // instead. So " 3 " goes to Excel, and "abc" ends as a failure.
        if (!ok)
            folio = -1;
    }

    switch (RpfRoute(upper, type, folio)) {
    case TRpfRoute::Window:
        return outputs.Window(name, run.Lines.toStringList());
    case TRpfRoute::Printer: {
        TRpfPrintRequest request;
        request.Lines = run.Lines.toStringList();
        // Read after run.Run(): the headers were cleared before it, so what stands here belongs to
        // this layout, or is empty.
        request.Header1 = pv.PageHeader1;
        request.Header2 = pv.PageHeader2;
        request.PrinterName = printerName;
        // The name must be equal, not just contained: "ADISYON2.RPF" is printed through
        // DosPrintLines even when the setting is on.
        request.LongBill = pv.ModuleCode == 8 && upper == QLatin1String("ADISYON.RPF")
            && ReadSetting(QStringLiteral("Adisyon"), QStringLiteral("Epson TMU Printerda Uzun Adisyon Bas"), QStringLiteral("0"))
                == QLatin1String("1");
        return outputs.Printer(request);
    }
    case TRpfRoute::Excel:
        return outputs.Excel(run.Detail, name);
    case TRpfRoute::TextFile:
        return outputs.TextFile(name, run.Lines.toStringList());
    case TRpfRoute::Xml:
        // The file name is fixed, so an XML output replaces the one before it.
        return outputs.Xml(run.Detail, AppSubFolder(QStringLiteral("Text")) + QStringLiteral("XMLDosya.XML"));
    case TRpfRoute::ListHost:
        return outputs.ListHost(name, header, run.Detail);
    case TRpfRoute::Fr3List: {
        // Built from the name in capitals: "Stok.Lst" asks for "STOK.FR3".
        QString fr3 = upper;
        fr3.replace(QLatin1String(".LST"), QLatin1String(".FR3"));
        return outputs.Fr3List(fr3, run.Detail);
    }
    case TRpfRoute::None:
        break;
    }
    // A type without a route, for example 9 with an .LST name, is reported as a failure, so that a
    // caller does not take the missing output for a print.
    return TPrintOutcome::Failed(QStringLiteral("%1: %2 numaralı çıktı türünde çıktı verilmez").arg(name).arg(type));
}

// --- Files ----------------------------------------------------------------------------------

void CreateDefaultRpfLayout(TDDSet* dataset, const QString& name)
{
    try {
        const QString folder = TsrFolder();
        // Just the first eight characters count: "SiparisListesi" gives "SiparisL.Rpf", so two
        // names that begin alike share one layout.
        const QString path = AppPaths::Resolve(folder + name.left(8) + QStringLiteral(".Rpf"));
        // A layout that is already there is left alone, so that what a person changed in it stays.
        if (QFileInfo::exists(path))
            return;
        QStringList lines;
        // One line per field, the name as label and again in brackets: "ADI       :        [ADI]".
        // Without a dataset the loop ends at once and a layout without lines is saved.
        for (int k = 0; dataset && k < dataset->FieldCount(); ++k) {
            const QString field = dataset->Field(k)->FieldName();
            lines.append(field + QStringLiteral("       :        [") + field + u']');
        }
        if (!QDir().mkpath(QFileInfo(path).absolutePath()) || !SaveLinesToFile(lines, path, true))
            throw std::runtime_error(QStringLiteral("%1 yazılamadı").arg(path).toStdString());
    } catch (const EAbort&) {
        // An abort goes on to the caller, while other errors are shown and end here. A normal
        // return therefore does not prove that the layout exists.
        throw;
    } catch (const std::exception& e) {
        ShowMsg(QString::fromUtf8(e.what()));
    }
}

void SaveDatasetAsAdoXml(TDDSet* dataset, const QString& path)
{
    // QSaveFile writes beside the target and puts the result in its place at commit(). An
    // exception on the way leaves the file that was there before untouched.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw std::runtime_error(QStringLiteral("%1 yazılamadı").arg(path).toStdString());

    QXmlStreamWriter xml(&file);
    xml.setAutoFormatting(true);
    xml.writeStartElement(QStringLiteral("xml"));
    // Declared on the root so that the writer uses these prefixes. The URIs in the constants below
    // must match them letter for letter, else the writer makes up prefixes of its own.
    xml.writeNamespace(QStringLiteral("uuid:BDC6E3F0-6DA3-11d1-A2A3-00805FC79235"), QStringLiteral("s"));
    xml.writeNamespace(QStringLiteral("uuid:C2F41010-65B3-11d1-A29F-00AA00C14882"), QStringLiteral("dt"));
    xml.writeNamespace(QStringLiteral("urn:schemas-microsoft-com:rowset"), QStringLiteral("rs"));
    xml.writeNamespace(QStringLiteral("#RowsetSchema"), QStringLiteral("z"));
    const QString s = QStringLiteral("uuid:BDC6E3F0-6DA3-11d1-A2A3-00805FC79235");
    const QString dt = QStringLiteral("uuid:C2F41010-65B3-11d1-A29F-00AA00C14882");
    const QString rs = QStringLiteral("urn:schemas-microsoft-com:rowset");
    const QString z = QStringLiteral("#RowsetSchema");

    // A null or closed dataset counts as having no fields: the file is still written, with a
    // schema and no rows, and the dataset is not touched further.
    const int count = dataset && dataset->Active() ? dataset->FieldCount() : 0;
    QStringList names;
    xml.writeStartElement(s, QStringLiteral("Schema"));
    xml.writeAttribute(QStringLiteral("id"), QStringLiteral("RowsetSchema"));
    xml.writeStartElement(s, QStringLiteral("ElementType"));
    xml.writeAttribute(QStringLiteral("name"), QStringLiteral("row"));
    xml.writeAttribute(QStringLiteral("content"), QStringLiteral("eltOnly"));
    for (int k = 0; k < count; ++k) {
        const TField& f = *dataset->Field(k);
        // The fallback uses the column's position: "AD SOYAD" as the third field becomes "c2", and
        // its real name is kept in rs:name. names gets one entry per field, so the rows can look
        // it up by the same k.
        const QString name = isXmlName(f.FieldName()) ? f.FieldName() : QStringLiteral("c%1").arg(k);
        names.append(name);
        const TAdoType type = adoType(f);
        xml.writeStartElement(s, QStringLiteral("AttributeType"));
        xml.writeAttribute(QStringLiteral("name"), name);
        if (name != f.FieldName())
            xml.writeAttribute(rs, QStringLiteral("name"), f.FieldName());
        // Column numbers start at 1 in the rowset, the fields at 0.
        xml.writeAttribute(rs, QStringLiteral("number"), QString::number(k + 1));
        xml.writeAttribute(rs, QStringLiteral("nullable"), QStringLiteral("true"));
        xml.writeAttribute(rs, QStringLiteral("writeunknown"), QStringLiteral("true"));
        xml.writeStartElement(s, QStringLiteral("datatype"));
        xml.writeAttribute(dt, QStringLiteral("type"), type.type);
        if (!type.dbtype.isEmpty())
            xml.writeAttribute(rs, QStringLiteral("dbtype"), type.dbtype);
        xml.writeAttribute(dt, QStringLiteral("maxLength"), QString::number(type.maxLength));
        if (type.precision > 0)
            xml.writeAttribute(rs, QStringLiteral("precision"), QString::number(type.precision));
        if (type.fixed)
            xml.writeAttribute(rs, QStringLiteral("fixedlength"), QStringLiteral("true"));
        if (type.isLong)
            xml.writeAttribute(rs, QStringLiteral("long"), QStringLiteral("true"));
        xml.writeEndElement();   // s:datatype
        xml.writeEndElement();   // s:AttributeType
    }
    xml.writeEmptyElement(s, QStringLiteral("extends"));
    // The prefix stands inside a plain value, which the writer does not adjust: it has to stay the
    // "rs" declared at the root.
    xml.writeAttribute(QStringLiteral("type"), QStringLiteral("rs:rowbase"));
    xml.writeEndElement();   // s:ElementType
    xml.writeEndElement();   // s:Schema

    xml.writeStartElement(rs, QStringLiteral("data"));
    if (count > 0) {
        dataset->DisableControls();
        // Puts the cursor back and switches the controls on again, also when reading a row throws.
        // The bookmark is taken as the object is made, before First moves the cursor. Errors in
        // going back are swallowed, because an exception leaving a destructor would end the
        // program.
        struct TRestore {
            TDDSet* ds;
            qint64 bookmark;
            ~TRestore()
            {
                try {
                    if (ds->BookmarkValid(bookmark))
                        ds->GotoBookmark(bookmark);
                } catch (...) {
                }
                ds->EnableControls();
            }
        } restore{dataset, dataset->Bookmark()};
        for (dataset->First(); !dataset->Eof(); dataset->Next()) {
            xml.writeEmptyElement(z, QStringLiteral("row"));
            for (int k = 0; k < count; ++k) {
                const TField& f = *dataset->Field(k);
                const QVariant v = f.Value();
                // A null is told by leaving its attribute out, which the schema allows with
                // nullable.
                if (v.isNull() || !v.isValid())
                    continue;
                xml.writeAttribute(names.at(k), adoValue(f, v));
            }
        }
    }
    xml.writeEndElement();   // rs:data
    xml.writeEndElement();   // xml
    xml.writeEndDocument();
    // After a write error commit() is not called, and QSaveFile drops what it wrote; the exception
    // then tells the caller that the old file, if there was one, still stands.
    if (xml.hasError() || !file.commit())
        throw std::runtime_error(QStringLiteral("%1 yazılamadı").arg(path).toStdString());
}
