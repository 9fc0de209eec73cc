#pragma once
// The report engine for ".fr3" layouts, the one facade every caller uses: load and
// save a layout, reach its objects by name, bind datasets and variables, register
// functions, prepare (two passes when the layout shows the total page count), and
// show, print or export the prepared pages.
//
//   TFrxReport fr;
//   fr.LoadFromFile(path);
//   fr.SetDataset("frDB", &lines, TFrxDatasetOpen::Never);
//   fr.FindObject<TFrxMemoView>("Unvan1")->SetText(title);
//   fr.RegisterFunction("Yaziyla", [](const QVariantList& a) { ... });
//   if (fr.Prepare()) fr.Print("KITCHEN");
//
// Failures throw EFrxError: a layout that cannot be read (encrypted ones included),
// an expression that does not evaluate, a printer that is not there. Prepare returns
// false only when it was cancelled (the progress callback, a dialog page not confirmed).
//
// The modal preview is a dialog the caller runs through the program's modal dialog
// routine; Design writes the layout and opens it in a text editor, and says where.
#include "FrxDataset.h"
#include "FrxExportFormats.h"
#include "FrxFormat.h"
#include "FrxObjects.h"
#include "FrxPrepared.h"
#include "FrxScript.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>

class QDialog;
class QIODevice;
class QWidget;
class TFrxEngine;

// When the engine may open a bound dataset that is not open: "frDB" is bound with
// Never (the caller opened it, or it stays empty), the other links open on need.
enum class TFrxDatasetOpen { OnNeed, Never };

// Whether the layout's dialog pages are shown to a person as the report prepares. Auto
// shows them where a person looks at the screen; Never (work nobody waits at) keeps the
// values the layout stores in their controls and says so once in the warnings.
enum class TFrxDialogs { Auto, Show, Never };

using TFrxFunction = std::function<QVariant(const QVariantList& args)>;
// The values of a layout query's parameters, by name: bound to the SQL's ":NAME"
// placeholders, never written into its text.
using TFrxQueryParams = QList<QPair<QString, QVariant>>;
// Runs a query object of the layout (its user name, SQL and parameters) for the report:
// the dataset it reads, or null with `error` saying why it was not run. The caller
// decides which connection it runs on and what SQL it accepts.
using TFrxQueryRunner =
    std::function<std::shared_ptr<IFrxDataset>(const QString& name, const QString& sql, const TFrxQueryParams& params, QString& error)>;

struct TFrxDesignResult {
    QString Path;            // the layout file opened
    bool Created = false;    // written from the starting layout because it was missing
    bool EditorStarted = false;
    QString Editor;          // the program started (or tried)
    // The sentence to show the user: where the layout is and what was opened.
    QString Message;
};

class TFrxReport {
public:
    TFrxReport();
    ~TFrxReport();
    TFrxReport(const TFrxReport&) = delete;
    TFrxReport& operator=(const TFrxReport&) = delete;

    // --- layout ---------------------------------------------------------------
    void LoadFromFile(const QString& path);
    void LoadFromStream(QIODevice& device);
    void LoadFromBytes(const QByteArray& bytes);
    void SaveToFile(const QString& path, bool compressed = false) const;
    void SaveToStream(QIODevice& device, bool compressed = false) const;
    QByteArray SaveToBytes(bool compressed = false) const;
    void Clear();
    QString FileName() const { return m_fileName; }
    TFrxLayout& Layout() { return m_layout; }

    TFrxObject* FindObject(const QString& name) const;
    template <typename T>
    T* FindObject(const QString& name) const { return dynamic_cast<T*>(FindObject(name)); }
    bool RemoveObject(const QString& name);

    QString PrinterName() const { return m_layout.PrinterName(); }
    // How dot-matrix pages are printed: their code page (CP857 unless set) and the
    // form feed after the last page.
    const TFrxDotMatrixOptions& DotMatrixOptions() const { return m_dotMatrix; }
    void SetDotMatrixOptions(const TFrxDotMatrixOptions& options) { m_dotMatrix = options; }
    void SetPrinterName(const QString& name) { m_layout.SetPrinterName(name); }

    // --- data -----------------------------------------------------------------
    // Binds a dataset under the name the layout uses; null unbinds. The report never
    // owns or closes it.
    void SetDataset(const QString& name, IFrxDataset* dataset, TFrxDatasetOpen open = TFrxDatasetOpen::OnNeed);
    IFrxDataset* Dataset(const QString& name) const;

    // Runs the layout's own query objects at each Prepare (unless a dataset is bound
    // under the query's name); without a runner they are reported and print no rows.
    void SetQueryRunner(TFrxQueryRunner runner) { m_queryRunner = std::move(runner); }

    // A variable's value (not an expression); it hides the layout's own expression.
    void SetVariable(const QString& name, const QVariant& value);
    QVariant Variable(const QString& name);
    // Whether the layout's variable list names it.
    bool HasLayoutVariable(const QString& name) const;

    // A function for expressions and scripts; names are matched in upper case.
    void RegisterFunction(const QString& name, TFrxFunction function);
    // Asked for a name nothing else defines; return false to leave it undefined.
    void SetOnGetValue(std::function<bool(const QString& name, QVariant& value)> handler) { m_onGetValue = std::move(handler); }
    // Told once per message of what the engine does not run or print.
    void SetOnWarning(std::function<void(const QString& message)> handler) { m_onWarning = std::move(handler); }
    QStringList Warnings() const { return m_warnings; }
    // Called with each finished page number; return false to cancel the preparation.
    void SetOnProgress(std::function<bool(int page)> handler) { m_onProgress = std::move(handler); }

    TFrxFormatSettings& FormatSettings() { return m_format; }

    // --- expressions and script ------------------------------------------------
    QVariant Evaluate(const QString& expression);
    // Text with [expressions] worked out.
    QString ExpandText(const QString& text);
    bool HasProcedure(const QString& name) const;
    // Replaces the layout's script (and what the report runs of it).
    void SetScriptText(const QString& text);
    // Runs a routine of the layout's script; false when there is none of that name
    // or it holds what the engine does not run (reported once).
    bool CallProcedure(const QString& name, const QVariantList& args = {}, QVariant* result = nullptr);
    // Runs a script outside a layout (e.g. "begin Sonuc := <expr> end.") over the
    // report's functions and variables and returns the named variable's value.
    QVariant RunScript(const QString& scriptText, const QString& resultVariable);

    // --- run ------------------------------------------------------------------
    void SetDialogs(TFrxDialogs dialogs) { m_dialogs = dialogs; }
    TFrxDialogs Dialogs() const { return m_dialogs; }
    // False when it was cancelled: by the progress callback, or by the person who closed
    // a dialog page without "OK" (then nothing was prepared and nothing is to be said).
    bool Prepare();
    int PageCount() const { return int(m_pages ? m_pages->size() : 0); }
    const TFrxPreparedPages& PreparedPages() const;

    // A preview dialog over the prepared pages, for the caller to run modally.
    std::unique_ptr<QDialog> CreatePreviewDialog(QWidget* parent = nullptr) const;
    // Prints the prepared pages ("" or "Default": the layout's printer, then the
    // system's default); copies 0 means the layout's copies.
    // The job is named jobName, or by the layout when that is empty.
    void Print(const QString& printerName = QString(), TFrxPageRange range = TFrxPageRange::All(), int copies = 0,
               const QString& jobName = QString()) const;
    // Returns the files written (the picture formats write one a page).
    QStringList Export(TFrxExportKind kind, const QString& path, TFrxPageRange range = TFrxPageRange::All(),
                       const TFrxExportOptions& options = {}) const;

    // Writes the layout to `path` (from `startingLayout` when the file is missing, the
    // current layout when none is given) and opens it in the configured text editor:
    // `editor` when given, else $VISUAL or $EDITOR, else xdg-open.
    TFrxDesignResult Design(const QString& path, const QByteArray& startingLayout = QByteArray(),
                            const QString& editor = QString()) const;

private:
    friend class TFrxEngine;
    struct TBinding {
        QString Name;
        IFrxDataset* Dataset = nullptr;
        TFrxDatasetOpen Open = TFrxDatasetOpen::OnNeed;
    };

    void AfterLoad();
    void Warn(const QString& message);
    void CheckPrepared() const;

    TFrxLayout m_layout;
    TFrxScript m_script;
    QString m_fileName;
    QHash<QString, TBinding> m_datasets;          // by upper-cased name
    int m_bindingsChanged = 0;                    // counts changes of m_datasets
    QHash<QString, QVariant> m_variables;         // by upper-cased name
    TFrxQueryRunner m_queryRunner;
    // The layout's queries of the last Prepare, by upper-cased name and user name.
    QHash<QString, std::pair<QString, std::shared_ptr<IFrxDataset>>> m_queries;
    QHash<QString, TFrxFunction> m_functions;     // by upper-cased name
    std::function<bool(const QString&, QVariant&)> m_onGetValue;
    std::function<void(const QString&)> m_onWarning;
    std::function<bool(int)> m_onProgress;
    QStringList m_warnings;
    QSet<QString> m_warned;
    TFrxFormatSettings m_format;
    TFrxDotMatrixOptions m_dotMatrix;
    TFrxDialogs m_dialogs = TFrxDialogs::Auto;
    std::shared_ptr<TFrxPreparedPages> m_pages;
    std::unique_ptr<TFrxEngine> m_engine;
};
