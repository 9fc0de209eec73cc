#pragma once
// The layout a designer window edits: the engine's own object model (TFrxLayout), so
// that what the designer shows is what the engine prints and what it saves keeps every
// element and attribute it does not know. Every change goes through this class: it
// records the layout before the change for undo, keeps the selection (by object name,
// names being unique in a layout) and tells the window through Changed().
//
// Geometry is in layout pixels; objects lie on their band with coordinates relative
// to it, bands stack on the page in file order.
#include "FrxObjects.h"

#include <QByteArray>
#include <QObject>
#include <QPointF>
#include <QRectF>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

class TFrxDesignDocument : public QObject {
    Q_OBJECT
public:
    enum TAlign { AlignLefts, AlignRights, AlignTops, AlignBottoms, AlignCentersH, AlignCentersV, SameWidth, SameHeight };

    explicit TFrxDesignDocument(QObject* parent = nullptr);

    // Throws EFrxError for what is no layout; clears the undo history.
    void Load(const QByteArray& bytes);
    void LoadStarting();   // an empty layout with one page
    QByteArray Save() const;
    TFrxLayout& Layout() { return m_layout; }
    const TFrxLayout& Layout() const { return m_layout; }
    bool Modified() const { return m_modified; }
    void SetSaved() { m_modified = false; }

    // --- undo -------------------------------------------------------------------------
    bool CanUndo() const { return !m_undo.empty(); }
    bool CanRedo() const { return !m_redo.empty(); }
    QString UndoText() const { return m_undo.empty() ? QString() : m_undo.back().Label; }
    QString RedoText() const { return m_redo.empty() ? QString() : m_redo.back().Label; }
    void Undo();
    void Redo();

    // --- lookup -----------------------------------------------------------------------
    TFrxPage* Page(int index) const;
    TFrxObject* Object(const QString& name) const { return name.isEmpty() ? nullptr : m_layout.FindObject(name); }
    TFrxBand* Band(const QString& name) const;
    // The band of an object (the object itself when it is a band).
    TFrxBand* BandOf(TFrxObject* obj) const;
    // The bands of a page in file order, and where each lies on the design page.
    QList<TFrxBand*> Bands(TFrxPage* page) const;
    // A name not yet used in the layout: prefix and the lowest free number.
    QString FreeName(const QString& prefix) const;
    // The datasets the layout lists (its "Datasets" items and own query objects).
    QStringList DatasetNames() const;

    // --- selection --------------------------------------------------------------------
    const QStringList& Selection() const { return m_selection; }
    QList<TFrxObject*> SelectedObjects() const;
    void SetSelection(const QStringList& names);

    // --- changes (each one undo step) -------------------------------------------------
    // Page: paper in mm, orientation, margins, any page property; a property that
    // already has the value is left as it stands (no step at all when none changes).
    // `dotMatrix`, when given, switches the page into or out of dot-matrix mode in the
    // same step. Returns the page as it is after the change (a switched page is a new
    // element in the old one's place).
    TFrxPage* SetPageProps(TFrxPage* page, const QList<QPair<QString, QString>>& props, const QString& label,
                           std::optional<bool> dotMatrix = std::nullopt);
    // Puts the page on a dot-matrix printer's character grid (TfrxDMPPage) or back on
    // paper (TfrxReportPage), as one step. Its texts, lines and shapes become the
    // printer's kind of object or the ordinary kind again; every attribute and element
    // stays, so switching back gives the layout as it was. Returns the page after it.
    TFrxPage* SetDotMatrix(TFrxPage* page, bool on);
    // A band of that class after the last band of the page (or at `index` in the band
    // order); returns its name. Data bands get the dataset.
    QString AddBand(TFrxPage* page, const QString& className, double height = 20, const QString& dataset = QString(),
                    int index = -1);
    // Moves a band one place earlier (-1) or later (+1) among its page's bands.
    void MoveBand(const QString& name, int delta);
    void SetBandHeight(const QString& name, double height);
    // An object of that class on the band; returns its name. A new table gets three
    // columns and two rows of empty cells.
    QString AddObject(const QString& bandName, const QString& className, const QRectF& rect,
                      const QList<QPair<QString, QString>>& props = {});
    // A memo showing the field, dropped on the band at the point: [frDB."FIELD"].
    QString DropField(const QString& bandName, const QString& dataset, const QString& field, const QPointF& at);
    // Moves the selected objects (not bands) by the offset; with a grid, their top-left
    // corners land on it (`gridY` for the rows when they differ, as on a dot-matrix
    // page's character grid).
    void MoveSelection(double dx, double dy, double grid = 0, double gridY = -1);
    // Resizes the selected objects by the amounts (never below one pixel).
    void ResizeSelection(double dw, double dh);
    void SetGeometry(const QString& name, const QRectF& rect, double grid = 0);
    // Aligns the selection to its first object.
    void AlignSelection(TAlign how);
    void BringToFront();
    void SendToBack();
    // Removes the selected objects and bands.
    void DeleteSelection();
    // The selected objects as a clipboard document; Paste puts them on the band (the
    // band of the first selected object when none is named), renamed where their name
    // is taken, and selects them. Bands copied go to the page after its last band.
    QByteArray CopySelection() const;
    QStringList Paste(const QByteArray& clip, const QString& bandName = QString());
    // One property on every named object (an empty value removes it).
    void SetProperty(const QStringList& names, const QString& prop, const QString& value);
    // Several properties on every named object, as one step.
    void SetProperties(const QStringList& names, const QList<QPair<QString, QString>>& props);
    void SetScript(const QString& text);
    // Whatever `change` does to the named object and what it owns (a chart's series, a
    // map's layers), as one step; a change that throws EFrxError is taken back and the
    // error passed on. Nothing is recorded when the object comes out the same.
    void EditObject(const QString& name, const QString& label, const std::function<void(TFrxObject&)>& change);
    // The whole layout replaced (read again from its file), as one step that undo takes
    // back; throws EFrxError, changing nothing, for what is no layout.
    void Replace(const QByteArray& bytes);

    static const char* ClipboardMime() { return "application/x-ordivex-fr3-objects"; }

signals:
    void Changed();
    void SelectionChanged();

private:
    struct TStep {
        QString Label;
        QByteArray Layout;
        QStringList Selection;
    };
    // Records the layout as it was (now, unless given) for undo.
    void Begin(const QString& label, const QByteArray& before = QByteArray());
    void Done();
    void Restore(const TStep& step);
    void Restack(TFrxPage* page);
    void ChangeZOrder(bool front);
    void FillTable(TFrxObject* table, int columns, int rows);
    // The selection without objects whose band (or table) is selected too.
    QList<TFrxObject*> OutermostSelected() const;

    TFrxLayout m_layout;
    std::vector<TStep> m_undo;
    std::vector<TStep> m_redo;
    QStringList m_selection;
    bool m_modified = false;
};

// How two layouts differ as parsed trees: element by element in order, attributes by
// name. Empty when they are the same; otherwise one line per difference, naming the
// element by its path ("TfrxReport/TfrxReportPage[Page1]/...").
QStringList FrxCompareLayouts(const TFrxObject& a, const TFrxObject& b);
