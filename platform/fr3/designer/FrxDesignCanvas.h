#pragma once
// The design page of the designer window: the page with its margins, the bands stacked
// in order with their captions, and the objects on them. Objects are selected by click
// (Shift adds), by dragging a frame over them, moved by the mouse or the arrow keys,
// resized by the handle at their lower right corner (Shift and an arrow key too); a
// band is resized by its lower edge. A field dragged from the data tree onto a band
// becomes a memo there. Every change goes through the design document.
#include <QPointer>
#include <QWidget>

class TFrxDesignDocument;
class TFrxBand;
class TFrxObject;
class TFrxPage;

class TFrxDesignCanvas : public QWidget {
    Q_OBJECT
public:
    TFrxDesignCanvas(TFrxDesignDocument* doc, QWidget* parent = nullptr);

    void SetPageIndex(int index);
    int PageIndex() const { return m_pageIndex; }
    // The grid objects snap to (layout pixels; 0: none).
    void SetGrid(double grid) { m_grid = grid; update(); }
    double Grid() const { return m_grid; }
    // The grid's cell: on a dot-matrix page the character grid, else the square grid.
    QSizeF GridSize() const;
    // The class the next click on a band places ("TfrxMemoView", ...); empty: select.
    void SetInsertClass(const QString& className, const QList<QPair<QString, QString>>& props = {});
    QString InsertClass() const { return m_insertClass; }

    // Where a band and an object lie on the canvas.
    QRectF BandRect(TFrxBand* band) const;
    QRectF ObjectRect(TFrxObject* obj) const;
    TFrxPage* CurrentPage() const;
    TFrxDesignDocument* Document() const { return m_doc; }
    // The caption a band shows above it ("Ana Veri: MasterData1 (frDB)").
    static QString BandCaption(const TFrxBand* band);

    QSize sizeHint() const override;

    static const char* FieldMime() { return "application/x-ordivex-frx-field"; }

    // The table cell under a point of the canvas, or null.
    TFrxObject* TableCellAt(TFrxObject* table, const QPointF& p) const;

signals:
    void ObjectPlaced();
    // A memo or a table cell was double-clicked (selected now): its text is to be edited.
    void TextEditRequested();
    // A chart or a map was double-clicked (selected now): its editor is to open.
    void ContentEditRequested();

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void mouseDoubleClickEvent(QMouseEvent*) override;
    void keyPressEvent(QKeyEvent*) override;
    void dragEnterEvent(QDragEnterEvent*) override;
    void dragMoveEvent(QDragMoveEvent*) override;
    void dropEvent(QDropEvent*) override;

private:
    enum class TDrag { None, Move, Resize, BandHeight, Frame };
    TFrxBand* BandAt(const QPointF& p) const;
    TFrxObject* ObjectAt(const QPointF& p) const;
    QPointF PageOrigin() const;
    void Relayout();
    // The page's bands and objects as children for assistive technology
    // (FrxDesignCanvasAccess.cpp).
    static void InstallAccessibility();
    void TellChildrenChanged();

    TFrxDesignDocument* m_doc;
    int m_pageIndex = 0;
    double m_grid = 4;
    QString m_insertClass;
    QList<QPair<QString, QString>> m_insertProps;
    TDrag m_drag = TDrag::None;
    QPointF m_pressAt, m_dragAt;
    QString m_dragTarget;
};
