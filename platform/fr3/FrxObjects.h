#pragma once
// The object model of a ".fr3" report layout. A layout is XML: a TfrxReport element
// holding the data page, the report pages (TfrxReportPage, or TfrxDMPPage for dot
// matrix printers), the dataset, variable and style lists, and on each page the bands
// with their objects. Every element becomes a TFrxObject that keeps its attributes in
// file order, so that a layout is written back with everything it held, including
// the properties this engine does not interpret. Typed accessors read and write the
// properties the engine does interpret, under the names the layout file uses
// ("Text", "Visible", "Font.Color", "Condition", "Orientation", ...).
//
// Geometry is in the layout's own pixels (96 per inch); paper sizes and margins of a
// page are in millimetres.
#include <QByteArray>
#include <QColor>
#include <QFont>
#include <QImage>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

class QIODevice;

// Every failure of the report engine: an unreadable or encrypted layout, an
// expression that does not evaluate, a printer that is not there.
class EFrxError : public std::runtime_error {
public:
    explicit EFrxError(const QString& message) : std::runtime_error(message.toStdString()), m_message(message) {}
    QString Message() const { return m_message; }

private:
    QString m_message;
};

// Layout pixels per millimetre (96 dpi).
constexpr double FrxPixelsPerMm = 96.0 / 25.4;

// Colours are stored as Windows colour numbers (0x00BBGGRR), with "clNone" for none.
constexpr qint64 FrxColorNone = 0x1FFFFFFF;
QColor FrxColorFromValue(const QString& value, const QColor& fallback = QColor());
QString FrxColorToValue(const QColor& color);

class TFrxObject {
public:
    explicit TFrxObject(const QString& className);
    virtual ~TFrxObject();
    TFrxObject(const TFrxObject&) = delete;
    TFrxObject& operator=(const TFrxObject&) = delete;

    // The element name ("TfrxMemoView", "TfrxMasterData", "item", ...).
    QString ClassName() const { return m_className; }
    // Read for every object printed: kept with the geometry until a property changes.
    QString Name() const { return Geometry().Name; }

    // Attributes, matched by exact name as the file spells them.
    bool HasProp(const QString& name) const;
    QString Prop(const QString& name, const QString& defaultValue = QString()) const;
    void SetProp(const QString& name, const QString& value);
    void RemoveProp(const QString& name);
    const QList<QPair<QString, QString>>& Props() const { return m_props; }
    // Text the element holds between its tags. Layouts keep everything in attributes;
    // an element of another tool's that carries text keeps it when the layout is saved.
    QString InnerText() const { return m_innerText; }
    void SetInnerText(const QString& text) { m_innerText = text; }
    double NumProp(const QString& name, double defaultValue = 0) const;
    bool BoolProp(const QString& name, bool defaultValue) const;
    void SetNumProp(const QString& name, double value);
    void SetBoolProp(const QString& name, bool value);

    // Read for every object of every band printed: kept as numbers until a property of
    // the object changes (a script may move or hide it while the report runs).
    double Left() const { return Geometry().Left; }
    double Top() const { return Geometry().Top; }
    double Width() const { return Geometry().Width; }
    double Height() const { return Geometry().Height; }
    bool Visible() const { return Geometry().Visible; }
    // Whether any "On..." property names a script routine: objects without one skip the
    // look-up of each event as they print.
    bool HasEvents() const { return Geometry().HasEvents; }
    // Counts the changes of the properties: what is worked out from them is kept while
    // it stays the same.
    quint64 PropsRevision() const { return m_revision; }
    void SetVisible(bool visible) { SetBoolProp(QStringLiteral("Visible"), visible); }

    TFrxObject* Parent() const { return m_parent; }
    const std::vector<std::unique_ptr<TFrxObject>>& Children() const { return m_children; }
    TFrxObject* AddChild(std::unique_ptr<TFrxObject> child);
    // Detaches and returns the child.
    std::unique_ptr<TFrxObject> TakeChild(TFrxObject* child);
    // The first child element of that class (e.g. "Datasets" of the report).
    TFrxObject* ChildOfClass(const QString& className) const;
    // This object or a descendant with the name (case-insensitive, as names are unique
    // without regard to case in a layout).
    TFrxObject* FindObject(const QString& name);
    // All descendants, depth first, in file order.
    QList<TFrxObject*> AllObjects() const;

    // Class families.
    bool IsBand() const;
    bool IsPage() const;    // a report page (not the data page)
    bool IsView() const;    // something drawn: memo, picture, line, shape

    // Creates the object of the right C++ class for an element name.
    static std::unique_ptr<TFrxObject> Create(const QString& className);

private:
    QString m_innerText;
    struct TGeometry {
        double Left = 0, Top = 0, Width = 0, Height = 0;
        bool Visible = true;
        bool HasEvents = false;
        QString Name;
    };
    const TGeometry& Geometry() const;

    QString m_className;
    QList<QPair<QString, QString>> m_props;
    mutable TGeometry m_geometry;
    mutable bool m_geometryKnown = false;
    quint64 m_revision = 0;
    std::vector<std::unique_ptr<TFrxObject>> m_children;
    TFrxObject* m_parent = nullptr;
};

// A report page or dot-matrix page.
class TFrxPage : public TFrxObject {
public:
    using TFrxObject::TFrxObject;
    bool IsDotMatrix() const { return ClassName() == QLatin1String("TfrxDMPPage"); }
    double PaperWidthMm() const;
    double PaperHeightMm() const;
    double LeftMarginMm() const { return NumProp(QStringLiteral("LeftMargin"), 10); }
    double RightMarginMm() const { return NumProp(QStringLiteral("RightMargin"), 10); }
    double TopMarginMm() const { return NumProp(QStringLiteral("TopMargin"), 10); }
    double BottomMarginMm() const { return NumProp(QStringLiteral("BottomMargin"), 10); }
    bool Landscape() const;
    // Turning the page swaps its paper width and height, as the layout stores them as printed.
    void SetLandscape(bool landscape);
};

class TFrxBand : public TFrxObject {
public:
    using TFrxObject::TFrxObject;
    enum TKind { ReportTitle, ReportSummary, PageHeader, PageFooter, Header, Footer, MasterData, DetailData,
                 SubdetailData, GroupHeader, GroupFooter, Child, ColumnHeader, ColumnFooter, Overlay, Unknown };
    TKind Kind() const;
    bool IsDataBand() const;
    // The group condition of a group header (an expression such as frDB."GRUP").
    QString Condition() const { return Prop(QStringLiteral("Condition")); }
    void SetCondition(const QString& condition) { SetProp(QStringLiteral("Condition"), condition); }
    // The dataset name a data band runs over ("frDB"), empty when none.
    QString DataSetName() const;
};

class TFrxView : public TFrxObject {
public:
    using TFrxObject::TFrxObject;
};

class TFrxMemoView : public TFrxView {
public:
    using TFrxView::TFrxView;
    // The text with its [expressions]; lines are separated by "\r\n" as in the file.
    QString Text() const;
    void SetText(const QString& text);
    bool IsDotMatrix() const { return ClassName() == QLatin1String("TfrxDMPMemoView"); }

private:
    // The text as last found among the properties, and the revision it was found at.
    mutable QString m_text;
    mutable quint64 m_textRevision = ~quint64(0);
};

class TFrxPictureView : public TFrxView {
public:
    using TFrxView::TFrxView;
    QImage Picture() const;
    void SetPicture(const QImage& image);
    // Loads an image file (JPEG, PNG, BMP); throws EFrxError when it cannot be read.
    void LoadFromFile(const QString& path);
};

class TFrxLineView : public TFrxView {
public:
    using TFrxView::TFrxView;
};

// The layout document: the TfrxReport element and what it holds.
class TFrxLayout {
public:
    TFrxLayout();
    ~TFrxLayout();

    // Throws EFrxError for what is no layout: text that is not the report XML, an
    // encrypted layout, a compressed stream that does not inflate.
    void Load(const QByteArray& bytes);
    // The XML (UTF-8); gzip-compressed when asked.
    QByteArray Save(bool compressed = false) const;
    void Clear();

    // Told of every layout read, as plain XML (the tests check that the designer keeps
    // each one they use).
    static void SetLoadObserver(std::function<void(const QByteArray& xml)> observer);

    TFrxObject* Root() const { return m_root.get(); }
    QList<TFrxPage*> Pages() const;
    TFrxObject* FindObject(const QString& name) const;
    // Removes the object (and what it holds); false when there is none of that name.
    bool RemoveObject(const QString& name);

    // The layout's variables, category items (names beginning with a blank) left out:
    // name and expression text.
    QList<QPair<QString, QString>> Variables() const;
    QString ScriptText() const;
    void SetScriptText(const QString& text);
    // The layout's printer ("Default" unless one was chosen) and copies.
    QString PrinterName() const;
    void SetPrinterName(const QString& name);
    int Copies() const;
    // A style of the layout's style sheet by name, or null.
    TFrxObject* Style(const QString& name) const;

private:
    std::unique_ptr<TFrxObject> m_root;
};

// Decompresses a gzip or zlib stream; throws EFrxError when it is damaged.
QByteArray FrxInflate(const QByteArray& data);
QByteArray FrxGzip(const QByteArray& data);
