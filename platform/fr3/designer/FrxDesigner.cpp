/*
 * Shows a report layout in a main window for editing and writes it back to its file or to the
 * caller's save function. The document m_doc holds the layout: menus, inspector cells and dialogs
 * change it through its methods, and its Changed and SelectionChanged signals bring the title,
 * inspector, data tree, page list and script box up to date. The script box holds text of its own,
 * so saving, previewing and closing first bring it into the document. While the inspector is being
 * filled, m_refreshing tells InspectorEdited that the cell changes are not the user's. The
 * constructor makes the canvas, tabs and status label before the Build methods, which attach to
 * them, and fills the views last.
 */
#include "FrxDesigner.h"

#include "FrxDesignCanvas.h"
#include "FrxExpression.h"
#include "FrxFormat.h"
#include "FrxObjectEditors.h"
#include "WindowTitle.h"
#include "FrxReport.h"
#include "FrxScript.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QDockWidget>
#include <QDoubleSpinBox>
#include <QFile>
#include <QFileInfo>
#include <QFontDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSaveFile>
#include <QScreen>
#include <QScrollArea>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <map>

namespace {

// The properties the inspector offers for every object even when the layout does not
// set them, so that they can be given a value.
const QStringList kViewProps = {
    QStringLiteral("Name"), QStringLiteral("Left"), QStringLiteral("Top"), QStringLiteral("Width"), QStringLiteral("Height"),
    QStringLiteral("Visible"), QStringLiteral("Font.Name"), QStringLiteral("Font.Height"), QStringLiteral("Font.Style"),
    QStringLiteral("Font.Color"), QStringLiteral("Color"), QStringLiteral("Frame.Typ"), QStringLiteral("Frame.Width"),
    QStringLiteral("HAlign"), QStringLiteral("VAlign"), QStringLiteral("WordWrap"), QStringLiteral("StretchMode"),
    QStringLiteral("DisplayFormat.Kind"), QStringLiteral("DisplayFormat.FormatStr"), QStringLiteral("Highlight.Condition"),
    QStringLiteral("OnBeforePrint"), QStringLiteral("OnAfterPrint")};
// Goes in front of kViewProps for memos, so that the text is the first row of the inspector.
const QStringList kMemoProps = {QStringLiteral("Text")};
// A check box: what ticks it (a field, an expression, or its own Checked) and its looks.
const QStringList kCheckBoxProps = {
    QStringLiteral("Name"),       QStringLiteral("Left"),         QStringLiteral("Top"),        QStringLiteral("Width"),
    QStringLiteral("Height"),     QStringLiteral("Visible"),      QStringLiteral("DataSetName"), QStringLiteral("DataField"),
    QStringLiteral("Expression"), QStringLiteral("Checked"),      QStringLiteral("CheckStyle"), QStringLiteral("UncheckStyle"),
    QStringLiteral("CheckColor"), QStringLiteral("Color"),        QStringLiteral("Frame.Typ"),  QStringLiteral("Frame.Width"),
    QStringLiteral("OnBeforePrint")};
// No position or width is offered, since bands stack on the page. A band that carries such an
// attribute in its layout still shows it, because RefreshInspector appends the attributes it
// finds.
const QStringList kBandProps = {QStringLiteral("Name"), QStringLiteral("Height"), QStringLiteral("Visible"),
                                QStringLiteral("Stretched"), QStringLiteral("StartNewPage"), QStringLiteral("OnBeforePrint")};
// Added after kBandProps for a band whose IsDataBand() is true.
const QStringList kDataBandProps = {QStringLiteral("DataSetName"), QStringLiteral("PrintIfDetailEmpty"), QStringLiteral("KeepTogether"),
                                    QStringLiteral("KeepFooter"), QStringLiteral("KeepHeader"), QStringLiteral("AllowSplit"),
                                    QStringLiteral("RowCount")};
// Added after kBandProps for a band of kind GroupHeader.
const QStringList kGroupProps = {QStringLiteral("Condition"), QStringLiteral("KeepTogether"), QStringLiteral("ReprintOnNewPage")};
// Shown when the page is selected and also when nothing is, since the inspector then falls back to
// the current page.
const QStringList kPageProps = {QStringLiteral("PaperWidth"), QStringLiteral("PaperHeight"), QStringLiteral("Orientation"),
                                QStringLiteral("LeftMargin"), QStringLiteral("RightMargin"), QStringLiteral("TopMargin"),
                                QStringLiteral("BottomMargin"), QStringLiteral("Columns"), QStringLiteral("OnBeforePrint")};
// Properties holding an expression or memo text, for the expression editor.
const QStringList kExpressionProps = {QStringLiteral("Text"), QStringLiteral("Condition"), QStringLiteral("Highlight.Condition"),
                                      QStringLiteral("Expression"),
                                      QStringLiteral("Memo.UTF8W"), QStringLiteral("Memo.Text"), QStringLiteral("Lines.Text")};

// Bare names, shown as they stand in the data tree. The expression editor adds "()" when it lists
// them, leaving the arguments to the user.
const QStringList kFunctions = {
    QStringLiteral("SUM"), QStringLiteral("COUNT"), QStringLiteral("AVG"), QStringLiteral("MIN"), QStringLiteral("MAX"),
    QStringLiteral("IIF"), QStringLiteral("FORMATFLOAT"), QStringLiteral("FORMATDATETIME"), QStringLiteral("FORMAT"),
    QStringLiteral("INTTOSTR"), QStringLiteral("FLOATTOSTR"), QStringLiteral("VARTOSTR"), QStringLiteral("STRTOINT"),
    QStringLiteral("STRTOFLOAT"), QStringLiteral("DATETOSTR"), QStringLiteral("TIMETOSTR"), QStringLiteral("DATETIMETOSTR"),
    QStringLiteral("COPY"), QStringLiteral("LENGTH"), QStringLiteral("POS"), QStringLiteral("UPPERCASE"), QStringLiteral("LOWERCASE"),
    QStringLiteral("TRIM"), QStringLiteral("ROUND"), QStringLiteral("TRUNC"), QStringLiteral("ABS"), QStringLiteral("NOW"),
    QStringLiteral("DATE"), QStringLiteral("TIME"), QStringLiteral("STRINGREPLACE"), QStringLiteral("INCMONTH"),
    QStringLiteral("INCDAY")};

// A few sample rows of the fields, for a preview without the program's data.
class TSampleDataset : public IFrxDataset {
public:
    // The rows are made up from the field names alone, so a preview can show which field lands
    // where without any data source behind it.
    explicit TSampleDataset(QStringList fields) : m_fields(std::move(fields)) {}
    void First() override { m_row = 0; }
    void Next() override { ++m_row; }
    // Rows 0, 1 and 2 exist; after First() and three calls of Next() the row is 3 and the set is
    // at its end.
    bool Eof() const override { return m_row >= kRows; }
    QVariant FieldValue(const QString& name) const override
    {
        // The name is matched without regard to case, but the value uses the spelling of the list:
        // with "ADI" listed, asking for "adi" on the second row gives "ADI 2". Each value is text,
        // whatever type the real field has.
        for (const QString& f : m_fields)
            if (f.compare(name, Qt::CaseInsensitive) == 0)
                return QStringLiteral("%1 %2").arg(f).arg(m_row + 1);
        // A field that is not in the list gives an invalid QVariant, not an error.
        return QVariant();
    }
    QStringList FieldNames() const override { return m_fields; }
    int RecordCount() const override { return kRows; }

private:
    // Both Eof() and RecordCount() rest on this number, so the count told and the rows walked
    // agree.
    static constexpr int kRows = 3;
    QStringList m_fields;
    int m_row = 0;
};

// The data tree: a field dragged from it carries "dataset<TAB>field".
class TDataTree : public QTreeWidget {
public:
    using QTreeWidget::QTreeWidget;

protected:
    // Called by Qt when a drag starts; the caller owns the object returned. The data comes from
    // the two user roles that RefreshDataTree sets on field items.
    QMimeData* mimeData(const QList<QTreeWidgetItem*>& items) const override
    {
        // Just the first item counts. Headings have no parent, and datasets, variables and
        // functions have a parent but no user data, so these give null and Qt starts no drag for
        // them.
        if (items.isEmpty() || !items.front()->parent() || items.front()->data(0, Qt::UserRole).toString().isEmpty())
            return nullptr;
        auto* mime = new QMimeData;
        // The private format tells the design canvas the dataset and field apart; the plain text
        // below is the ready memo expression, for a drop on something that takes text.
        mime->setData(QLatin1String(TFrxDesignCanvas::FieldMime()), items.front()->data(0, Qt::UserRole).toString().toUtf8());
        mime->setText(items.front()->data(0, Qt::UserRole + 1).toString());
        return mime;
    }
};

// Paper sizes the page settings offer, in millimetres (0: the user's own).
struct TPaper {
    // UTF-8 text, to be turned into a QString with fromUtf8.
    const char* Caption;
    double Width, Height;
    // Written to the layout's PaperSize when the user picks another paper. PageSettings also reads
    // it when it looks for the present paper: an entry with 256 is matched by its width alone.
    int PaperSize;
};
// The entry with zero sizes has to stay last. PageSettings takes the last index when no other
// entry fits and leaves it out of its search, and a width of 0 keeps the size boxes as they are
// when it is chosen.
const TPaper kPapers[] = {
    {"A4", 210, 297, 9}, {"A5", 148, 210, 11}, {"80 mm rulo", 80, 297, 256}, {"58 mm rulo", 58, 297, 256}, {"Özel", 0, 0, 256},
};

// The text box hands back plain line feeds, so a layout's text must be brought to the same form
// before the two are compared. Without that, "a\r\nb" would count as changed against the box's
// "a\nb".
QString ToEditor(QString text)
{
    return text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
}

// The way back from the text box to the layout's line ends.
QString FromEditor(QString text)
{
    // Pairs already there are reduced first. Otherwise the second replacement would see the line
    // feed inside "\r\n" and make "\r\r\n" of it; this way "a\r\nb" and "a\nb" both come out as
    // "a\r\nb".
    return text.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(QLatin1Char('\n'), QLatin1String("\r\n"));
}

} // namespace

// An empty answer means that the text parses. The parsed result is dropped, so this checks the
// form of an expression and does not compute its value. The inspector, the expression editor and
// CheckText share it.
QString TFrxDesigner::CheckExpression(const QString& expression)
{
    try {
        FrxParseExpression(expression);
        return QString();
    } catch (const EFrxError& e) {
        return e.Message();
    }
}

// Gives the first fault found, or an empty string. Text outside brackets is passed over, and
// quotes have no meaning there. In "Ad: [A[1]] son" the outer bracket opens at index 4 and closes
// at index 9, so the piece handed to CheckExpression is "A[1]".
QString TFrxDesigner::CheckText(const QString& text)
{
    // The [expressions] of a memo: brackets nest, quotes hide brackets.
    for (int i = 0; i < text.size(); ++i) {
        if (text[i] != QLatin1Char('['))
            continue;
        int depth = 0;
        QChar quote;
        int j = i;
        for (; j < text.size(); ++j) {
            const QChar c = text[j];
            // Inside quotes nothing but the same quote character counts, so ['a]b'] is one
            // expression and does not end at the first "]".
            if (!quote.isNull()) {
                if (c == quote)
                    quote = QChar();
            } else if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
                quote = c;
            } else if (c == QLatin1Char('[')) {
                // The bracket at i is itself counted here, so the depth is 1 once the walk has
                // begun and falls back to 0 at the bracket that closes it.
                ++depth;
            } else if (c == QLatin1Char(']') && --depth == 0) {
                break;
            }
        }
        // The end of the text was reached without a closing bracket, be it missing or hidden by a
        // quote left open. The position told starts from 1: for "Ad: [X" it is 5.
        if (j >= text.size())
            return QStringLiteral("\"[\" kapanmamış (%1. karakter).").arg(i + 1);
        const QString inner = text.mid(i + 1, j - i - 1);
        if (const QString fault = CheckExpression(inner); !fault.isEmpty())
            return QStringLiteral("[%1]: %2").arg(inner, fault);
        // Goes on behind the closing bracket, so inner brackets are checked as part of their outer
        // expression and not a second time by themselves.
        i = j;
    }
    return QString();
}

// Returns a sentence for the status line in both cases. An editor that did not start is no error
// here: the sentence still names the path, so the user can open the file by other means.
QString TFrxDesigner::OpenInTextEditor(const QString& path, const QByteArray& starting)
{
    const TFrxDesignResult r = TFrxReport().Design(path, starting);
    return r.EditorStarted ? QStringLiteral("Rapor tasarımı %1 metin düzenleyicide açıldı (%2).").arg(r.Path, r.Editor)
                           : QStringLiteral("Rapor tasarımı %1; metin düzenleyici başlatılamadı (%2).")
                                 .arg(r.Path, r.Editor.isEmpty() ? QStringLiteral("tanımlı değil") : r.Editor);
}

// Returns the problems the parser collected, an empty list meaning none. It works on the text
// given and touches no layout, so a script can be checked before it is applied.
QStringList TFrxDesigner::CheckScript(const QString& script, const QString& layoutFolder)
{
    TFrxScript s;
    // Comes before Parse, so that the folder is known by the time the script is read.
    s.SetUnitFolder(layoutFolder);
    s.Parse(script);
    return s.Problems();
}

// A layout that cannot be loaded throws from the constructor, before anything is shown.
TFrxDesigner* TFrxDesigner::Open(const QByteArray& layout, TFrxDesignerOptions options, QWidget* parent)
{
    auto* w = new TFrxDesigner(layout, std::move(options), parent);
    // The window deletes itself when closed, so the pointer returned must not be used after that.
    w->setAttribute(Qt::WA_DeleteOnClose);
    // Over a modal window (a preview, the reporting tool's design window) a window of
    // its own could not be reached: the designer then stands modal above it.
    if (QApplication::activeModalWidget())
        w->setWindowModality(Qt::ApplicationModal);
    // Shown last because Qt takes up a window's modality when it is shown, not while it is already
    // on screen.
    w->show();
    return w;
}

// Reads the file, or makes it when it is missing or empty, and opens a window on it. Throws
// EFrxError when the file cannot be read or written or the starting bytes are no layout. When the
// file is already open in a designer, that window is returned and nothing is read.
TFrxDesigner* TFrxDesigner::OpenFile(const QString& path, const QByteArray& starting, TFrxDesignerOptions options,
                                      QWidget* parent)
{
    QByteArray bytes;
    // The search below compares paths as text, so a relative path and the full path of the same
    // file must first be given one form.
    const QString full = QFileInfo(path).absoluteFilePath();
    // One window per file: two would overwrite each other's saves.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* open = qobject_cast<TFrxDesigner*>(w); open && open->isVisible() && !open->m_options.Save
                                                        && open->m_options.FilePath == full) {
            // The window found keeps its own layout and options; the `starting` and `options` of
            // this call have no effect. Windows with a Save function of their own are passed over
            // above, since they do not write to the file, and so are closed ones that still await
            // deletion.
            open->raise();
            open->activateWindow();
            return open;
        }
    // A file that exists but cannot be opened is an error and not a new layout. Otherwise the code
    // below would write a starting layout over it.
    if (QFile f(full); f.exists()) {
        if (!f.open(QIODevice::ReadOnly))
            throw EFrxError(QStringLiteral("Rapor tasarımı okunamadı: %1 (%2)").arg(full, f.errorString()));
        bytes = f.readAll();
    }
    options.FilePath = full;
    // An empty file is treated like a missing one. Without starting bytes the file gets what a
    // fresh document saves.
    if (bytes.isEmpty()) {
        // A new layout is on disk from the start, as the caller gave it, for callers
        // that look for the file.
        bytes = starting.isEmpty() ? TFrxDesignDocument().Save() : starting;
        TFrxLayout().Load(bytes);   // what is no layout is not written
        // A folder that could not be made shows up as a failure to open the file just below.
        QDir().mkpath(QFileInfo(full).absolutePath());
        // QSaveFile writes beside the target and puts the result in place on commit, so a failed
        // write leaves no half-written layout under this name.
        QSaveFile f(full);
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit())
            throw EFrxError(QStringLiteral("Rapor tasarımı yazılamadı: %1 (%2)").arg(full, f.errorString()));
    }
    return Open(bytes, std::move(options), parent);
}

// Throws EFrxError when the bytes are no layout. Empty bytes leave the document as its own
// constructor made it.
TFrxDesigner::TFrxDesigner(const QByteArray& layout, TFrxDesignerOptions options, QWidget* parent)
    : QMainWindow(parent, Qt::Window), m_options(std::move(options))
{
    if (!layout.isEmpty())
        m_doc.Load(layout);
    setObjectName(QStringLiteral("FrxDesigner"));
    resize(1100, 760);

    m_canvas = new TFrxDesignCanvas(&m_doc);
    auto* scroll = new QScrollArea;
    scroll->setWidget(m_canvas);
    // The canvas keeps its own size and the area scrolls over it, instead of being squeezed into
    // the view.
    scroll->setWidgetResizable(false);
    scroll->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_tabs = new QTabWidget;
    m_tabs->addTab(scroll, QStringLiteral("Tasarım"));
    setCentralWidget(m_tabs);

    // What is selected comes into view: a band added below the page's end, an object
    // pasted far down.
    connect(&m_doc, &TFrxDesignDocument::SelectionChanged, scroll, [this, scroll] {
        const QList<TFrxObject*> selected = m_doc.SelectedObjects();
        // With nothing or a page selected, the view stays where the user left it.
        if (selected.isEmpty() || selected.front()->IsPage())
            return;
        TFrxObject* first = selected.front();
        // The scroll below aims at the middle of the height with half the height plus 30 as
        // margin, which asks for the whole object and some space around it. For one from y 400 to
        // 440 that is point 420 with margin 50, so 370 to 470 comes into view.
        const QRectF r = first->IsBand() ? m_canvas->BandRect(static_cast<TFrxBand*>(first)) : m_canvas->ObjectRect(first);
        // Its left edge first: a band is wider than the view, and its start is where one
        // places things.
        scroll->ensureVisible(int(r.left()), int(r.center().y()), 30, int(r.height() / 2) + 30);
    });
    connect(m_canvas, &TFrxDesignCanvas::TextEditRequested, this, [this] {
        // EditExpression edits the property of the inspector's current row. With no current cell
        // it falls back to "Text", which is what editing text on the design page means; else a
        // "Condition" row clicked earlier would be opened.
        m_inspector->setCurrentCell(-1, -1);
        EditExpression();
    });
    connect(m_canvas, &TFrxDesignCanvas::ContentEditRequested, this, &TFrxDesigner::EditContent);

    // Say() writes to this label, so it must exist before any action can report something.
    m_status = new QLabel;
    m_status->setAccessibleName(QStringLiteral("Durum"));
    statusBar()->addWidget(m_status, 1);

    // BuildScriptTab needs m_tabs, and BuildMenus needs m_canvas for the clipboard actions, the
    // grid state and the page list.
    BuildScriptTab();
    BuildInspector();
    BuildDataTree();
    BuildMenus();

    // Connected after the Build methods, and Qt calls slots in the order of connection. The page
    // list has thus settled which page is current before the inspector is refreshed for it.
    connect(&m_doc, &TFrxDesignDocument::SelectionChanged, this, &TFrxDesigner::RefreshInspector);
    connect(&m_doc, &TFrxDesignDocument::Changed, this, [this] {
        RefreshInspector();
        RefreshTitle();
        // Undo, redo and a reload can change the script, and the box then takes over the
        // document's text. It is set just when it differs, since setPlainText puts the cursor at
        // the start and empties the box's own undo history.
        if (!m_refreshing && m_script && ToEditor(m_doc.Layout().ScriptText()) != m_script->toPlainText())
            m_script->setPlainText(ToEditor(m_doc.Layout().ScriptText()));
    });
    // No signal has arrived yet, so the first filling is done by hand.
    RefreshInspector();
    RefreshDataTree();
    RefreshTitle();
}

// The caller's title comes first, then the file name, then the name for a new report.
void TFrxDesigner::RefreshTitle()
{
    QString name = m_options.Title;
    if (name.isEmpty())
        name = m_options.FilePath.isEmpty() ? QStringLiteral("Yeni Rapor") : QFileInfo(m_options.FilePath).fileName();
    // Preview builds its own title from this one by cutting at " - " and removing " *", so a
    // change of this form must be made there too.
    setWindowTitle(QStringLiteral("Rapor Tasarımcısı - %1%2").arg(name, m_doc.Modified() ? QStringLiteral(" *") : QString()));
}

// Shows the message until the next one replaces it, with no time-out, and keeps it in
// m_lastMessage.
void TFrxDesigner::Say(const QString& message)
{
    m_lastMessage = message;
    m_status->setText(message);
}

void TFrxDesigner::BuildMenus()
{
    // Makes a menu item whose work runs inside a try block. An EFrxError ends as a message in the
    // status line instead of passing through Qt's signal call, which is not made for exceptions.
    // What is connected without this helper has to catch for itself.
    auto add = [this](QMenu* menu, const QString& caption, auto slot, const QKeySequence& key = QKeySequence()) {
        QAction* a = menu->addAction(caption);
        if (!key.isEmpty())
            a->setShortcut(key);
        // The slot is copied into the lambda, which lives on after BuildMenus has returned.
        connect(a, &QAction::triggered, this, [this, slot] {
            try {
                slot();
            } catch (const EFrxError& e) {
                Say(e.Message());
            }
        });
        return a;
    };
    QMenu* file = menuBar()->addMenu(QStringLiteral("&Dosya"));
    add(file, QStringLiteral("&Kaydet"), [this] { SaveLayout(); }, QKeySequence::Save);
    add(file, QStringLiteral("Ö&nizleme"), [this] { Preview(); }, QKeySequence(Qt::Key_F5));
    add(file, QStringLiteral("&Sayfa Ayarları..."), [this] { PageSettings(); });
    // Who prefers the text of the layout edits its file in the text editor and reads it
    // back here.
    if (!m_options.FilePath.isEmpty() && !m_options.Save) {
        // Both items work on the file, so they are left out when there is no file or when a Save
        // function stores the layout elsewhere.
        file->addSeparator();
        add(file, QStringLiteral("&Metin Düzenleyicide Aç"), [this] {
            // The text editor reads the file and not this window, so changes are written first.
            // When that fails, SaveLayout has already told why and the editor is not started.
            if (m_doc.Modified() && !SaveLayout())
                return;
            Say(OpenInTextEditor(m_options.FilePath));
        });
        add(file, QStringLiteral("&Dosyadan Yeniden Yükle"), [this] {
            QFile f(m_options.FilePath);
            if (!f.open(QIODevice::ReadOnly))
                throw EFrxError(QStringLiteral("Rapor tasarımı okunamadı: %1 (%2)").arg(m_options.FilePath, f.errorString()));
            // Throws for what is no layout, leaving the document as it was and the lines below
            // undone. As one undo step, the reload can itself be taken back.
            m_doc.Replace(f.readAll());
            m_doc.SetSaved();
            // SetSaved only clears the flag and sends no signal, so the star in the title is
            // removed by this call.
            RefreshTitle();
            Say(QStringLiteral("Tasarım dosyadan yeniden yüklendi."));
        });
    }
    file->addSeparator();
    add(file, QStringLiteral("Ka&pat"), [this] { close(); });

    QMenu* edit = menuBar()->addMenu(QStringLiteral("D&üzen"));
    QAction* undo = add(edit, QStringLiteral("&Geri Al"), [this] { m_doc.Undo(); }, QKeySequence::Undo);
    QAction* redo = add(edit, QStringLiteral("&Yinele"), [this] { m_doc.Redo(); }, QKeySequence(Qt::CTRL | Qt::Key_Y));
    edit->addSeparator();
    // The clipboard keys and Delete act on the design page only: in the inspector and
    // the script they edit text.
    for (QAction* a : {add(edit, QStringLiteral("&Kes"), [this] { Copy(); m_doc.DeleteSelection(); }, QKeySequence::Cut),
                       add(edit, QStringLiteral("K&opyala"), [this] { Copy(); }, QKeySequence::Copy),
                       add(edit, QStringLiteral("Ya&pıştır"), [this] { Paste(); }, QKeySequence::Paste),
                       add(edit, QStringLiteral("&Sil"), [this] { m_doc.DeleteSelection(); }, QKeySequence::Delete)}) {
        // The context limits the key to the widget the action belongs to and its children, so the
        // action must also be added to the canvas. Its menu entry works wherever the focus is.
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        m_canvas->addAction(a);
    }
    edit->addSeparator();
    add(edit, QStringLiteral("Öne &Getir"), [this] { m_doc.BringToFront(); });
    add(edit, QStringLiteral("&Arkaya Gönder"), [this] { m_doc.SendToBack(); });
    QAction* snap = edit->addAction(QStringLiteral("Izgaraya &Yasla"));
    snap->setCheckable(true);
    // Set before the connection is made, so that showing the present state does not set the grid
    // anew.
    snap->setChecked(m_canvas->Grid() > 0);
    // On a dot-matrix page the snap goes to its character grid (the canvas's GridSize).
    connect(snap, &QAction::toggled, this, [this](bool on) { m_canvas->SetGrid(on ? 4 : 0); });
    // Both items follow the document's undo and redo lists after each change; the call below sets
    // them for the start.
    auto enableUndo = [this, undo, redo] {
        undo->setEnabled(m_doc.CanUndo());
        redo->setEnabled(m_doc.CanRedo());
    };
    connect(&m_doc, &TFrxDesignDocument::Changed, this, enableUndo);
    enableUndo();

    QMenu* align = menuBar()->addMenu(QStringLiteral("&Hizala"));
    const std::pair<const char*, TFrxDesignDocument::TAlign> aligns[] = {
        {"Sol kenarlar", TFrxDesignDocument::AlignLefts},     {"Sağ kenarlar", TFrxDesignDocument::AlignRights},
        {"Üst kenarlar", TFrxDesignDocument::AlignTops},      {"Alt kenarlar", TFrxDesignDocument::AlignBottoms},
        {"Yatay ortala", TFrxDesignDocument::AlignCentersH},  {"Dikey ortala", TFrxDesignDocument::AlignCentersV},
        {"Aynı genişlik", TFrxDesignDocument::SameWidth},     {"Aynı yükseklik", TFrxDesignDocument::SameHeight}};
    // The lambda takes `how` by an initialiser because a structured binding cannot be captured by
    // its plain name in C++17.
    for (const auto& [caption, how] : aligns)
        add(align, QString::fromUtf8(caption), [this, how = how] { m_doc.AlignSelection(how); });

    QMenu* bands = menuBar()->addMenu(QStringLiteral("&Bant"));
    // The class names go to AddBandOfClass as written, where the ending "Data" decides whether the
    // band gets a dataset.
    const std::pair<const char*, const char*> kinds[] = {
        {"Rapor Başlığı", "TfrxReportTitle"},   {"Sayfa Başlığı", "TfrxPageHeader"},   {"Sütun Başlığı", "TfrxColumnHeader"},
        {"Üst Bilgi", "TfrxHeader"},            {"Grup Başlığı", "TfrxGroupHeader"},   {"Ana Veri", "TfrxMasterData"},
        {"Detay Veri", "TfrxDetailData"},       {"Alt Detay Veri", "TfrxSubdetailData"}, {"Grup Altlığı", "TfrxGroupFooter"},
        {"Alt Bilgi", "TfrxFooter"},            {"Alt Bant", "TfrxChild"},             {"Sütun Altlığı", "TfrxColumnFooter"},
        {"Rapor Özeti", "TfrxReportSummary"},   {"Sayfa Altlığı", "TfrxPageFooter"},   {"Kaplama", "TfrxOverlay"}};
    QMenu* addBand = bands->addMenu(QStringLiteral("Bant &Ekle"));
    for (const auto& [caption, cls] : kinds)
        add(addBand, QString::fromUtf8(caption), [this, cls = cls] { AddBandOfClass(QLatin1String(cls)); });
    // The first selected object that has a band decides, and the loop ends there: one band moves
    // by one place even when objects on several bands are selected. With nothing selected nothing
    // happens.
    auto moveBand = [this](int delta) {
        for (TFrxObject* o : m_doc.SelectedObjects())
            if (TFrxBand* b = m_doc.BandOf(o))
                return m_doc.MoveBand(b->Name(), delta);
    };
    add(bands, QStringLiteral("Bandı &Yukarı Taşı"), [moveBand] { moveBand(-1); });
    add(bands, QStringLiteral("Bandı &Aşağı Taşı"), [moveBand] { moveBand(1); });

    // Objects the engine prints; the next click on a band places one.
    QToolBar* tools = addToolBar(QStringLiteral("Nesneler"));
    tools->setObjectName(QStringLiteral("Nesneler"));
    QMenu* objects = menuBar()->addMenu(QStringLiteral("&Nesne"));
    // Texts, lines and shapes become the printer's own kind on a dot-matrix page as they
    // are placed (the document's AddObject).
    struct TKind {
        const char* Caption;
        QString Class;
        QList<QPair<QString, QString>> Props;
    };
    // The properties travel with the class to the canvas, so that the object starts with them. A
    // barcode, for example, comes as bcCode128 with the text 12345678, while a memo starts with
    // none.
    const QList<TKind> objectKinds = {
        {"Metin", QStringLiteral("TfrxMemoView"), {}},
        {"Resim", QStringLiteral("TfrxPictureView"), {}},
        {"Çizgi", QStringLiteral("TfrxLineView"), {{QStringLiteral("Diagonal"), QStringLiteral("True")}}},
        {"Şekil", QStringLiteral("TfrxShapeView"), {}},
        {"Barkod", QStringLiteral("TfrxBarCodeView"), {{QStringLiteral("BarType"), QStringLiteral("bcCode128")}, {QStringLiteral("Text"), QStringLiteral("12345678")}}},
        {"Alt Rapor", QStringLiteral("TfrxSubreport"), {}},
        {"Tablo", QStringLiteral("TfrxTableObject"), {}},
        {"Onay Kutusu", QStringLiteral("TfrxCheckBoxView"),
         {{QStringLiteral("Checked"), QStringLiteral("True")}, {QStringLiteral("CheckStyle"), QStringLiteral("csCheck")},
          {QStringLiteral("Frame.Typ"), QStringLiteral("15")}}},
        {"Zengin Metin", QStringLiteral("TfrxRichView"), {{QStringLiteral("RichEdit"), QStringLiteral("{\\rtf1\\ansi Metin\\par}")}}},
        {"Çapraz Tablo", QStringLiteral("TfrxDBCrossView"),
         {{QStringLiteral("DataSetName"), QString()}, {QStringLiteral("RowFields.Text"), QString()},
          {QStringLiteral("ColumnFields.Text"), QString()}, {QStringLiteral("CellFields.Text"), QString()},
          {QStringLiteral("CellFunctions"), QStringLiteral("cfSum")}}},
        {"Gösterge", QStringLiteral("TfrxGaugeView"),
         {{QStringLiteral("Minimum"), QStringLiteral("0")}, {QStringLiteral("Maximum"), QStringLiteral("100")},
          {QStringLiteral("Expression"), QString()}}},
        {"Grafik", QStringLiteral("TfrxChartView"), {}},
        {"Harita", QStringLiteral("TfrxMapView"), {}},
    };
    // The report pages of the layout, one at a time on the design page.
    auto* pages = new QComboBox;
    pages->setAccessibleName(QStringLiteral("Sayfa"));
    tools->addWidget(pages);
    // Runs after each change of the document, since adding, undoing or reloading can alter the
    // number of pages.
    auto fillPages = [this, pages] {
        // Told by number: a page's name is the layout's own (often "Page1").
        QStringList names;
        for (int i = 0; i < m_doc.Layout().Pages().size(); ++i)
            names << QStringLiteral("%1. sayfa").arg(i + 1);
        QStringList shown;
        for (int i = 0; i < pages->count(); ++i)
            shown << pages->itemText(i);
        // The labels are just numbers, so equal lists mean an equal count of pages. The choice
        // then stays as it is.
        if (names == shown)
            return;
        // Clearing and refilling would report index changes, and the handler below answers these
        // by dropping the selection.
        const QSignalBlocker block(pages);
        pages->clear();
        pages->addItems(names);
        // Keeps the page shown where possible. With index 2 of three pages and two left, min(2, 1)
        // gives 1. With no pages the result is -1: the list shows no choice and the canvas gets 0.
        const int at = std::min(m_canvas->PageIndex(), int(names.size()) - 1);
        pages->setCurrentIndex(at);
        m_canvas->SetPageIndex(std::max(0, at));
    };
    fillPages();
    connect(&m_doc, &TFrxDesignDocument::Changed, this, fillPages);
    // The selection belongs to the page left behind, so it is dropped. The inspector is refreshed
    // by hand so that it shows the new page's properties even where the selection was empty
    // before.
    connect(pages, &QComboBox::currentIndexChanged, this, [this](int i) {
        m_canvas->SetPageIndex(i);
        m_doc.SetSelection({});
        RefreshInspector();
    });
    tools->addSeparator();
    for (const TKind& k : objectKinds) {
        QAction* a = add(objects, QString::fromUtf8(k.Caption), [this, k] {
            // Nothing is added to the layout yet: the canvas remembers the class and its
            // properties until a band is clicked. `k` is captured as a copy, since the list of
            // kinds ends with this method.
            m_canvas->SetInsertClass(k.Class, k.Props);
            Say(QStringLiteral("Yerleştirmek için bir banda tıklayın."));
        });
        // The same action serves menu and toolbar, so both behave alike.
        tools->addAction(a);
    }
}

// Adds a band to the page on view, with a dataset when the class calls for one and a place taken
// from the selection.
void TFrxDesigner::AddBandOfClass(const QString& className)
{
    TFrxPage* page = m_canvas->CurrentPage();
    QString dataset;
    // True for the master, detail and subdetail bands of the menu. They get the first dataset the
    // layout lists, or the name "frDB" when it lists none, which the user can change in the
    // inspector.
    if (className.endsWith(QLatin1String("Data"))) {
        const QStringList names = m_doc.DatasetNames();
        dataset = names.isEmpty() ? QStringLiteral("frDB") : names.front();
    }
    // Placed after the selected band, else at the end.
    int index = -1;
    for (TFrxObject* o : m_doc.SelectedObjects())
        if (TFrxBand* b = m_doc.BandOf(o)) {
            // With bands A, B and C and an object on B selected, indexOf gives 1 and the new band
            // gets index 2, between B and C. An index left at -1 means the end of the page.
            index = m_doc.Bands(page).indexOf(b) + 1;
            break;
        }
    // A dot-matrix page is laid out in character rows, so the band starts one design line high
    // instead of 20 pixels.
    const bool dotMatrix = page && page->IsDotMatrix();
    m_doc.AddBand(page, className, dotMatrix ? FrxGridMetrics().DesignLine : 20, dataset, index);
}

// With nothing selected the clipboard keeps what it holds.
void TFrxDesigner::Copy()
{
    if (m_doc.Selection().isEmpty())
        return;
    auto* mime = new QMimeData;
    const QByteArray clip = m_doc.CopySelection();
    // Two forms of the same bytes: the private format for another designer window, and text that
    // survives programs which pass on nothing else. Paste accepts both.
    mime->setData(QLatin1String(TFrxDesignDocument::ClipboardMime()), clip);
    mime->setText(QString::fromUtf8(clip));
    // The clipboard takes ownership of the mime object.
    QApplication::clipboard()->setMimeData(mime);
}

// No band is named, so the objects go to the band of the first selected object.
void TFrxDesigner::Paste()
{
    const QMimeData* mime = QApplication::clipboard()->mimeData();
    if (!mime)
        return;
    // The private format is preferred. Without it the clipboard's text is tried, so a copied piece
    // of layout that came back as text can still be pasted.
    const QByteArray clip = mime->hasFormat(QLatin1String(TFrxDesignDocument::ClipboardMime()))
                                ? mime->data(QLatin1String(TFrxDesignDocument::ClipboardMime()))
                                : mime->text().toUtf8();
    // An empty list of names means that nothing was added.
    if (m_doc.Paste(clip).isEmpty())
        Say(QStringLiteral("Panoda yapıştırılacak rapor nesnesi yok."));
}

// ---- inspector -----------------------------------------------------------------------

void TFrxDesigner::BuildInspector()
{
    // Builds the property table and, below it, the buttons for values that are awkward to type.
    // The table stays empty here; RefreshInspector fills it.
    auto* dock = new QDockWidget(QStringLiteral("Nesne Denetçisi"), this);
    dock->setObjectName(QStringLiteral("NesneDenetcisi"));
    auto* box = new QWidget;
    auto* lay = new QVBoxLayout(box);
    lay->setContentsMargins(2, 2, 2, 2);
    m_inspector = new QTableWidget(0, 2);
    m_inspector->setAccessibleName(QStringLiteral("Özellikler"));
    m_inspector->setHorizontalHeaderLabels({QStringLiteral("Özellik"), QStringLiteral("Değer")});
    m_inspector->horizontalHeader()->setStretchLastSection(true);
    m_inspector->verticalHeader()->hide();
    // cellChanged is sent for cells the code sets as well as for those the user edits, which is
    // why RefreshInspector raises m_refreshing.
    connect(m_inspector, &QTableWidget::cellChanged, this, &TFrxDesigner::InspectorEdited);
    lay->addWidget(m_inspector);
    auto* expr = new QPushButton(QStringLiteral("İfade Düzenle..."));
    connect(expr, &QPushButton::clicked, this, &TFrxDesigner::EditExpression);
    lay->addWidget(expr);
    auto* format = new QPushButton(QStringLiteral("Görüntüleme Biçimi..."));
    connect(format, &QPushButton::clicked, this, &TFrxDesigner::EditFormat);
    lay->addWidget(format);
    auto* content = new QPushButton(QStringLiteral("Grafik / Harita Düzenle..."));
    connect(content, &QPushButton::clicked, this, &TFrxDesigner::EditContent);
    lay->addWidget(content);
    auto* pickers = new QHBoxLayout;
    auto* font = new QPushButton(QStringLiteral("Yazı Tipi..."));
    auto* color = new QPushButton(QStringLiteral("Yazı Rengi..."));
    auto* fill = new QPushButton(QStringLiteral("Dolgu Rengi..."));
    for (QPushButton* b : {font, color, fill})
        pickers->addWidget(b);
    lay->addLayout(pickers);
    connect(font, &QPushButton::clicked, this, &TFrxDesigner::PickFont);
    // Text and fill colour share one method, told apart by the property name.
    connect(color, &QPushButton::clicked, this, [this] { PickColor(QStringLiteral("Font.Color")); });
    connect(fill, &QPushButton::clicked, this, [this] { PickColor(QStringLiteral("Color")); });
    dock->setWidget(box);
    addDockWidget(Qt::RightDockWidgetArea, dock);
}

// Rebuilds the table from the selection: first the property names common to the selected objects,
// then a value for each. Runs after each change and selection, including the changes that
// InspectorEdited itself makes.
void TFrxDesigner::RefreshInspector()
{
    if (!m_inspector)
        return;
    // Stays set until the last cell is in place; without it each setItem below would be taken for
    // an edit and written back to the layout.
    m_refreshing = true;
    // With nothing selected the current page stands in, so its settings can be edited without
    // selecting it.
    QList<TFrxObject*> objs = m_doc.SelectedObjects();
    if (objs.isEmpty())
        if (TFrxPage* page = m_canvas->CurrentPage())
            objs << page;
    // The properties every selected object has or is offered, in a steady order.
    QStringList names;
    // The first object gives the names and their order, and each further one takes away what it
    // lacks. For a memo followed by a check box, "HAlign" goes unless the check box carries that
    // attribute itself, while "Left" and "DataField" are treated the same way: the first stays,
    // the second was not in the memo's list unless set there.
    for (int i = 0; i < objs.size(); ++i) {
        TFrxObject* o = objs[i];
        QStringList own;
        if (o->IsPage())
            own = kPageProps;
        else if (o->IsBand()) {
            own = kBandProps;
            auto* band = static_cast<TFrxBand*>(o);
            if (band->IsDataBand())
                own += kDataBandProps;
            if (band->Kind() == TFrxBand::GroupHeader)
                own += kGroupProps;
        } else if (o->ClassName() == QLatin1String("TfrxCheckBoxView")) {
            own = kCheckBoxProps;
        } else {
            own = kViewProps;
            if (dynamic_cast<TFrxMemoView*>(o))
                own = kMemoProps + own;
        }
        // Attributes in the layout that the fixed lists do not name come after them, so they too
        // can be seen and changed.
        for (const auto& p : o->Props())
            if (!own.contains(p.first))
                own << p.first;
        if (i == 0)
            names = own;
        else
            names.erase(std::remove_if(names.begin(), names.end(), [&own](const QString& n) { return !own.contains(n); }),
                        names.end());
    }
    // Names are unique in a layout, so one name cannot be given to several objects.
    if (objs.size() > 1)
        names.removeAll(QStringLiteral("Name"));
    m_inspector->setRowCount(int(names.size()) + 1);
    for (int r = 0; r < names.size(); ++r) {
        auto* key = new QTableWidgetItem(names[r]);
        // The names of existing properties are fixed; a new name goes into the extra row at the
        // end.
        key->setFlags(key->flags() & ~Qt::ItemIsEditable);
        m_inspector->setItem(r, 0, key);
        QString value = objs.front()->Prop(names[r]);
        // Compared with the first object's value. When they differ the cell stays empty with a
        // tool tip, which tells it from a value that is really empty; typing there gives all
        // selected objects the new value.
        bool same = true;
        for (TFrxObject* o : objs)
            same = same && o->Prop(names[r]) == value;
        auto* item = new QTableWidgetItem(same ? value : QString());
        if (!same)
            item->setToolTip(QStringLiteral("Seçili nesnelerde farklı"));
        m_inspector->setItem(r, 1, item);
    }
    // The last row adds a property by name.
    m_inspector->setItem(int(names.size()), 0, new QTableWidgetItem(QString()));
    // Neither cell of this row loses its editable flag, so name and value can be typed in either
    // order.
    m_inspector->setItem(int(names.size()), 1, new QTableWidgetItem(QString()));
    m_refreshing = false;
}

// Writes one edited cell to the selected objects, or to the current page when nothing is selected,
// just as RefreshInspector chose what to show.
void TFrxDesigner::InspectorEdited(int row, int column)
{
    if (m_refreshing)
        return;
    const QString name = m_inspector->item(row, 0) ? m_inspector->item(row, 0)->text().trimmed() : QString();
    const QString value = m_inspector->item(row, 1) ? m_inspector->item(row, 1)->text() : QString();
    // In the last row the edit waits until both cells are filled. Emptying the value of an
    // existing row passes this test, since the column is 1, and so removes the property.
    if (name.isEmpty() || (column == 0 && value.isEmpty()))
        return;
    QStringList targets = m_doc.Selection();
    if (targets.isEmpty())
        if (TFrxPage* page = m_canvas->CurrentPage())
            targets << page->Name();
    // "Text" is left out because a memo's text is ordinary text with expressions in brackets, not
    // one expression. A fault is reported but does not stop the value from being set, so a
    // half-finished expression can be kept.
    if (kExpressionProps.contains(name) && name != QLatin1String("Text"))
        if (const QString fault = CheckExpression(value); !fault.isEmpty() && !value.isEmpty())
            Say(QStringLiteral("İfade hatalı: %1").arg(fault));
    try {
        m_doc.SetProperty(targets, name, value);
    } catch (const EFrxError& e) {
        Say(e.Message());
        // Puts the layout's value back in place of the refused one. Queued, so that the table is
        // rebuilt after its own cellChanged signal has returned and not in the middle of it.
        QMetaObject::invokeMethod(this, &TFrxDesigner::RefreshInspector, Qt::QueuedConnection);
    }
}

// The expression editor for the inspector's current property (a memo's text or a
// condition): the text, the fields and functions to insert, and a check that parses it.
void TFrxDesigner::EditExpression()
{
    // Picks the property from the inspector's current row. A row that holds no expression, such as
    // "Left", or no row at all leads to "Text".
    const int row = m_inspector->currentRow();
    QString prop = row >= 0 && m_inspector->item(row, 0) ? m_inspector->item(row, 0)->text() : QString();
    if (!kExpressionProps.contains(prop))
        prop = QStringLiteral("Text");
    // The dialog shows the first object's value, and on OK the result goes to all the objects
    // whose names are kept here. Names are kept and not pointers, as the document can replace its
    // objects while the dialog is open.
    QStringList targets = m_doc.Selection();
    if (targets.isEmpty())
        return Say(QStringLiteral("Önce bir nesne seçin."));
    TFrxObject* first = m_doc.Object(targets.front());
    auto* memo = dynamic_cast<TFrxMemoView*>(first);
    const bool isText = prop == QLatin1String("Text");
    auto* dlg = new QDialog(this);
    dlg->setAttribute(Qt::WA_DeleteOnClose);
    dlg->setWindowTitle(QStringLiteral("İfade Düzenleyici - %1").arg(prop));
    auto* lay = new QVBoxLayout(dlg);
    // A memo's text is asked from the memo itself through Text(); other classes and properties
    // give the plain attribute.
    auto* edit = new QPlainTextEdit(isText && memo ? ToEditor(memo->Text()) : ToEditor(first->Prop(prop)));
    edit->setAccessibleName(QStringLiteral("İfade"));
    lay->addWidget(edit);
    auto* pick = new QListWidget;
    pick->setAccessibleName(QStringLiteral("Alanlar ve fonksiyonlar"));
    for (const QString& ds : m_doc.DatasetNames() + m_options.Fields.keys())
        for (const QString& f : FieldsOf(ds))
            pick->addItem(QStringLiteral("%1.\"%2\"").arg(ds, f));
    for (const QString& f : kFunctions)
        pick->addItem(f + QStringLiteral("()"));
    lay->addWidget(pick);
    // A double click inserts at the cursor. In a memo's text the entry needs brackets,
    // [frDB."ADI"], while a condition is already an expression and takes frDB."ADI" alone.
    connect(pick, &QListWidget::itemDoubleClicked, dlg, [edit, isText](QListWidgetItem* item) {
        edit->insertPlainText(isText ? QLatin1Char('[') + item->text() + QLatin1Char(']') : item->text());
    });
    auto* result = new QLabel;
    result->setAccessibleName(QStringLiteral("Denetim sonucu"));
    lay->addWidget(result);
    // Shared by the check button and OK. It shows the result and also returns whether the text
    // passed.
    auto check = [edit, result, isText] {
        const QString fault = isText ? CheckText(edit->toPlainText()) : CheckExpression(edit->toPlainText());
        result->setText(fault.isEmpty() ? QStringLiteral("İfade doğru.") : QStringLiteral("Hata: %1").arg(fault));
        return fault.isEmpty();
    };
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("Tamam"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Vazgeç"));
    auto* checkButton = buttons->addButton(QStringLiteral("Denetle"), QDialogButtonBox::ActionRole);
    connect(checkButton, &QPushButton::clicked, dlg, check);
    connect(buttons, &QDialogButtonBox::rejected, dlg, &QDialog::reject);
    connect(buttons, &QDialogButtonBox::accepted, dlg, [this, dlg, edit, check, targets, prop] {
        // A faulty text keeps the dialog open with the fault shown, so what was typed is not lost.
        if (!check())
            return;
        try {
            m_doc.SetProperty(targets, prop, FromEditor(edit->toPlainText()));
        } catch (const EFrxError& e) {
            Say(e.Message());
        }
        dlg->accept();
    });
    lay->addWidget(buttons);
    // open() returns at once and the dialog goes on after this method has ended. The lambdas above
    // therefore hold copies of the pointers and lists, not references to locals.
    dlg->open();
}

// The display format of the selected memos: a kind and its format text, with the
// usual formats of each kind offered and a sample of how a value comes out.
void TFrxDesigner::EditFormat()
{
    // Collects the memos of the selection; other selected objects are left alone.
    QStringList targets;
    for (TFrxObject* o : m_doc.SelectedObjects())
        if (dynamic_cast<TFrxMemoView*>(o))
            targets << o->Name();
    if (targets.isEmpty())
        return Say(QStringLiteral("Önce bir metin nesnesi seçin."));
    const TFrxObject* first = m_doc.Object(targets.front());
    struct TKind {
        const char* Caption;
        const char* Kind;
        QStringList Formats;
        QVariant Sample;
    };
    // Number and money share the kind "fkNumeric" and differ in their formats alone, so the layout
    // itself does not record which of the two was chosen.
    const QList<TKind> kinds = {
        {"Metin (biçimsiz)", "fkText", {}, QStringLiteral("Metin")},
        {"Sayı", "fkNumeric", {QStringLiteral("%2.2n"), QStringLiteral("#,##0.00"), QStringLiteral("#,##0"), QStringLiteral("%g")}, 1234.5},
        {"Para", "fkNumeric", {QStringLiteral("#,##0.00 ₺"), QStringLiteral("%2.2m"), QStringLiteral("#,##0.00 TL")}, 1234.5},
        {"Tarih / saat", "fkDateTime",
         {QStringLiteral("dd.mm.yyyy"), QStringLiteral("dd.mm.yyyy hh:nn"), QStringLiteral("hh:nn"), QStringLiteral("d mmmm yyyy")},
         QDateTime(QDate(2026, 3, 14), QTime(9, 30))},
        {"Evet / hayır", "fkBoolean", {QStringLiteral("Hayır,Evet"), QStringLiteral("Yok,Var")}, true},
    };
    auto* dlg = new QDialog(this);
    dlg->setAttribute(Qt::WA_DeleteOnClose);
    dlg->setWindowTitle(QStringLiteral("Görüntüleme Biçimi"));
    auto* form = new QFormLayout(dlg);
    auto* kind = new QComboBox;
    kind->setAccessibleName(QStringLiteral("Biçim türü"));
    for (const TKind& k : kinds)
        kind->addItem(QString::fromUtf8(k.Caption));
    auto* text = new QComboBox;
    text->setEditable(true);
    text->setAccessibleName(QStringLiteral("Biçim"));
    auto* sample = new QLabel;
    form->addRow(QStringLiteral("Tür"), kind);
    form->addRow(QStringLiteral("Biçim"), text);
    form->addRow(QStringLiteral("Örnek"), sample);
    // Formats the sample value of the chosen kind with the text in the box, using the engine's own
    // formatting.
    auto showSample = [kinds, kind, text, sample] {
        const TKind& k = kinds[kind->currentIndex()];
        TFrxDisplayFormat f;
        const QString code = QLatin1String(k.Kind);
        f.Kind = code == QLatin1String("fkNumeric")    ? TFrxDisplayFormat::Numeric
                 : code == QLatin1String("fkDateTime") ? TFrxDisplayFormat::DateTime
                 : code == QLatin1String("fkBoolean")  ? TFrxDisplayFormat::Boolean
                                                       : TFrxDisplayFormat::Text;
        f.FormatStr = text->currentText();
        // The format is typed freely, so a half-written one may be refused; the fault then stands
        // in place of the sample.
        try {
            sample->setText(f.Apply(k.Sample, TFrxFormatSettings()));
        } catch (const EFrxError& e) {
            sample->setText(QStringLiteral("Hata: %1").arg(e.Message()));
        }
    };
    // Swaps the offered formats for those of the new kind. The sample is refreshed at the end as
    // well, since the text may be the same as before, in which case the text box sends no signal.
    connect(kind, &QComboBox::currentIndexChanged, dlg, [kinds, kind, text, showSample](int i) {
        text->clear();
        text->addItems(kinds[i].Formats);
        text->setEnabled(!kinds[i].Formats.isEmpty());
        showSample();
    });
    connect(text, &QComboBox::currentTextChanged, dlg, showSample);
    // The kind the memo has now; money is a number format with a currency sign.
    const QString kindNow = first->Prop(QStringLiteral("DisplayFormat.Kind"), QStringLiteral("fkText"));
    const QString textNow = first->Prop(QStringLiteral("DisplayFormat.FormatStr"));
    int at = 0;
    // Finds the row for the memo's format. The first row of the right kind is taken, and a later
    // one replaces it just when it lists the very format: "#,##0.00 TL" takes row 1 and then row
    // 2, money, while an unlisted "0.000" stays with row 1, number.
    for (int i = 0; i < kinds.size(); ++i)
        if (kindNow == QLatin1String(kinds[i].Kind) && (at == 0 || kinds[i].Formats.contains(textNow)))
            at = i;
    kind->setCurrentIndex(at);
    // A new combo box already stands at index 0, so setting 0 sends no signal and the formats
    // would not be filled. The memo's own format is put in after this, because the filling clears
    // the box.
    emit kind->currentIndexChanged(at);
    if (!textNow.isEmpty())
        text->setCurrentText(textNow);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("Tamam"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Vazgeç"));
    form->addRow(buttons);
    connect(buttons, &QDialogButtonBox::rejected, dlg, &QDialog::reject);
    connect(buttons, &QDialogButtonBox::accepted, dlg, [this, dlg, kinds, kind, text, targets] {
        const TKind& k = kinds[kind->currentIndex()];
        // The kind without formats is plain text. Empty values then remove both attributes from
        // the memos.
        const bool plain = k.Formats.isEmpty();
        try {
            // A plain memo keeps no format attributes at all.
            m_doc.SetProperties(targets, {{QStringLiteral("DisplayFormat.Kind"), plain ? QString() : QLatin1String(k.Kind)},
                                          {QStringLiteral("DisplayFormat.FormatStr"), plain ? QString() : text->currentText()}});
        } catch (const EFrxError& e) {
            Say(e.Message());
        }
        dlg->accept();
    });
    FitWindowTitle(dlg);
    dlg->open();
}

// Builds the font shown in the font dialog from an object's attributes; FontProps is the way back.
QFont TFrxDesigner::FontOf(const TFrxObject& obj)
{
    // A missing name counts as Arial and a missing height as -13, which is 13 * 72 / 96 = 9.75
    // points.
    QFont f(obj.Prop(QStringLiteral("Font.Name"), QStringLiteral("Arial")));
    // The layout keeps the height in pixels at 96 dpi, negative for the character height.
    f.setPointSizeF(std::abs(obj.NumProp(QStringLiteral("Font.Height"), -13)) * 72.0 / 96.0);
    // The styles are bits added together: 1 bold, 2 italic, 4 underline, 8 strike-out. A value of
    // 5 is bold and underlined.
    const int style = int(obj.NumProp(QStringLiteral("Font.Style"), 0));
    f.setBold(style & 1);
    f.setItalic(style & 2);
    f.setUnderline(style & 4);
    f.setStrikeOut(style & 8);
    return f;
}

// The height is rounded to whole pixels, so a size can shift a little on its way through the
// layout: 10 points are 13.33 pixels, stored as -13, and read back as 9.75 points.
QList<QPair<QString, QString>> TFrxDesigner::FontProps(const QFont& f)
{
    const int style = (f.bold() ? 1 : 0) | (f.italic() ? 2 : 0) | (f.underline() ? 4 : 0) | (f.strikeOut() ? 8 : 0);
    return {{QStringLiteral("Font.Name"), f.family()},
            {QStringLiteral("Font.Height"), QString::number(-qRound(f.pointSizeF() * 96.0 / 72.0))},
            {QStringLiteral("Font.Style"), QString::number(style)},
            {QStringLiteral("ParentFont"), QStringLiteral("False")}};
}

// The dialog opens with the first object's font, and the chosen one goes to all the selected
// objects as a single undo step. Cancelling sends no fontSelected, so nothing changes.
void TFrxDesigner::PickFont()
{
    const QStringList targets = m_doc.Selection();
    if (targets.isEmpty())
        return Say(QStringLiteral("Önce bir nesne seçin."));
    auto* dlg = new QFontDialog(FontOf(*m_doc.Object(targets.front())), this);
    dlg->setAttribute(Qt::WA_DeleteOnClose);
    dlg->setWindowTitle(QStringLiteral("Yazı Tipi"));
    connect(dlg, &QFontDialog::fontSelected, this, [this, targets](const QFont& f) { m_doc.SetProperties(targets, FontProps(f)); });
    dlg->open();
}

// `prop` is the attribute to set, "Color" for the fill or "Font.Color" for the text. The first
// object's colour is the starting point, black when its value gives none.
void TFrxDesigner::PickColor(const QString& prop)
{
    const QStringList targets = m_doc.Selection();
    if (targets.isEmpty())
        return Say(QStringLiteral("Önce bir nesne seçin."));
    auto* dlg = new QColorDialog(FrxColorFromValue(m_doc.Object(targets.front())->Prop(prop), Qt::black), this);
    dlg->setAttribute(Qt::WA_DeleteOnClose);
    dlg->setWindowTitle(prop == QLatin1String("Color") ? QStringLiteral("Dolgu Rengi") : QStringLiteral("Yazı Rengi"));
    connect(dlg, &QColorDialog::colorSelected, this,
            [this, targets, prop](const QColor& c) { m_doc.SetProperty(targets, prop, FrxColorToValue(c)); });
    dlg->open();
}

// Opens the editor that fits the one selected object and returns it, or null with a message when
// there is none. The dialog deletes itself on closing, so the pointer holds just until then.
QDialog* TFrxDesigner::EditContent()
{
    const QList<TFrxObject*> selected = m_doc.SelectedObjects();
    TFrxEditorData data;
    // The program's datasets come first, and those of the layout follow unless already present in
    // another case.
    data.Datasets = m_options.Fields.keys();
    for (const QString& d : m_doc.DatasetNames())
        if (!data.Datasets.contains(d, Qt::CaseInsensitive))
            data.Datasets << d;
    data.Fields = [this](const QString& dataset) { return FieldsOf(dataset); };
    // The editors work on one object, so several selected ones count as none.
    const QString name = selected.size() == 1 ? selected.front()->Name() : QString();
    QDialog* dlg = name.isEmpty() ? nullptr : FrxChartEditor(this, m_doc, name, data);
    // An editor returns null for an object that is not its kind, so the chart editor is tried
    // first and then the map editor.
    if (!dlg && !name.isEmpty())
        dlg = FrxMapEditor(this, m_doc, name, data);
    if (!dlg) {
        Say(QStringLiteral("Önce bir grafik ya da harita seçin."));
        return nullptr;
    }
    dlg->setAttribute(Qt::WA_DeleteOnClose);
    // Within the designer's screen, however small.
    if (const QScreen* screen = this->screen())
        dlg->resize(dlg->size().boundedTo(screen->availableGeometry().size() * 9 / 10));
    dlg->open();
    return dlg;
}

// ---- data ----------------------------------------------------------------------------

QStringList TFrxDesigner::FieldsOf(const QString& dataset) const
{
    // A dataset the program describes wins over what the layout says about it, even when the
    // program's list is empty.
    for (auto it = m_options.Fields.cbegin(); it != m_options.Fields.cend(); ++it)
        if (it.key().compare(dataset, Qt::CaseInsensitive) == 0)
            return it.value();
    // The fields a layout's own query or dataset item lists.
    QStringList fields;
    // Searches the whole layout for objects known by this name, taken from "UserName" or, without
    // it, from "DataSetName". Their child elements "Field" or "item" name the fields by "Name" or,
    // failing that, "FieldName".
    for (TFrxObject* o : m_doc.Layout().Root()->AllObjects())
        if (o->Prop(QStringLiteral("UserName"), o->Prop(QStringLiteral("DataSetName"))).compare(dataset, Qt::CaseInsensitive) == 0)
            for (const auto& f : o->Children())
                if (f->ClassName() == QLatin1String("Field") || f->ClassName() == QLatin1String("item"))
                    if (const QString n = f->Prop(QStringLiteral("Name"), f->Prop(QStringLiteral("FieldName"))); !n.isEmpty())
                        fields << n;
    // Empty for a dataset nobody describes; callers then list it without fields.
    return fields;
}

void TFrxDesigner::BuildDataTree()
{
    auto* dock = new QDockWidget(QStringLiteral("Veri"), this);
    dock->setObjectName(QStringLiteral("Veri"));
    m_dataTree = new TDataTree;
    m_dataTree->setAccessibleName(QStringLiteral("Veri ağacı"));
    m_dataTree->setHeaderLabel(QStringLiteral("Veri kümeleri, değişkenler, fonksiyonlar"));
    m_dataTree->setDragEnabled(true);
    // Things can be dragged out of the tree, but nothing can be dropped into it.
    m_dataTree->setDragDropMode(QAbstractItemView::DragOnly);
    dock->setWidget(m_dataTree);
    addDockWidget(Qt::LeftDockWidgetArea, dock);
    // A change can bring in or remove datasets and variables, so the tree is rebuilt after each
    // one. The constructor does the first filling.
    connect(&m_doc, &TFrxDesignDocument::Changed, this, &TFrxDesigner::RefreshDataTree);
}

void TFrxDesigner::RefreshDataTree()
{
    m_dataTree->clear();
    auto* sets = new QTreeWidgetItem(m_dataTree, {QStringLiteral("Veri Kümeleri")});
    // Joined in the same way as for the chart and map editors, so a dataset known to both the
    // program and the layout appears once.
    QStringList datasets = m_options.Fields.keys();
    for (const QString& d : m_doc.DatasetNames())
        if (!datasets.contains(d, Qt::CaseInsensitive))
            datasets << d;
    for (const QString& ds : datasets) {
        auto* item = new QTreeWidgetItem(sets, {ds});
        for (const QString& f : FieldsOf(ds)) {
            auto* field = new QTreeWidgetItem(item, {f});
            // These two roles make an item draggable: mimeData refuses items without the first. It
            // holds the parts split by a tab for the canvas, and the second holds the text as it
            // stands in a memo.
            field->setData(0, Qt::UserRole, QStringLiteral("%1\t%2").arg(ds, f));
            field->setData(0, Qt::UserRole + 1, QStringLiteral("[%1.\"%2\"]").arg(ds, f));
        }
    }
    auto* vars = new QTreeWidgetItem(m_dataTree, {QStringLiteral("Değişkenler")});
    for (const auto& [name, value] : m_doc.Layout().Variables())
        new QTreeWidgetItem(vars, {name});
    // Offered besides the layout's own variables, whatever these are.
    for (const char* sys : {"Date", "Time", "Page", "Page#", "TotalPages#", "Line#"})
        new QTreeWidgetItem(vars, {QLatin1String(sys)});
    auto* funcs = new QTreeWidgetItem(m_dataTree, {QStringLiteral("Fonksiyonlar")});
    for (const QString& f : kFunctions)
        new QTreeWidgetItem(funcs, {f});
    // The rebuilt items start folded, so the datasets and their fields are opened again here.
    // Variables and functions stay closed.
    sets->setExpanded(true);
    for (int i = 0; i < sets->childCount(); ++i)
        sets->child(i)->setExpanded(true);
}

// ---- script --------------------------------------------------------------------------

void TFrxDesigner::BuildScriptTab()
{
    auto* box = new QWidget;
    auto* lay = new QVBoxLayout(box);
    // From here on the box holds a text of its own, which reaches the document through applyScript
    // or when saving, previewing or closing.
    m_script = new QPlainTextEdit(ToEditor(m_doc.Layout().ScriptText()));
    m_script->setAccessibleName(QStringLiteral("Betik"));
    m_script->setLineWrapMode(QPlainTextEdit::NoWrap);
    QFont mono(QStringLiteral("Monospace"));
    // Lets Qt pick another fixed-width font where no family of that name is installed.
    mono.setStyleHint(QFont::TypeWriter);
    m_script->setFont(mono);
    lay->addWidget(m_script, 3);
    auto* row = new QHBoxLayout;
    auto* check = new QPushButton(QStringLiteral("Sözdizimini Denetle"));
    auto* apply = new QPushButton(QStringLiteral("Betiği Uygula"));
    row->addWidget(check);
    row->addWidget(apply);
    row->addStretch();
    lay->addLayout(row);
    m_scriptProblems = new QListWidget;
    m_scriptProblems->setAccessibleName(QStringLiteral("Betik denetimi ve olaylar"));
    lay->addWidget(m_scriptProblems, 1);
    auto applyScript = [this] {
        const QString text = FromEditor(m_script->toPlainText());
        // The second comparison ignores line ends. A script stored as "a\nb" becomes "a\r\nb" in
        // `text` and so differs from the layout, but the user has changed nothing and no undo step
        // is made.
        if (text != m_doc.Layout().ScriptText() && ToEditor(m_doc.Layout().ScriptText()) != m_script->toPlainText()) {
            m_refreshing = true;
            m_doc.SetScript(text);
            m_refreshing = false;
        }
    };
    connect(apply, &QPushButton::clicked, this, applyScript);
    connect(check, &QPushButton::clicked, this, [this] {
        // The list is rebuilt in three parts: the verdict, the problems, and a line for each
        // non-empty property whose name starts with "On".
        m_scriptProblems->clear();
        // Units are read beside the layout's file, as the engine reads them.
        const QString folder = m_options.FilePath.isEmpty() ? QString() : QFileInfo(m_options.FilePath).absolutePath();
        // Checks what is in the box, applied or not, with the line ends it will have in the
        // layout.
        const QStringList problems = CheckScript(FromEditor(m_script->toPlainText()), folder);
        m_scriptProblems->addItem(problems.isEmpty() ? QStringLiteral("Betik doğru.") : QStringLiteral("Betikte hata var:"));
        m_scriptProblems->addItems(problems);
        // The objects' events and the routines they call.
        for (TFrxObject* o : m_doc.Layout().Root()->AllObjects())
            for (const auto& [name, value] : o->Props())
                if (name.startsWith(QLatin1String("On")) && !value.isEmpty())
                    m_scriptProblems->addItem(QStringLiteral("Olay: %1.%2 = %3").arg(o->Name(), name, value));
    });
    // Moving between the tabs applies the typed script, so the design page works on a layout that
    // already has it.
    connect(m_tabs, &QTabWidget::currentChanged, this, [applyScript](int) { applyScript(); });
    m_tabs->addTab(box, QStringLiteral("Betik"));
}

// ---- page ----------------------------------------------------------------------------

void TFrxDesigner::PageSettings()
{
    // Lets the user set paper, margins, orientation and printer kind. The boxes are filled from
    // the page now, and on OK the differences go to the document together.
    TFrxPage* page = m_canvas->CurrentPage();
    if (!page)
        return;
    auto* dlg = new QDialog(this);
    dlg->setAttribute(Qt::WA_DeleteOnClose);
    dlg->setWindowTitle(QStringLiteral("Sayfa Ayarları"));
    auto* form = new QFormLayout(dlg);
    auto* paper = new QComboBox;
    paper->setAccessibleName(QStringLiteral("Kağıt"));
    for (const TPaper& p : kPapers)
        paper->addItem(QString::fromUtf8(p.Caption));
    // One decimal is shown, so a value may be rounded for display; the test on OK allows for that.
    auto spin = [](double value, double max) {
        auto* s = new QDoubleSpinBox;
        s->setRange(0, max);
        s->setDecimals(1);
        s->setSuffix(QStringLiteral(" mm"));
        s->setValue(value);
        return s;
    };
    auto* width = spin(page->PaperWidthMm(), 2000);
    auto* height = spin(page->PaperHeightMm(), 5000);
    auto* orientation = new QComboBox;
    orientation->addItems({QStringLiteral("Dikey"), QStringLiteral("Yatay")});
    orientation->setCurrentIndex(page->Landscape() ? 1 : 0);
    auto* left = spin(page->LeftMarginMm(), 200);
    auto* right = spin(page->RightMarginMm(), 200);
    auto* top = spin(page->TopMarginMm(), 200);
    auto* bottom = spin(page->BottomMarginMm(), 200);
    // The user's own size stands unless an entry below fits.
    paper->setCurrentIndex(int(std::size(kPapers)) - 1);
    for (int i = 0; i < int(std::size(kPapers)) - 1; ++i) {
        // The shorter side is compared with the entry's width, so a page lying on its side is
        // found too: 297 by 210 gives 210 and 297, which is A4. A roll 80 wide and 1200 long fits
        // by its width alone.
        const double w = std::min(page->PaperWidthMm(), page->PaperHeightMm());
        if (std::abs(w - kPapers[i].Width) < 0.5
            && (kPapers[i].PaperSize == 256 || std::abs(std::max(page->PaperWidthMm(), page->PaperHeightMm()) - kPapers[i].Height) < 0.5)) {
            paper->setCurrentIndex(i);
            break;
        }
    }
    // PaperSize is written just when the choice differs from this one, so opening the dialog and
    // pressing OK leaves that attribute as it was.
    const int paperAtStart = paper->currentIndex();
    // Connected after the first choice has been set; otherwise opening the dialog would replace
    // the page's exact sizes with the entry's.
    connect(paper, &QComboBox::currentIndexChanged, dlg, [=](int i) {
        if (kPapers[i].Width <= 0)
            return;
        // The sizes are those of the page as it lies, so A4 in landscape gets width 297 and height
        // 210.
        const bool land = orientation->currentIndex() == 1;
        width->setValue(land ? kPapers[i].Height : kPapers[i].Width);
        height->setValue(land ? kPapers[i].Width : kPapers[i].Height);
    });
    // Turning the page swaps the two sizes and leaves the margins alone. The old width is kept
    // first, since the next line overwrites it.
    connect(orientation, &QComboBox::currentIndexChanged, dlg, [=](int) {
        const double w = width->value();
        width->setValue(height->value());
        height->setValue(w);
    });
    form->addRow(QStringLiteral("Kağıt"), paper);
    form->addRow(QStringLiteral("Genişlik"), width);
    form->addRow(QStringLiteral("Yükseklik"), height);
    form->addRow(QStringLiteral("Yön"), orientation);
    form->addRow(QStringLiteral("Sol kenar"), left);
    form->addRow(QStringLiteral("Sağ kenar"), right);
    form->addRow(QStringLiteral("Üst kenar"), top);
    form->addRow(QStringLiteral("Alt kenar"), bottom);
    // A dot-matrix page prints as the printer's own text: its objects stand on the
    // character grid (10 characters an inch), which the design page shows.
    auto* dotMatrix = new QCheckBox(QStringLiteral("Nokta vuruşlu yazıcı sayfası (karakter ızgarası)"));
    dotMatrix->setChecked(page->IsDotMatrix());
    form->addRow(QString(), dotMatrix);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("Tamam"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Vazgeç"));
    form->addRow(buttons);
    connect(buttons, &QDialogButtonBox::rejected, dlg, &QDialog::reject);
    // The page is kept by name, because the document can put a new object in its place while the
    // dialog is open.
    const QString pageName = page->Name();
    connect(buttons, &QDialogButtonBox::accepted, dlg, [=, this] {
        // Looked up at the moment of OK. A page that is gone or a name that now means something
        // else closes the dialog without a change.
        auto* now = dynamic_cast<TFrxPage*>(m_doc.Object(pageName));
        if (!now)
            return dlg->reject();
        // Only what the user changed is written: a value shown as it was stays as the
        // layout spells it.
        QList<QPair<QString, QString>> props;
        const std::pair<const char*, QDoubleSpinBox*> numbers[] = {
            {"PaperWidth", width}, {"PaperHeight", height}, {"LeftMargin", left},
            {"RightMargin", right}, {"TopMargin", top},     {"BottomMargin", bottom}};
        // In the same order as `numbers` above; the two are read by the same index, so an entry
        // added to one needs its partner in the other.
        const double was[] = {now->PaperWidthMm(), now->PaperHeightMm(), now->LeftMarginMm(),
                              now->RightMarginMm(), now->TopMarginMm(), now->BottomMarginMm()};
        // A margin of 10.04 is shown as 10.0 and differs by 0.04, so it is left alone. Typing 12
        // differs by 1.96 and is written as "12".
        for (size_t i = 0; i < std::size(numbers); ++i)
            if (std::abs(numbers[i].second->value() - was[i]) > 0.05)
                props << qMakePair(QString::fromLatin1(numbers[i].first), QString::number(numbers[i].second->value(), 'g', 10));
        if ((orientation->currentIndex() == 1) != now->Landscape())
            props << qMakePair(QStringLiteral("Orientation"),
                               orientation->currentIndex() == 1 ? QStringLiteral("poLandscape") : QStringLiteral("poPortrait"));
        if (paper->currentIndex() != paperAtStart)
            props << qMakePair(QStringLiteral("PaperSize"), QString::number(kPapers[paper->currentIndex()].PaperSize));
        // Properties and dot-matrix switch go in one call, so a single undo takes back the whole
        // dialog.
        m_doc.SetPageProps(now, props, QStringLiteral("Sayfa ayarları"), dotMatrix->isChecked());
        dlg->accept();
    });
    dlg->open();
}

// ---- save, preview, close ------------------------------------------------------------

bool TFrxDesigner::SaveLayout()
{
    // A script typed but not yet applied goes into the document first, so that it is part of the
    // bytes saved. Returns false, with the reason in the status line, when the layout was not
    // stored; closing and the text editor action then stop.
    if (m_script) {
        const QString text = FromEditor(m_script->toPlainText());
        if (ToEditor(m_doc.Layout().ScriptText()) != m_script->toPlainText())
            m_doc.SetScript(text);
    }
    const QByteArray bytes = m_doc.Save();
    try {
        // The caller's Save function takes precedence, even when a file path is set as well.
        if (m_options.Save) {
            m_options.Save(bytes);
        } else {
            if (m_options.FilePath.isEmpty())
                throw EFrxError(QStringLiteral("Tasarımın kaydedileceği yer belli değil."));
            // The file is replaced on commit alone, so a full disk or a short write leaves the
            // last saved layout in place.
            QSaveFile f(m_options.FilePath);
            if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit())
                throw EFrxError(QStringLiteral("Rapor tasarımı kaydedilemedi: %1 (%2)").arg(m_options.FilePath, f.errorString()));
        }
    } catch (const EFrxError& e) {
        Say(e.Message());
        return false;
    } catch (const std::exception& e) {
        // The Save function is the caller's own and may throw other exceptions than EFrxError,
        // which must not leave through the menu action.
        Say(QStringLiteral("Rapor tasarımı kaydedilemedi: %1").arg(QString::fromUtf8(e.what())));
        return false;
    }
    // Reached after a successful write alone; a failed one leaves the document marked as modified,
    // so closing still asks.
    m_doc.SetSaved();
    RefreshTitle();
    Say(m_options.FilePath.isEmpty() || m_options.Save ? QStringLiteral("Tasarım kaydedildi.")
                                                       : QStringLiteral("Tasarım kaydedildi: %1").arg(m_options.FilePath));
    emit Saved();
    return true;
}

// Runs the engine on the layout as it stands, saved or not, and shows the pages in a window of
// their own. Real data comes from PrepareReport, sample rows otherwise. Faults end as a message in
// the status line.
void TFrxDesigner::Preview()
{
    // The preview prints the document's script, so text waiting in the box is set first.
    if (m_script && ToEditor(m_doc.Layout().ScriptText()) != m_script->toPlainText())
        m_doc.SetScript(FromEditor(m_script->toPlainText()));
    // The report gets plain pointers to these datasets. Declared before it, they are destroyed
    // after it.
    std::vector<std::unique_ptr<TSampleDataset>> samples;
    try {
        TFrxReport fr;
        // The report reads saved bytes and so works on a copy: what the engine does while printing
        // leaves the edited layout untouched.
        fr.LoadFromBytes(m_doc.Save());
        // Sample data is used when there is no such function and also when it returns false.
        if (!m_options.PrepareReport || !m_options.PrepareReport(fr)) {
            QStringList datasets = m_options.Fields.keys();
            for (const QString& d : m_doc.DatasetNames())
                if (!datasets.contains(d, Qt::CaseInsensitive))
                    datasets << d;
            for (const QString& ds : datasets) {
                samples.push_back(std::make_unique<TSampleDataset>(FieldsOf(ds)));
                fr.SetDataset(ds, samples.back().get(), TFrxDatasetOpen::Never);
            }
        }
        // A report that was not prepared ends here with no window, and the texts of the last
        // preview are kept.
        if (!fr.Prepare())
            return;
        // Keeps the text objects of each prepared page, one list a page, in the order the engine
        // made them.
        m_previewTexts.clear();
        for (const TFrxPreparedPage& page : fr.PreparedPages()) {
            QStringList texts;
            for (const TFrxPreparedObject& o : page.Objects)
                if (o.Kind == TFrxPreparedObject::TKind::Text)
                    texts << o.Text;
            m_previewTexts << texts;
        }
        std::unique_ptr<QDialog> dlg = fr.CreatePreviewDialog(this);
        dlg->setAttribute(Qt::WA_DeleteOnClose);
        dlg->setObjectName(QStringLiteral("FrxDesignerPreview"));
        dlg->setWindowTitle(QStringLiteral("Önizleme - %1").arg(windowTitle().section(QStringLiteral(" - "), 1).remove(QStringLiteral(" *"))));
        // On the designer's screen, whatever its size.
        if (const QScreen* screen = this->screen()) {
            // At most nine tenths of the free screen, and centred in it: with 1280 by 800 free,
            // the window gets no larger than 1152 by 720.
            const QRect room = screen->availableGeometry();
            dlg->resize(dlg->size().boundedTo(QSize(room.width() * 9 / 10, room.height() * 9 / 10)));
            dlg->move(room.center() - QPoint(dlg->width() / 2, dlg->height() / 2));
        }
        dlg->show();
        // From here the window deletes itself when closed. Given up after it is shown, so an
        // exception in the steps before still frees it.
        dlg.release();
        Say(QStringLiteral("Önizleme: %1 sayfa.").arg(fr.PageCount()));
    } catch (const EFrxError& e) {
        Say(QStringLiteral("Önizleme hazırlanamadı: %1").arg(e.Message()));
    } catch (const std::exception& e) {
        Say(QStringLiteral("Önizleme hazırlanamadı: %1").arg(QString::fromUtf8(e.what())));
    }
}

// Decides whether the window may close, asking when there are changes.
void TFrxDesigner::closeEvent(QCloseEvent* e)
{
    // Brings a waiting script into the document, which marks it as modified; without this, a
    // change made in the script box alone would be lost without a question.
    if (m_script && ToEditor(m_doc.Layout().ScriptText()) != m_script->toPlainText())
        m_doc.SetScript(FromEditor(m_script->toPlainText()));
    if (!m_doc.Modified())
        return e->accept();
    const QString question = QStringLiteral("Tasarımda kaydedilmemiş değişiklikler var. Kaydedilsin mi?");
    int answer;
    // The answer is a number: above 0 saves, 0 closes without saving, below 0 stays. The caller's
    // Ask must keep to this; the message box's buttons are turned into the same numbers.
    if (m_options.Ask) {
        answer = m_options.Ask(question);
    } else {
        const auto b = QMessageBox::question(this, QStringLiteral("Rapor Tasarımcısı"), question,
                                             QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        answer = b == QMessageBox::Yes ? 1 : b == QMessageBox::No ? 0 : -1;
    }
    // A save that fails keeps the window open, so the changes are not lost with it.
    if (answer < 0 || (answer > 0 && !SaveLayout()))
        return e->ignore();
    e->accept();
}
