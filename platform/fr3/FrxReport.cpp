/*
 * Holds one layout with its script, engine, bindings and prepared pages, and passes the real work
 * to them. Every successful load, and Clear, ends in AfterLoad, which drops the old pages and
 * warnings and parses the script again. Datasets, variables and functions are kept under
 * upper-cased names and survive a load. Prepare has the engine fill a fresh set of pages; preview,
 * print and export work from that set and throw until there is one. Design stands apart: it works
 * on a layout file and an external editor, and needs no prepared pages.
 */
#include "FrxReport.h"

#include "FrxEngine.h"
#include "FrxPreview.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSaveFile>
#include <QStandardPaths>

namespace {

// The statements of a script run outside a layout, with the report's names.
class TPlainContext : public IFrxEvalContext {
public:
    explicit TPlainContext(IFrxEvalContext& base) : m_base(base) {}
    bool ResolvePath(const QStringList& parts, QVariant& value) override { return m_base.ResolvePath(parts, value); }
    // The evaluator is handed on as received, not replaced by m_base, so a function that works out
    // its own arguments does so in the context the script runs in.
    bool CallFunction(const TFrxExpr& call, IFrxEvalContext& evaluator, QVariant& value) override
    {
        return m_base.CallFunction(call, evaluator, value);
    }
    bool Undefined(const QString& name, QVariant& value) override { return m_base.Undefined(name, value); }
    // Assignments stay in the script: "Sonuc := ..." must not reach the report.
    bool Assign(const QStringList&, const QVariant&) override { return false; }
    const TFrxFormatSettings& FormatSettings() const override { return m_base.FormatSettings(); }
    void Note(const QString& message) override { m_base.Note(message); }
    bool ReportObject(const QString& name) override { return m_base.ReportObject(name); }

private:
    // Not owned: the wrapped context must outlive this one, as the engine does in RunScript.
    IFrxEvalContext& m_base;
};

} // namespace

// The engine is handed a reference to a report still under construction. m_engine is the last
// member declared, so the others exist before it is made and are still there while it is
// destroyed.
TFrxReport::TFrxReport() : m_engine(std::make_unique<TFrxEngine>(*this)) {}
// Defined here, where TFrxEngine is a complete type; the header only declares it, and unique_ptr
// cannot delete an incomplete type.
TFrxReport::~TFrxReport() = default;

void TFrxReport::Warn(const QString& message)
{
    if (m_warned.contains(message))
        return;
    // Recorded before the handler is called, so a handler that brings up the same message again
    // ends at the check above instead of recursing.
    m_warned.insert(message);
    m_warnings << message;
    if (m_onWarning)
        m_onWarning(message);
}

// Needs m_layout and m_fileName already set for the new layout. Problems in the script become
// warnings, not exceptions, so a layout with a faulty script still loads.
void TFrxReport::AfterLoad()
{
    m_pages.reset();
    m_engine->Invalidate();
    m_warned.clear();
    m_warnings.clear();
    // Units a layout's script uses are read beside the layout file.
    m_script.SetUnitFolder(m_fileName.isEmpty() ? QString() : QFileInfo(m_fileName).absolutePath());
    // Comes after SetUnitFolder, since parsing reads the units from that folder.
    m_script.Parse(m_layout.ScriptText());
    for (const QString& p : m_script.Problems())
        Warn(p);
}

// Layout and parsed script change together, so a later save carries the same text that runs.
// Unlike AfterLoad this keeps the prepared pages and the earlier warnings; a problem already
// reported is not reported again.
void TFrxReport::SetScriptText(const QString& text)
{
    m_layout.SetScriptText(text);
    m_script.Parse(text);
    for (const QString& p : m_script.Problems())
        Warn(p);
}

void TFrxReport::LoadFromFile(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw EFrxError(QStringLiteral("Rapor düzeni %1 açılamadı: %2").arg(path, f.errorString()));
    try {
        m_layout.Load(f.readAll());
    } catch (const EFrxError& e) {
        // Thrown again only to put the path in front. m_fileName and AfterLoad are not reached, so
        // the former file name stays.
        throw EFrxError(QStringLiteral("%1: %2").arg(path, e.Message()));
    }
    m_fileName = path;
    AfterLoad();
}

void TFrxReport::LoadFromStream(QIODevice& device)
{
    // A device opened here is left open for the caller to close; one already open is read from its
    // current position.
    if (!device.isOpen() && !device.open(QIODevice::ReadOnly))
        throw EFrxError(QStringLiteral("Rapor düzeni okunamadı: %1").arg(device.errorString()));
    LoadFromBytes(device.readAll());
}

void TFrxReport::LoadFromBytes(const QByteArray& bytes)
{
    m_layout.Load(bytes);
    // Bytes have no folder, so AfterLoad sets an empty unit folder, and titles lose their file
    // name fallback.
    m_fileName.clear();
    AfterLoad();
}

void TFrxReport::SaveToFile(const QString& path, bool compressed) const
{
    // QSaveFile writes to a temporary file and replaces the target only in commit, so a failed
    // save leaves an existing layout as it was. Write errors also surface there, which is why the
    // result of write is not tested.
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        throw EFrxError(QStringLiteral("Rapor düzeni %1 yazılamadı: %2").arg(path, f.errorString()));
    f.write(m_layout.Save(compressed));
    if (!f.commit())
        throw EFrxError(QStringLiteral("Rapor düzeni %1 yazılamadı: %2").arg(path, f.errorString()));
}

void TFrxReport::SaveToStream(QIODevice& device, bool compressed) const
{
    const QByteArray bytes = m_layout.Save(compressed);
    if (device.write(bytes) != bytes.size())
        throw EFrxError(QStringLiteral("Rapor düzeni yazılamadı: %1").arg(device.errorString()));
}

QByteArray TFrxReport::SaveToBytes(bool compressed) const
{
    return m_layout.Save(compressed);
}

void TFrxReport::Clear()
{
    m_layout.Clear();
    m_fileName.clear();
    AfterLoad();
}

// The root is hidden: asking for its name gives null, as for an unknown name.
TFrxObject* TFrxReport::FindObject(const QString& name) const
{
    TFrxObject* obj = m_layout.FindObject(name);
    return obj == m_layout.Root() ? nullptr : obj;
}

bool TFrxReport::RemoveObject(const QString& name)
{
    m_engine->Invalidate();
    return m_layout.RemoveObject(name);
}

void TFrxReport::SetDataset(const QString& name, IFrxDataset* dataset, TFrxDatasetOpen open)
{
    // Counts each call, including one that binds the same dataset again or unbinds a name that was
    // not bound.
    ++m_bindingsChanged;
    if (!dataset) {
        m_datasets.remove(name.toUpper());
        return;
    }
    m_datasets.insert(name.toUpper(), TBinding{name, dataset, open});
}

IFrxDataset* TFrxReport::Dataset(const QString& name) const
{
    // An unknown name yields a default TBinding, whose Dataset is null.
    return m_datasets.value(name.toUpper()).Dataset;
}

void TFrxReport::SetVariable(const QString& name, const QVariant& value)
{
    m_variables.insert(name.toUpper(), value);
}

QVariant TFrxReport::Variable(const QString& name)
{
    QVariant v;
    // Asks the engine, not just m_variables. The name is a single path part, so a dotted name is
    // not split here.
    if (!m_engine->ResolvePath({name}, v))
        throw EFrxError(QStringLiteral("Tanımsız değişken: %1").arg(name));
    return v;
}

bool TFrxReport::HasLayoutVariable(const QString& name) const
{
    for (const auto& [n, expr] : m_layout.Variables())
        if (n.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

void TFrxReport::RegisterFunction(const QString& name, TFrxFunction function)
{
    m_functions.insert(name.toUpper(), std::move(function));
}

QVariant TFrxReport::Evaluate(const QString& expression)
{
    return FrxEvaluate(*m_engine->Parse(expression), *m_engine);
}

QString TFrxReport::ExpandText(const QString& text)
{
    return m_engine->ExpandText(text);
}

bool TFrxReport::HasProcedure(const QString& name) const
{
    return m_script.HasRoutine(name);
}

bool TFrxReport::CallProcedure(const QString& name, const QVariantList& args, QVariant* result)
{
    // Runs with the engine itself as context, without the TPlainContext that refuses assignments
    // in RunScript.
    return m_script.Call(name, args, *m_engine, result);
}

// Uses a script object of its own, so the layout's m_script stays untouched. Problems found in
// parsing throw here instead of becoming warnings, and nothing is run.
QVariant TFrxReport::RunScript(const QString& scriptText, const QString& resultVariable)
{
    TFrxScript script;
    script.SetUnitFolder(m_fileName.isEmpty() ? QString() : QFileInfo(m_fileName).absolutePath());
    script.Parse(scriptText);
    if (!script.Problems().isEmpty())
        throw EFrxError(script.Problems().join(QLatin1Char('\n')));
    TPlainContext context(*m_engine);
    script.RunMain(context);
    return script.Global(resultVariable);
}

bool TFrxReport::Prepare()
{
    auto pages = std::make_shared<TFrxPreparedPages>();
    // Dropped before the run: if it is cancelled or throws, no older pages remain that could be
    // printed by mistake, and CheckPrepared throws.
    m_pages.reset();
    if (!m_engine->Run(*pages))
        return false;
    m_pages = pages;
    return true;
}

void TFrxReport::CheckPrepared() const
{
    if (!m_pages)
        throw EFrxError(QStringLiteral("Rapor hazırlanmadı."));
}

// The reference holds only until the next Prepare, load or Clear, which release these pages.
const TFrxPreparedPages& TFrxReport::PreparedPages() const
{
    CheckPrepared();
    return *m_pages;
}

std::unique_ptr<QDialog> TFrxReport::CreatePreviewDialog(QWidget* parent) const
{
    CheckPrepared();
    QString title = m_layout.Root()->Prop(QStringLiteral("ReportOptions.Name"), QFileInfo(m_fileName).fileName());
    if (title.trimmed().isEmpty())
        title = QStringLiteral("Rapor");   // a window, a file and a mail all need a name
    return std::make_unique<TFrxPreviewDialog>(m_pages, title, parent);
}

void TFrxReport::Print(const QString& printerName, TFrxPageRange range, int copies, const QString& jobName) const
{
    CheckPrepared();
    QString printer = printerName;
    if (printer.isEmpty() || printer == QLatin1String("Default"))
        printer = m_layout.PrinterName();
    const QString title = !jobName.isEmpty()
                              ? jobName
                              : m_layout.Root()->Prop(QStringLiteral("ReportOptions.Name"), QFileInfo(m_fileName).fileName());
    // Zero and negative copies both fall back to the layout's number.
    FrxPrint(*m_pages, printer, title, range, copies > 0 ? copies : m_layout.Copies(), m_dotMatrix);
}

QStringList TFrxReport::Export(TFrxExportKind kind, const QString& path, TFrxPageRange range,
                               const TFrxExportOptions& options) const
{
    CheckPrepared();
    // For "fatura.v2.fr3" the fallback title is "fatura.v2"; preview and print keep the full
    // "fatura.v2.fr3".
    const QString title = m_layout.Root()->Prop(QStringLiteral("ReportOptions.Name"), QFileInfo(m_fileName).completeBaseName());
    return FrxExportAs(kind, *m_pages, path, title, range, options);
}

TFrxDesignResult TFrxReport::Design(const QString& path, const QByteArray& startingLayout, const QString& editor) const
{
    TFrxDesignResult r;
    r.Path = QFileInfo(path).absoluteFilePath();
    // A file that exists is opened as it stands: neither startingLayout nor the current layout is
    // written over it.
    if (!QFileInfo::exists(r.Path)) {
        QDir().mkpath(QFileInfo(r.Path).absolutePath());
        QSaveFile f(r.Path);
        if (!f.open(QIODevice::WriteOnly))
            throw EFrxError(QStringLiteral("Rapor düzeni %1 yazılamadı: %2").arg(r.Path, f.errorString()));
        f.write(startingLayout.isEmpty() ? m_layout.Save() : startingLayout);
        if (!f.commit())
            throw EFrxError(QStringLiteral("Rapor düzeni %1 yazılamadı: %2").arg(r.Path, f.errorString()));
        r.Created = true;
    }
    // The editor command may carry options ("code -w"); the path is one more argument,
    // never part of a shell line.
    QString command = editor;
    if (command.isEmpty())
        command = qEnvironmentVariable("VISUAL");
    if (command.isEmpty())
        command = qEnvironmentVariable("EDITOR");
    QStringList args = command.isEmpty() ? QStringList{QStringLiteral("xdg-open")} : QProcess::splitCommand(command);
    // A command of nothing but spaces splits into an empty list; Editor then stays empty and the
    // message says that no editor is defined.
    if (!args.isEmpty()) {
        const QString program = args.takeFirst();
        r.Editor = program;
        // With "code -w" the program is "code" and the arguments are "-w" and the absolute path,
        // which stays one argument even if it contains spaces.
        args << r.Path;
        // findExecutable looks a bare name up in PATH; the second test accepts a path relative to
        // the current directory. startDetached does not wait, so true means the editor was
        // launched, not that editing is done.
        if (!QStandardPaths::findExecutable(program).isEmpty() || QFileInfo(program).isExecutable())
            r.EditorStarted = QProcess::startDetached(program, args);
    }
    // A missing editor is told in the message, not thrown, as the layout file is there either way.
    // One arg call fills all places at once, so a "%2" within a path is not taken for a
    // placeholder.
    r.Message = r.EditorStarted
                    ? QStringLiteral("Rapor düzeni %1%2 %3 ile açıldı.")
                          .arg(r.Path, r.Created ? QStringLiteral(" (yeni, başlangıç düzeninden)") : QString(), r.Editor)
                    : QStringLiteral("Rapor düzeni %1%2; düzenleyici başlatılamadı (%3).")
                          .arg(r.Path, r.Created ? QStringLiteral(" (yeni, başlangıç düzeninden)") : QString(),
                               r.Editor.isEmpty() ? QStringLiteral("tanımlı düzenleyici yok") : r.Editor);
    return r;
}
