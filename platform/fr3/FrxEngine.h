#pragma once
// The band engine behind TFrxReport: it evaluates names and functions for the
// report's expressions and lays the bands out on pages. Internal to the report
// engine; callers use TFrxReport.
#include "FrxDataset.h"
#include "FrxComposite.h"
#include "FrxExpression.h"
#include "FrxPrepared.h"

#include <QFontMetricsF>
#include <QHash>
#include <QSet>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

class TFrxReport;
class TFrxObject;
class TFrxBand;
class TFrxPage;

class TFrxEngine : public IFrxEvalContext {
public:
    explicit TFrxEngine(TFrxReport& report);
    ~TFrxEngine() override;

    // Lays the report out; false when the progress callback or a dialog page cancelled.
    bool Run(TFrxPreparedPages& pages);
    // Drops what was worked out from the layout (after a load or a change).
    void Invalidate();
    // An object's properties changed: its compiled form is rebuilt on next use.
    void ObjectChanged(const TFrxObject* obj);

    PFrxExpr Parse(const QString& expression);
    QString ExpandText(const QString& text, const QString& open = QStringLiteral("["), const QString& close = QStringLiteral("]"));

    bool ResolvePath(const QStringList& parts, QVariant& value) override;
    bool CallFunction(const TFrxExpr& call, IFrxEvalContext& evaluator, QVariant& value) override;
    bool Undefined(const QString& name, QVariant& value) override;
    bool Assign(const QStringList& path, const QVariant& value) override;
    const TFrxFormatSettings& FormatSettings() const override;
    void Note(const QString& message) override;
    void Warn(const QString& message) override;
    bool ReportObject(const QString& name) override;
    // A memo's lines by index (Memo1.Lines[0], Memo1.Lines.Strings[0]).
    bool IndexedProperty(const QStringList& path, const QVariantList& indices, QVariant& value) override;
    bool AssignIndexed(const QStringList& path, const QVariantList& indices, const QVariant& value) override;

private:
    struct TSegment {
        QString Literal;
        PFrxExpr Expr;
        bool HasFormat = false;
        TFrxDisplayFormat Format;
    };
    using TSegments = QList<TSegment>;
    struct THighlight {
        PFrxExpr Condition;
        PFrxDrawStyle Style;
    };
    struct TView {
        enum TKind { Memo, Picture, Line, Shape, Barcode, CheckBox, Composite, Unsupported };
        TKind Kind = Unsupported;
        TFrxObject* Obj = nullptr;
        PFrxDrawStyle Style;
        QList<THighlight> Highlights;
        std::optional<QFontMetricsF> Metrics;
        bool HasFormat = false;
        TFrxDisplayFormat Format;
        bool HideZeros = false;
        bool AllowExpressions = true;
        QString Open = QStringLiteral("["), Close = QStringLiteral("]");
        // The layout's names, read once: every row compares them.
        enum class TStretch { DontStretch, ActualHeight, MaxHeight } StretchMode = TStretch::DontStretch;
        enum class TAlign { None, Width, Client, Left, Right, Center, Bottom } Align = TAlign::None;
        enum class TShift { Always, DontShift, WhenOverlapped } ShiftMode = TShift::Always;
        QString DataText;                  // DataSet/DataField memos: the field reference
        // The memo text last split into segments and its split: the text stays the same
        // row after row unless a script changes it.
        QString SegmentText;
        std::shared_ptr<const TSegments> SegmentsOfText;
        QImage Image;
        bool KeepAspect = true, Center = false, Stretch = true, AutoSize = false;
        QString BarType, BarExpression;     // barcodes: the kind and the data's expression
        double BarZoom = 1;
        int BarRotation = 0;
        bool BarShowText = true;
        // Check boxes: what ticks the box (a field, an expression, or none: `Checked`).
        PFrxExpr CheckSource;
        bool Checked = true;
        QString CheckStyle, UncheckStyle;
        QColor CheckColor;
        bool BarCheckSum = false;
    };
    struct TAggregate {
        QString Func;
        PFrxExpr Expr;
        const TFrxBand* DataBand = nullptr;
        const TFrxBand* Container = nullptr;
        bool Running = false, CountInvisible = false;
        double Sum = 0;
        qint64 Count = 0;
        QVariant Min, Max;
        void Reset() { Sum = 0; Count = 0; Min = Max = QVariant(); }
    };
    struct TDataNode {
        TFrxBand* Band = nullptr;
        TFrxBand* Header = nullptr;
        TFrxBand* Footer = nullptr;
        std::vector<std::pair<TFrxBand*, TFrxBand*>> Groups;  // header, footer (may be null), outer first
        std::vector<std::unique_ptr<TDataNode>> Details;
        TDataNode* Parent = nullptr;
    };
    struct TPagePlan {
        TFrxPage* Page = nullptr;
        TFrxBand *Title = nullptr, *Summary = nullptr, *PageHeader = nullptr, *PageFooter = nullptr, *Overlay = nullptr;
        TFrxBand *ColumnHeader = nullptr, *ColumnFooter = nullptr;
        std::vector<std::unique_ptr<TDataNode>> Masters;
        QList<TFrxObject*> PageObjects;    // views outside bands
        bool Subreport = false;            // printed in place by a subreport object, not as pages of its own
        int Columns = 1;                   // the page's columns, filled one after the other
        double ColumnWidth = 0;            // layout pixels
    };
    struct TRunState {                      // a data band's walk
        TDataNode* Node = nullptr;
        IFrxDataset* Dataset = nullptr;
        int Line = 0, LineThrough = 0;
        bool InGroupHeaders = false;
        const int* Row = nullptr;           // the dataset's row the walk stands on
    };
    struct TBandOutput {
        std::vector<TFrxPreparedObject> Objects;
        double Height = 0;
    };

    // Compilation
    std::shared_ptr<const TSegments> Segments(const QString& text, const QString& open, const QString& close);
    std::shared_ptr<TView> View(TFrxObject* obj);
    void CompileView(TFrxObject* obj, TView& v);
    // Check boxes (FrxCheckBox.cpp): what ticks the box, and its mark on the page.
    void CompileCheckBox(TFrxObject* obj, TView& v);
    void RenderCheckBox(const TView& v, TFrxPreparedObject& out, const QSizeF& size);
    TPagePlan PlanPage(TFrxPage* page);
    void RegisterAggregates(const TPagePlan& plan);
    void CollectAggregates(const TFrxExpr& e, TFrxBand* container, const TPagePlan& plan);
    TFrxBand* LinkedDataBand(const TFrxBand* band) const;
    TFrxBand* BandByName(const QString& name) const;
    void WarnNotPrinted(const TFrxObject* obj);

    // Layout
    bool RunPass(TFrxPreparedPages& pages);
    void OpenLayoutQueries();
    void RunNode(TDataNode& node);
    bool PrintBand(TFrxBand* band, bool allowNewPage = true);
    void PrintSplit(TFrxBand* band, TBandOutput& out);
    bool SplitBand(TBandOutput& out, double room, TBandOutput& rest, bool force);
    double BandHeight(const TFrxBand* band) const;
    void SnapToGrid(TFrxPreparedObject& o, bool text) const;
    TBandOutput RenderBand(TFrxBand* band);
    TBandOutput RenderAgain(TFrxBand* band);
    bool RenderView(TFrxObject* obj, TFrxPreparedObject& out, double bandWidth, const QRectF* place = nullptr);
    // The pieces of the composite object RenderView laid out last (relative to its
    // rectangle), taken by the caller; their height when they set the object's.
    std::vector<TFrxPreparedObject> m_compositeParts;
    double m_compositeHeight = -1;
    // Moves the composites' pieces into the output in place of their placeholders.
    static void PlacePieces(std::vector<TFrxPreparedObject>& objects,
                            std::vector<std::pair<size_t, std::vector<TFrxPreparedObject>>>& pieces);
    // The cells of a table object, each placed by the table's columns and rows.
    std::vector<std::pair<TFrxObject*, QRectF>> TableCells(TFrxObject* table) const;
    void PrintSubreports(TFrxBand* band, double bandTop, double bandBottom);
    // Goes on in the page's next column, or on a new page after the last one.
    void NextColumnOrPage();
    struct TBandColumns {
        int Count = 1;
        double Width = 0;                      // from one column's left to the next one's
        int Col = 0, Page = 0;                 // where the next row goes
        double RowTop = 0, RowBottom = 0;
    };
    // Where the layout stood, to go back to when a row kept together parts over pages.
    struct TKeepPoint {
        size_t Pages = 0, Objects = 0, Outline = 0;
        int PageNo = 0, Column = 0;
        double CurY = 0, OffsetX = 0, ColumnTop = 0, FreeBottom = 0;
        bool HasContent = false;
        std::vector<TAggregate> Aggregates;
        QHash<QString, QVariant> Globals, Variables;
        int Line = 0, LineThrough = 0;
        QHash<const TFrxBand*, TBandColumns> BandColumns;
    };
    TKeepPoint Mark() const;
    void Rewind(const TKeepPoint& mark);
    // Puts a dataset's cursor on its row `row` (counted from 0) again.
    static void SeekRow(IFrxDataset* ds, int row);
    void PrintColumnHeader();
    void PrintColumnFooter();
    // Room the keep rules ask below a band: its child, the first row under a header,
    // the footer under a last row.
    double KeptBelow(TFrxBand* band) const;
    QString MemoText(TView& v, QVariant* singleValue);
    void Place(TBandOutput& out, double left, double top);
    void StartPage(bool withoutHeader = false);
    void EndPage(bool last);
    void PrintPageFooter(bool last);
    void Accumulate(const TFrxBand* dataBand, bool visible);
    void ResetAggregates(const TFrxBand* container);
    void FireEvent(TFrxObject* obj, const QString& event);
    QVariant GroupValue(TFrxBand* groupHeader);
    void TakeSnapshot(IFrxDataset* ds);

    // Names
    struct TBindingRef {
        IFrxDataset* Dataset = nullptr;
        bool MayOpen = false;
        QString Name;
    };
    bool Binding(const QString& name, TBindingRef& ref) const;
    // The upper-cased form of a dataset or field name, kept: the same few names are
    // looked up for every row.
    QString UpperName(const QString& name) const;
    IFrxDataset* OpenDataset(const QString& name, bool warnWhenMissing, const QString& user);
    QVariant FieldValue(const TBindingRef& ref, const QString& field);
    // A field of a binding as a layout names it ("frDB"."ADI"), with its place among the
    // dataset's fields once found (-1 before).
    struct TFieldBinding {
        TBindingRef Ref;
        QString Field;
        QString Upper;
        int Index = -1;
    };
    QVariant FieldValue(TFieldBinding& binding);
    bool RunDialogPages(const QList<TFrxObject*>& dialogPages);
    bool ObjectProperty(TFrxObject* obj, const QStringList& path, QVariant& value);
    // A method of a layout object the script calls (Memo1.Lines.Add('x'),
    // Picture1.LoadFromFile('logo.png')); false when the engine has no such method.
    bool ObjectMethod(TFrxObject* obj, const QStringList& member, const QVariantList& args, QVariant& value);
    void LoadPicture(TFrxObject* obj, const QString& name);
    bool SystemVariable(const QString& upper, QVariant& value);
    bool EngineProperty(const QString& upper, QVariant& value);
    bool LayoutVariable(const QString& upper, QVariant& value);
    void ReadLayoutVariables();
    QVariant AggregateValue(const TAggregate& a) const;
    int AggregateIndex(const TFrxExpr& call) const;

    TFrxReport& m_report;
    QHash<QString, PFrxExpr> m_exprCache;
    QHash<QString, std::shared_ptr<const TSegments>> m_segmentCache;
    QHash<const TFrxObject*, std::shared_ptr<TView>> m_views;
    QHash<QString, QString> m_layoutVars;        // upper name -> expression text
    bool m_layoutVarsRead = false;
    QSet<QString> m_varsInProgress;

    // Prepare state
    std::vector<TPagePlan> m_plans;
    TPagePlan* m_plan = nullptr;
    std::vector<TAggregate> m_aggs;
    QHash<QPair<const TFrxBand*, const TFrxExpr*>, int> m_aggIndex;
    QHash<const TFrxBand*, QList<int>> m_aggsByData, m_aggsByContainer;
    QHash<const TFrxBand*, TFrxBand*> m_linked;
    // The outline depth of the bands of the data tree: a group one below the group it
    // is in, a data band below its groups, a detail below its master.
    QHash<const TFrxBand*, int> m_outlineLevels;
    void AddOutline(TFrxBand* band, double top);
    QHash<QString, TFrxBand*> m_bandsByName;
    QSet<const TFrxBand*> m_keepBands;         // bands with a keep rule
    QSet<const TFrxBand*> m_keepTogether;      // bands kept on one page: a data row with its details, a group whole, a band with its children
    QSet<const TFrxObject*> m_barcodesWarned;
    class TEngineHost;
    QHash<const TFrxObject*, std::vector<TFrxCrossValue>> m_crossValues;   // added by the script, not printed yet
    QHash<const TFrxObject*, std::vector<TFrxCrossValue>> m_crossShown;    // printed last
    PFrxDrawStyle m_blankStyle = std::make_shared<TFrxDrawStyle>();
    QHash<const TFrxBand*, TBandColumns> m_bandColumns;
    // Bands other than data bands laid across in columns: each column shows the band.
    QHash<const TFrxBand*, TBandColumns> m_bandAcross;
    QSet<const TFrxBand*> m_keeping;           // bands kept together being printed now
    QHash<IFrxDataset*, QHash<QString, int>> m_fieldNames;   // upper-cased name -> place
    QHash<QStringList, TFieldBinding> m_fieldBindings;           // by the path as written
    // The same by the path's storage: an expression's path is read row after row, and
    // the copy kept beside its binding keeps that storage from serving another path.
    QHash<const QString*, std::pair<QStringList, TFieldBinding>> m_fieldBindingsAt;
    int m_bindingsSeen = -1;                                      // the report's m_bindingsChanged they were found under
    mutable QHash<QString, QString> m_upperNames;
    QHash<IFrxDataset*, QHash<QString, QVariant>> m_snapshots;
    QHash<IFrxDataset*, QList<QPair<QString, QString>>> m_snapshotFields;   // (name, upper-cased)
    QSet<IFrxDataset*> m_useSnapshot;
    std::vector<TRunState> m_runs;
    std::vector<TFrxBand*> m_reprint;          // headers to repeat on a new page
    TFrxPreparedPages* m_pages = nullptr;
    TFrxPreparedPage* m_page = nullptr;
    TFrxBand* m_currentBand = nullptr;
    TFrxObject* m_currentObject = nullptr;    // the object being printed, for notes
    double m_curY = 0, m_freeBottom = 0, m_printableHeight = 0, m_printableWidth = 0;
    double m_leftPx = 0, m_topPx = 0;
    bool m_pageHasContent = false;
    double m_offsetX = 0;                      // a subreport's or a column's left, from the page's
    int m_column = 0;
    int m_subDepth = 0;
    bool m_planStarting = false;               // a page's first page is being started
    double m_columnTop = 0;
    double m_bodyTop = 0;                      // where a page's bands begin, under its header
    TFrxBand* m_lastRowOf = nullptr;           // the data band whose last row is being printed
    QHash<const TFrxObject*, TPagePlan*> m_subPlans;   // by the subreport object
    bool m_dotMatrix = false;                  // the page being laid out is on a character grid
    bool m_inPageBreak = false;
    int m_pageNo = 0, m_totalPages = 0;
    bool m_finalPass = true;
    bool m_eventsHeld = false;                 // a band laid out again: its events ran already
    bool m_cancelled = false;
    bool m_running = false;
};
