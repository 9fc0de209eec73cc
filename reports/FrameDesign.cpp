/*
 * Lets the user edit a report definition: its SQL, title, key field, grid columns, summaries, and
 * the FastReport and page designs stored with it. Load takes a TZnqReportDesigner it does not own,
 * fills the controls, and has ExecuteQuery run the SQL into Q, which m_model shows in cxGrid1.
 * Column edits go to FGridView and m_design first; storeLayout writes them into the definition, so
 * it has to run before saving, sending or building a FastReport design. FLoading, FDestroying and
 * m_fillingProps keep the controls' change signals from being taken for user edits. Work such as
 * the SQL wizard or the report run goes through the functions in FrameDesignHooks().
 */
#include "FrameDesign.h"

#include "DDSet.h"
#include "FSDM.h"
#include "FrxFormat.h"
#include "GridModel.h"
#include "Messages.h"
#include "PromptDialogs.h"
#include "SqlGuard.h"
#include "ZenkoraDB.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QRegularExpression>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QSplitter>
#include <QStringDecoder>
#include <QStyledItemDelegate>
#include <QSyntaxHighlighter>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QTextBlock>
#include <QToolButton>
#include <QVBoxLayout>
#include <QXmlStreamReader>

namespace {

// Marks clipboard text that CopySettings wrote. PasteEnabled looks for it at the start of the text
// and PasteSettings cuts its 12 characters off to get the report id, so both sides must use this
// one constant.
const QString kCopyPrefix = QStringLiteral("~copyReport:");
// These are shown in the property list and also compared there: applyProperty takes the exact text
// "Evet" as yes and any other text as no.
const QString kYes = QStringLiteral("Evet");
const QString kNo = QStringLiteral("Hayır");

// Pairs the text shown in the "Tip" row with the class name stored in a column's Properties. The
// name is held by address, so the table can be initialised before the QString objects themselves
// are constructed.
struct EditorType {
    const char* description;
    const QString* className;   // null: no editor
};
// The order here is the order of the choices in the "Tip" row. The first entry has no class, and
// picking it leaves the column without an editor.
const EditorType kEditorTypes[] = {
    {"", nullptr},
    {"Sayı", &CurrencyEditProperties},
    {"Tarih", &DateEditProperties},
    {"Açılan Liste", &LookupComboBoxProperties},
    {"İşaret Kutusu", &CheckBoxProperties},
    {"Metin", &TextEditProperties},
};

// Suggestions for the format rows. A format outside this list can be typed too, because showRows
// marks those rows as free text.
const QStringList& currencyFormats()
{
    static const QStringList l{"#,##0.00", "#,##0.00(A);#,##0.00(B);''", "#,##0.00 ;-#,##0.00 ;''",
                               "#,##0.00 TL;-#,##0.00 TL; ", "###0"};
    return l;
}
const QStringList& dateFormats()
{
    static const QStringList l{"dd.MM.yyyy", "dd.MM.yy", "dd.MMM.yyyy", "dd.MMMM.yyyy, ddd", "dd.MMMM.yyyy, dddd",
                               "yyyy-MM-dd"};
    return l;
}
// The position in this list is the stored DateKind: showColumnProperties reads the text by index
// and applyProperty stores the index of the text. Entry 1 makes DesignCellText add the time, so
// the order must not change.
const QStringList& dateKinds()
{
    static const QStringList l{"ckTarih", "ckTarihSaat"};
    return l;
}
// By kind value 0..5.
const QStringList& summaryKindNames()
{
    static const QStringList l{"Yok", "Toplam", "En Az", "En Çok", "Adet", "Ortalama"};
    return l;
}
// Alignment values in list order, with their descriptions.
const int kAlignValues[3] = {0, 2, 1};
// Runs parallel to kAlignValues: the list shows left, centre, right while the stored values are 0,
// 2, 1. Picking the second name therefore stores 2, which ShowAsEditor draws centred.
const char* const kAlignNames[3] = {"SolaDayalı", "Ortalı", "SağaDayalı"};

// The index in these three arrays is the summary position used throughout: 0 footer, 1 group
// footer, 2 group. It also indexes SummaryKind and SummaryFormat of a column. The row captions
// double as the keys applyProperty compares with, so a caption changed here changes what it
// recognises.
const char* const kKindRows[3] = {"DipHesaplama", "GrupDipHesaplama", "GrupHesaplama"};
const char* const kFormatRows[3] = {"DipFormat", "GrupDipFormat", "GrupFormat"};
const char* const kSummaryHeads[3] = {" Dip Toplam", " Grup Dip Toplam", " Grup Toplam"};

// The reverse of editorClass, for showing a column's stored class. A class that is not in the
// table gives an empty text, the same as a column without an editor.
QString editorDescription(const QString& className)
{
    for (const EditorType& t : kEditorTypes)
        if (t.className && *t.className == className)
            return QString::fromUtf8(t.description);
    return QString();
}
// The class name of a description (or of a class name given as it is); empty for none.
QString editorClass(const QString& text)
{
    // The entry without a class has to be skipped before its pointer is read. "Tarih" gives
    // DateEditProperties, and so does that class name itself; the empty description and unknown
    // texts fall through to the empty result, which removes the editor.
    for (const EditorType& t : kEditorTypes) {
        if (!t.className)
            continue;
        if (text == QString::fromUtf8(t.description) || text == *t.className)
            return *t.className;
    }
    return QString();
}

// Accepts the name of a kind or its number: "Adet" gives 4 and "3" gives 3. Anything else, such as
// "9" or a misspelt name, gives 0, which means no summary.
int summaryKindOf(const QString& text)
{
    const int at = int(summaryKindNames().indexOf(text));
    if (at >= 0)
        return at;
    bool ok = false;
    const int n = text.toInt(&ok);
    return ok && n >= 0 && n <= 5 ? n : 0;
}

QString missingPart(const QString& what)
{
    return QStringLiteral("%1 kullanılamıyor: bu bölüm programa bağlanmamış.").arg(what);
}

// Attributes of a FastReport design that carry a query's text.
bool isQueryAttribute(QStringView name)
{
    // Matches the attribute "SQL" and names that continue it after a dot, in any letter case. A
    // name such as "SQLSchema" does not match, since the dot is required.
    return name.compare(u"SQL", Qt::CaseInsensitive) == 0 || name.startsWith(u"SQL.", Qt::CaseInsensitive);
}

// --- SQL highlighting -----------------------------------------------------------------------

class TDesignSqlHighlighter : public QSyntaxHighlighter {
public:
    // Passing the document to the base class makes it the highlighter's parent, so the document
    // deletes it; the memo's constructor keeps no pointer to it.
    explicit TDesignSqlHighlighter(QTextDocument* doc) : QSyntaxHighlighter(doc)
    {
        m_keyword.setForeground(QColor(0, 0, 160));
        m_keyword.setFontWeight(QFont::Bold);
        m_string.setForeground(QColor(160, 0, 0));
        m_comment.setForeground(QColor(0, 128, 0));
        m_comment.setFontItalic(true);
        m_number.setForeground(QColor(128, 0, 128));
    }

protected:
    void highlightBlock(const QString& text) override
    {
        static const QRegularExpression words(
            QStringLiteral("\\b(SELECT|FROM|WHERE|AND|OR|NOT|IN|IS|NULL|AS|ON|JOIN|LEFT|RIGHT|INNER|OUTER|FULL|"
                           "CROSS|GROUP|BY|ORDER|HAVING|UNION|ALL|DISTINCT|TOP|PERCENT|CASE|WHEN|THEN|ELSE|END|"
                           "LIKE|BETWEEN|EXISTS|WITH|NOLOCK|ASC|DESC|INSERT|UPDATE|DELETE|INTO|VALUES|SET|"
                           "SUM|COUNT|MIN|MAX|AVG|ISNULL|CONVERT|CAST|DATEADD|DATEDIFF|GETDATE)\\b"),
            QRegularExpression::CaseInsensitiveOption);
        static const QRegularExpression numbers(QStringLiteral("\\b\\d+(\\.\\d+)?\\b"));
        // Words and numbers are coloured over the whole line without regard to quotes. The scan
        // further down then paints over those that turn out to lie inside a string or a comment.
        for (auto it = words.globalMatch(text); it.hasNext();) {
            const auto m = it.next();
            setFormat(int(m.capturedStart()), int(m.capturedLength()), m_keyword);
        }
        for (auto it = numbers.globalMatch(text); it.hasNext();) {
            const auto m = it.next();
            setFormat(int(m.capturedStart()), int(m.capturedLength()), m_number);
        }
        // Strings and comments last: what is inside them is neither a word nor a number.
        // State 1: inside a block comment carried over from the previous line.
        int i = 0;
        int start = 0;
        bool inComment = previousBlockState() == 1;
        // Set before the scan so that the early return at a line comment leaves the line closed.
        // Strings are not carried over: one left open is coloured to the end of its own line only.
        setCurrentBlockState(0);
        const int n = int(text.size());
        while (i < n) {
            if (inComment) {
                const int close = int(text.indexOf(QLatin1String("*/"), i));
                const int end = close < 0 ? n : close + 2;
                setFormat(start, end - start, m_comment);
                if (close < 0) {
                    setCurrentBlockState(1);
                    return;
                }
                inComment = false;
                i = end;
                continue;
            }
            const QChar c = text[i];
            if (c == u'-' && i + 1 < n && text[i + 1] == u'-') {
                setFormat(i, n - i, m_comment);
                return;
            }
            if (c == u'/' && i + 1 < n && text[i + 1] == u'*') {
                inComment = true;
                start = i;
                i += 2;
                continue;
            }
            if (c == u'\'') {
                int j = i + 1;
                while (j < n) {
                    if (text[j] == u'\'') {
                        // Two quotes in a row are an escaped quote, so 'a''b' is coloured as one
                        // string and not as two.
                        if (j + 1 < n && text[j + 1] == u'\'') {
                            j += 2;
                            continue;
                        }
                        break;
                    }
                    ++j;
                }
                // An unclosed string leaves j at n; without the limit the coloured length would
                // run one past the line's end.
                const int end = qMin(n, j + 1);
                setFormat(i, end - i, m_string);
                i = end;
                continue;
            }
            ++i;
        }
    }

private:
    QTextCharFormat m_keyword, m_string, m_comment, m_number;
};

// Makes a designer cell look as the column's editor would show it. A column without an editor
// keeps the text and alignment the base delegate chose.
void ShowAsEditor(const TZnqGridColumn& c, const QVariant& value, QStyleOptionViewItem& option)
{
    if (c.Properties.isEmpty())
        return;
    option.displayAlignment = Qt::AlignVCenter | (c.Alignment == 1   ? Qt::AlignRight
                                                  : c.Alignment == 2 ? Qt::AlignHCenter
                                                                     : Qt::AlignLeft);
    if (c.Properties == CheckBoxProperties) {
        // The check box stands in place of the value, so the text is cleared and the formatting
        // below is not reached.
        option.features |= QStyleOptionViewItem::HasCheckIndicator;
        option.checkState = DesignCellChecked(value) ? Qt::Checked : Qt::Unchecked;
        option.text.clear();
        return;
    }
    option.text = DesignCellText(c, value, option.text);
}

// Paints the columns picked for property edits as selected.
class TDesignSelectionDelegate : public QStyledItemDelegate {
public:
    TDesignSelectionDelegate(TfrmDesign* frame, QObject* parent) : QStyledItemDelegate(parent), m_frame(frame) {}
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        // The base call fills the option from the model first; everything after it only overrides
        // parts of it. Each early return therefore leaves an ordinary cell.
        QStyledItemDelegate::initStyleOption(option, index);
        const TZnqGridView* view = m_frame->GridView();
        if (!view)
            return;
        const auto* model = qobject_cast<const TDatasetTableModel*>(index.model());
        if (!model || index.column() >= model->Columns().size())
            return;
        const int at = view->ColumnByField(model->Columns()[index.column()].field);
        if (at < 0)
            return;
        const TZnqGridColumn& c = view->Columns[at];
        ShowAsEditor(c, index.data(Qt::EditRole), *option);
        // Selection is looked up by column name in the frame's own list. The highlight thus covers
        // the whole column, whatever cells the table view itself has selected.
        if (m_frame->SelectedColumnNames().contains(c.Name)) {
            option->backgroundBrush = option->palette.brush(QPalette::Highlight);
            option->palette.setColor(QPalette::Text, option->palette.color(QPalette::HighlightedText));
        }
    }

private:
    TfrmDesign* m_frame;
};

// The property list's editor: a combo for rows that offer values (editable where the
// row takes free text too), a line edit otherwise.
class TDesignPropertyDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // Item data roles that showRows fills and createEditor reads. Choices decide between a combo
    // and a line edit; the free text flag decides whether the combo accepts typing.
    static constexpr int ChoicesRole = Qt::UserRole + 1;
    static constexpr int FreeTextRole = Qt::UserRole + 2;

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const QStringList choices = index.data(ChoicesRole).toStringList();
        if (choices.isEmpty())
            return QStyledItemDelegate::createEditor(parent, option, index);
        auto* box = new QComboBox(parent);
        box->addItems(choices);
        box->setEditable(index.data(FreeTextRole).toBool());
        return box;
    }
    // A combo that is not editable can show only an entry of its list. For a stored value outside
    // the choices it stays on its first entry, because setCurrentText finds no match.
    void setEditorData(QWidget* editor, const QModelIndex& index) const override
    {
        if (auto* box = qobject_cast<QComboBox*>(editor)) {
            box->setCurrentText(index.data().toString());
            return;
        }
        QStyledItemDelegate::setEditorData(editor, index);
    }
    // Writing the combo's text to the model raises cellChanged on the property list, and from
    // there propertyItemChanged applies the value to the columns.
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override
    {
        if (auto* box = qobject_cast<QComboBox*>(editor)) {
            model->setData(index, box->currentText());
            return;
        }
        QStyledItemDelegate::setModelData(editor, model, index);
    }
};

} // namespace

// --- Hooks and checks ----------------------------------------------------------------------------

TFrameDesignHooks& FrameDesignHooks()
{
    // One set of hooks for the whole process, created at the first call. Load and doSave skip an
    // empty page design hook silently; the commands test theirs through hookMissing, which tells
    // the user.
    static TFrameDesignHooks hooks;
    return hooks;
}

// Decides whether a stored layout is text of the INI kind: sections in brackets holding name=value
// lines. "[A]" followed by "x=1" passes, "x=1" without a section before it does not. An empty
// layout counts as readable, since a new report has none. The caller's bytes are not changed.
bool IsReadableGridLayout(const QByteArray& bytes)
{
    QByteArray data = bytes;
    if (data.startsWith("\xEF\xBB\xBF"))
        data.remove(0, 3);
    if (data.trimmed().isEmpty())
        return true;
    // A zero byte is valid UTF-8, so the decoder below would not reject it. Binary data and UTF-16
    // text are turned away here.
    if (data.contains('\0'))
        return false;
    // Stateless makes a character cut off at the end of the data an error instead of leaving it
    // waiting for more input. The decoding happens when the result becomes a QString, so hasError
    // has to be asked after that line.
    QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    const QString text = utf8.decode(data);
    if (utf8.hasError())
        return false;
    bool sectionSeen = false;
    for (QString line : text.split(u'\n')) {
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(u';'))
            continue;
        if (line.startsWith(u'[') && line.endsWith(u']')) {
            sectionSeen = true;
            continue;
        }
        if (!sectionSeen || !line.contains(u'='))
            return false;
    }
    // Text made up of comment lines alone gets here without a section and is not taken for a
    // layout.
    return sectionSeen;
}

// Returns the reason a fetched report must not be taken over, or an empty text when there is none.
// It checks the report's own SQL, the lookup queries of its grid columns and the queries in its
// FastReport design, and stops at the first one that IsReadOnlySelect refuses. Empty queries are
// passed over.
QString CentralReportRefusal(const TZnqReportDesigner& designer)
{
    QString why;
    const QString sql = designer.GetSql();
    if (!sql.trimmed().isEmpty() && !IsReadOnlySelect(sql, &why))
        return QStringLiteral("Raporun SQL'i: ") + why;

    // Lookup queries of the grid layout.
    TZnqReportDesigner& d = const_cast<TZnqReportDesigner&>(designer);
    // The layout is loaded into a scratch view because the lookup queries are found in its
    // columns. The view goes away with this block, and the frame's own grid is not touched.
    if (IsReadableGridLayout(d.GridDesign())) {
        TZnqGridView view;
        TZnqGridDesign design;
        design.GridDesign = d.GridDesign();
        LoadGridLayout(&view, design);
        for (const TZnqGridColumn& c : view.Columns) {
            if (c.Properties != LookupComboBoxProperties || c.HeaderHint.trimmed().isEmpty())
                continue;
            if (!IsReadOnlySelect(LookupSql(c), &why))
                return QStringLiteral("%1 sütununun sorgusu: %2").arg(c.Caption, why);
        }
    }

    // Queries inside the FastReport design.
    const QByteArray fr = d.FastReportDesign();
    // A design under 10 bytes counts as none, the same limit UpdateActions uses for offering to
    // create one. Larger ones are read element by element, so a query is found at any depth.
    if (fr.size() >= 10) {
        QXmlStreamReader xml(fr);
        while (!xml.atEnd()) {
            if (xml.readNext() != QXmlStreamReader::StartElement)
                continue;
            for (const QXmlStreamAttribute& a : xml.attributes()) {
                if (!isQueryAttribute(a.name()))
                    continue;
                const QString text = a.value().toString();
                if (!text.trimmed().isEmpty() && !IsReadOnlySelect(text, &why))
                    return QStringLiteral("FastReport tasarımındaki %1 sorgusu: %2").arg(xml.name().toString(), why);
            }
        }
        // A design that breaks off or is not well-formed XML was not read to its end, so it is
        // refused even if the queries seen so far were accepted.
        if (xml.hasError())
            return QStringLiteral("FastReport tasarımı okunamadı: ") + xml.errorString();
    }
    return QString();
}

// Null, blank, "0" and "false" in any letter case are unchecked. Everything else is checked, for
// example 1, -1 or "true".
bool DesignCellChecked(const QVariant& value)
{
    if (value.isNull())
        return false;
    const QString t = value.toString().trimmed();
    return !(t.isEmpty() || t == QLatin1String("0") || t.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0);
}

// Formats a value by the column's editor. The text the grid already had is given back for null,
// for a value that cannot be converted, for a number column without a format and for the other
// editor types.
QString DesignCellText(const TZnqGridColumn& c, const QVariant& value, const QString& plain)
{
    if (value.isNull())
        return plain;
    const TFrxFormatSettings fs;
    if (c.Properties == CurrencyEditProperties && !c.DisplayFormat.isEmpty()) {
        bool ok = false;
        const double d = value.toDouble(&ok);
        return ok ? FrxFormatFloat(c.DisplayFormat, d, fs) : plain;
    }
    if (c.Properties == DateEditProperties) {
        QDateTime dt = value.toDateTime();
        // Second try for a date that arrives as text in the database's usual form, when the
        // variant's own conversion did not give a valid date.
        if (!dt.isValid())
            dt = QDateTime::fromString(value.toString(), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        if (!dt.isValid())
            return plain;
        QString mask = c.DisplayFormat.isEmpty() ? fs.ShortDateFormat : c.DisplayFormat;
        // A date-and-time column gets its time even when the mask names only the date:
        // "dd.MM.yyyy" becomes "dd.MM.yyyy hh:nn", with nn for minutes. A mask that already
        // contains an h is left alone, so the time is not shown twice.
        if (c.DateKind == 1 && !mask.contains(u'h', Qt::CaseInsensitive))
            mask += QStringLiteral(" hh:nn");
        return FrxFormatDateTime(mask, dt, fs);
    }
    return plain;
}

// --- SQL editor -------------------------------------------------------------------------------------

class TDesignSqlGutter : public QWidget {
public:
    explicit TDesignSqlGutter(TDesignSqlMemo* memo) : QWidget(memo), m_memo(memo) {}
    QSize sizeHint() const override { return QSize(m_memo->GutterWidth(), 0); }

protected:
    // The drawing is handed to the memo because the block geometry it needs, such as
    // firstVisibleBlock and contentOffset, is protected in QPlainTextEdit.
    void paintEvent(QPaintEvent* e) override { m_memo->paintGutter(e); }

private:
    TDesignSqlMemo* m_memo;
};

TDesignSqlMemo::TDesignSqlMemo(QWidget* parent) : QPlainTextEdit(parent)
{
    QFont f(QStringLiteral("Courier New"), 10);
    f.setStyleHint(QFont::Monospace);
    setFont(f);
    setLineWrapMode(QPlainTextEdit::NoWrap);
    new TDesignSqlHighlighter(document());
    m_gutter = new TDesignSqlGutter(this);
    connect(this, &QPlainTextEdit::blockCountChanged, this, [this] { setViewportMargins(GutterWidth(), 0, 0, 0); });
    // Keeps the line numbers in step with the text: dy is a scroll distance, and when it is 0 just
    // the repainted strip is refreshed.
    connect(this, &QPlainTextEdit::updateRequest, this, [this](const QRect& rect, int dy) {
        if (dy)
            m_gutter->scroll(0, dy);
        else
            m_gutter->update(0, rect.y(), m_gutter->width(), rect.height());
    });
    // blockCountChanged has not been raised for the initial empty document, so the first margin is
    // set by hand. Without it the text would start underneath the gutter.
    setViewportMargins(GutterWidth(), 0, 0, 0);
}

// Leaves room for at least three digits, so the text does not shift while a query grows to 999
// lines. At 1000 lines the loop counts four digits and the gutter becomes one digit wider.
int TDesignSqlMemo::GutterWidth() const
{
    int digits = 1;
    for (int n = qMax(1, blockCount()); n >= 10; n /= 10)
        ++digits;
    return 8 + fontMetrics().horizontalAdvance(QLatin1Char('9')) * qMax(3, digits);
}

// The gutter is a plain child widget outside any layout. It has to be placed over the left
// viewport margin again after each resize.
void TDesignSqlMemo::resizeEvent(QResizeEvent* e)
{
    QPlainTextEdit::resizeEvent(e);
    const QRect cr = contentsRect();
    m_gutter->setGeometry(QRect(cr.left(), cr.top(), GutterWidth(), cr.height()));
}

// Walks from the first visible line downward and stops at the lower edge of the area to repaint,
// so the cost depends on what is on screen and not on the length of the query. Block numbers start
// at 0, hence the 1 added.
void TDesignSqlMemo::paintGutter(QPaintEvent* e)
{
    QPainter p(m_gutter);
    p.fillRect(e->rect(), palette().color(QPalette::Window));
    p.setPen(palette().color(QPalette::PlaceholderText));
    QTextBlock block = firstVisibleBlock();
    int top = qRound(blockBoundingGeometry(block).translated(contentOffset()).top());
    while (block.isValid() && top <= e->rect().bottom()) {
        const int height = qRound(blockBoundingRect(block).height());
        if (block.isVisible())
            p.drawText(0, top, m_gutter->width() - 4, fontMetrics().height(), Qt::AlignRight,
                       QString::number(block.blockNumber() + 1));
        top += height;
        block = block.next();
    }
}

// --- Frame ------------------------------------------------------------------------------------------

TfrmDesign::TfrmDesign(QWidget* parent) : QWidget(parent), Q(std::make_unique<TDDSet>())
{
    setObjectName(QStringLiteral("frmDesign"));
    Q->setObjectName(QStringLiteral("Q"));
    m_model = new TDatasetTableModel(this);
    m_model->SetDataSet(Q.get());
    buildLayout();
    createActions();
    UpdateActions();
}

// Q is a member and is destroyed before the child objects, m_model among them. The model must let
// go of the dataset here, or it would hold a pointer to a deleted one. The flag keeps signals
// raised during the teardown from writing into the definition.
TfrmDesign::~TfrmDesign()
{
    FDestroying = true;
    m_model->SetDataSet(nullptr);
}

void TfrmDesign::buildLayout()
{
    FMemo = new TDesignSqlMemo(this);
    FMemo->setObjectName(QStringLiteral("FMemo"));
    txtReportTitle = new QLineEdit(this);
    txtReportTitle->setObjectName(QStringLiteral("txtReportTitle"));
    txtReportTitle->setAlignment(Qt::AlignCenter);
    txtReportId = new QLineEdit(this);
    txtReportId->setObjectName(QStringLiteral("txtReportId"));
    txtReportId->setReadOnly(true);
    btnReportId = new QToolButton(this);
    btnReportId->setObjectName(QStringLiteral("btnReportId"));
    btnReportId->setText(QStringLiteral("..."));
    cbKeyFields = new QComboBox(this);
    cbKeyFields->setObjectName(QStringLiteral("cbKeyFields"));
    cbKeyFields->setEditable(true);

    cxGrid1 = new QTableView(this);
    cxGrid1->setObjectName(QStringLiteral("cxGrid1"));
    cxGrid1->setModel(m_model);
    cxGrid1->setItemDelegate(new TDesignSelectionDelegate(this, cxGrid1));
    cxGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    cxGrid1->setSelectionBehavior(QAbstractItemView::SelectItems);
    cxGrid1->setContextMenuPolicy(Qt::CustomContextMenu);
    cxGrid1->horizontalHeader()->setContextMenuPolicy(Qt::CustomContextMenu);
    // Dragging headers is switched off so that a section's number stays equal to the column's
    // index in FGridView. Columns are moved by the two move actions, which change the list itself.
    cxGrid1->horizontalHeader()->setSectionsMovable(false);
    cxGrid1->installEventFilter(this);

    // The row number is the summary position: row 0 the footer, row 1 the group footer.
    // footerMenu, FooterText and refreshFooter pass it on as such without translating it.
    cxFooter = new QTableWidget(2, 0, this);
    cxFooter->setObjectName(QStringLiteral("cxFooter"));
    cxFooter->horizontalHeader()->hide();
    cxFooter->setVerticalHeaderLabels({QStringLiteral("Dip Toplam"), QStringLiteral("Grup Dip Toplam")});
    cxFooter->setEditTriggers(QAbstractItemView::NoEditTriggers);
    cxFooter->setContextMenuPolicy(Qt::CustomContextMenu);
    cxFooter->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    cxFooter->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Exactly two rows plus the frame, as the scroll bars are off. The hidden horizontal bar still
    // works and follows the grid's bar through the connection made below.
    cxFooter->setFixedHeight(cxFooter->verticalHeader()->defaultSectionSize() * 2 + 2 * cxFooter->frameWidth());
    // The footer's row titles take the room the grid's row numbers take.
    cxFooter->verticalHeader()->setFixedWidth(qMax(cxGrid1->verticalHeader()->sizeHint().width(), 96));
    cxGrid1->verticalHeader()->setFixedWidth(cxFooter->verticalHeader()->width());

    cxVerticalGrid1 = new QTableWidget(0, 2, this);
    cxVerticalGrid1->setObjectName(QStringLiteral("cxVerticalGrid1"));
    cxVerticalGrid1->horizontalHeader()->hide();
    cxVerticalGrid1->verticalHeader()->hide();
    cxVerticalGrid1->setColumnWidth(0, 82);
    cxVerticalGrid1->horizontalHeader()->setStretchLastSection(true);
    cxVerticalGrid1->setItemDelegateForColumn(1, new TDesignPropertyDelegate(cxVerticalGrid1));

    auto* side = new QWidget(this);
    auto* sideLayout = new QVBoxLayout(side);
    sideLayout->setContentsMargins(0, 0, 0, 0);
    sideLayout->addWidget(new QLabel(QStringLiteral("Rapor Id"), side));
    auto* idRow = new QHBoxLayout;
    idRow->addWidget(txtReportId);
    idRow->addWidget(btnReportId);
    sideLayout->addLayout(idRow);
    sideLayout->addWidget(new QLabel(QStringLiteral("Anahtar Alan"), side));
    sideLayout->addWidget(cbKeyFields);
    sideLayout->addWidget(cxVerticalGrid1, 1);

    auto* list = new QSplitter(Qt::Horizontal, this);
    auto* gridWithFooter = new QWidget(this);
    auto* gridLayout = new QVBoxLayout(gridWithFooter);
    gridLayout->setContentsMargins(0, 0, 0, 0);
    gridLayout->setSpacing(0);
    gridLayout->addWidget(cxGrid1, 1);
    gridLayout->addWidget(cxFooter);
    list->addWidget(gridWithFooter);
    list->addWidget(side);
    list->setStretchFactor(0, 3);
    list->setStretchFactor(1, 1);

    pages = new QTabWidget(this);
    pages->addTab(list, QStringLiteral("Liste"));
    // Cross-tab designs are carried with the definition; the report's preview shows them
    // and its cross-table page designs them over the report's rows.
    auto* pivot = new QLabel(QStringLiteral("Çapraz görünüm raporun önizlemesinde, \"Çapraz\" sayfasındaki \"Çapraz "
                                            "Tasarımı\" ile düzenlenir."),
                             this);
    pivot->setObjectName(QStringLiteral("Pivot"));
    pivot->setAlignment(Qt::AlignCenter);
    pages->addTab(pivot, QStringLiteral("Çapraz"));

    auto* lower = new QWidget(this);
    auto* lowerLayout = new QVBoxLayout(lower);
    lowerLayout->setContentsMargins(0, 0, 0, 0);
    lowerLayout->addWidget(txtReportTitle);
    lowerLayout->addWidget(pages, 1);

    auto* split = new QSplitter(Qt::Vertical, this);
    split->addWidget(FMemo);
    split->addWidget(lower);
    split->setStretchFactor(1, 3);
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->addWidget(split);

    // Typing goes straight into the definition. While Load fills the memo the flag blocks this,
    // since setPlainText raises the same signal as the user's typing.
    connect(FMemo, &QPlainTextEdit::textChanged, this, [this] {
        if (FDesigner && !FLoading && !FDestroying)
            FDesigner->SetReportSql(FMemo->toPlainText());
        UpdateActions();
    });
    connect(txtReportTitle, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (FDesigner && !FLoading && !FDestroying)
            FDesigner->SetReportCaption(text);
        UpdateActions();
    });
    connect(cbKeyFields, &QComboBox::currentTextChanged, this, [this](const QString& text) {
        if (FDesigner && !FLoading && !FDestroying)
            FDesigner->SetKeyFields(text);
        UpdateActions();
    });
    connect(btnReportId, &QToolButton::clicked, this, [this] { RunGuarded([this] { copyReportId(); }); });
    cxGrid1->viewport()->installEventFilter(this);
    connect(cxGrid1, &QTableView::clicked, this, [this](const QModelIndex& index) {
        // clicked arrives when the button is released, and by then Ctrl may already be up. The
        // modifiers are the ones eventFilter noted at the press.
        const bool ctrl = m_pressModifiers.testFlag(Qt::ControlModifier);
        RunGuarded([&] { ClickColumn(index.column(), ctrl); });
    });
    connect(cxGrid1, &QWidget::customContextMenuRequested, this, &TfrmDesign::cellMenu);
    connect(cxFooter, &QWidget::customContextMenuRequested, this, &TfrmDesign::footerMenu);
    connect(cxGrid1->horizontalScrollBar(), &QScrollBar::valueChanged, cxFooter->horizontalScrollBar(), &QScrollBar::setValue);
    // A width dragged by the user goes to the footer and to the column. Hiding a section also
    // raises this signal, with size 0; refreshGrid sets FLoading around its changes so that a
    // hidden column does not lose its stored width.
    connect(cxGrid1->horizontalHeader(), &QHeaderView::sectionResized, this, [this](int section, int, int size) {
        if (section < cxFooter->columnCount())
            cxFooter->setColumnWidth(section, size);
        if (FGridView && !FLoading && section < FGridView->Columns.size())
            FGridView->Columns[section].Width = size;
    });
    connect(cxVerticalGrid1, &QTableWidget::cellChanged, this, [this](int row, int column) {
        if (column == 1)
            propertyItemChanged(row);
    });
    // A double click on the caption of the "Sorgu" row, not on its value, runs the lookup query of
    // the focused column.
    connect(cxVerticalGrid1, &QTableWidget::cellDoubleClicked, this, [this](int row, int column) {
        const QTableWidgetItem* head = cxVerticalGrid1->item(row, 0);
        if (column == 0 && head && head->text() == QLatin1String("Sorgu"))
            RunGuarded([this] { FillLookupOfFocused(); });
    });
}

// Creates an action whose handler is run through RunGuarded and followed by UpdateActions, as a
// command often changes which others are available. A null handler makes an action that only
// carries a caption. addAction puts it in the widget's list, which UpdateActions loops over.
QAction* TfrmDesign::makeAction(const char* name, const QString& caption, void (TfrmDesign::*handler)())
{
    auto* a = new QAction(caption, this);
    a->setObjectName(QString::fromLatin1(name));
    if (handler)
        connect(a, &QAction::triggered, this, [this, handler] {
            RunGuarded([this, handler] { (this->*handler)(); });
            UpdateActions();
        });
    addAction(a);
    return a;
}

void TfrmDesign::createActions()
{
    AExecuteQuery = makeAction("AExecuteQuery", QStringLiteral("Çalıştır"), &TfrmDesign::doExecuteQuery);
    AHideAllColumns = makeAction("AHideAllColumns", QStringLiteral("Tüm Sütunları Gizle"), &TfrmDesign::doHideAll);
    AShowAllColumns = makeAction("AShowAllColumns", QStringLiteral("Tüm Sütunları Göster"), &TfrmDesign::doShowAll);
    AFocusPreColumn = makeAction("AFocusPreColumn", QStringLiteral("Önceki Sütun"), &TfrmDesign::doFocusPrev);
    AFocusNextColumn = makeAction("AFocusNextColumn", QStringLiteral("Sonraki Sütun"), &TfrmDesign::doFocusNext);
    AMoveColumnLeft = makeAction("AMoveColumnLeft", QStringLiteral("Sola Taşı"), &TfrmDesign::doMoveLeft);
    AMoveColumnRight = makeAction("AMoveColumnRight", QStringLiteral("Sağa Taşı"), &TfrmDesign::doMoveRight);
    AColCaption = makeAction("AColCaption", QString(), nullptr);
    AColFilterCaption = makeAction("AColFilterCaption", QStringLiteral("Tip Ata"), nullptr);
    ASaveReport = makeAction("ASaveReport", QStringLiteral("Kaydet"), &TfrmDesign::doSave);
    AResetColumns = makeAction("AResetColumns", QStringLiteral("Sütunları Sıfırla"), &TfrmDesign::doResetColumns);
    ASqlWizard = makeAction("ASqlWizard", QStringLiteral("Sql Sihirbazı"), &TfrmDesign::doSqlWizard);
    ABestFitAllColumns = makeAction("ABestFitAllColumns", QStringLiteral("En Uygun Genişlik"), &TfrmDesign::doBestFit);
    AShowAsFR = makeAction("AShowAsFR", QStringLiteral("FastReport Olarak Göster"), &TfrmDesign::doShowAsFR);
    ACreateFRDesing = makeAction("ACreateFRDesing", QStringLiteral("Varsayılan FastReport Tasarımını Lazer Formatta Oluştur"),
                                 &TfrmDesign::doCreateFRLaser);
    ACreateFRDesingDM = makeAction("ACreateFRDesingDM",
                                   QStringLiteral("Varsayılan FastReport Tasarımını Nokta Vuruşlu Formatta Oluştur"),
                                   &TfrmDesign::doCreateFRDotMatrix);
    ADesignFR = makeAction("ADesignFR", QStringLiteral("FastReport Tasarımını Aç..."), &TfrmDesign::doDesignFR);
    AClearFRDesign = makeAction("AClearFRDesign", QStringLiteral("FastReport Tasarımını Temizle"), &TfrmDesign::doClearFRDesign);
    APageSetup = makeAction("APageSetup", QStringLiteral("Sayfa Ayarları"), &TfrmDesign::doPageSetup);
    AShowGridPreview = makeAction("AShowGridPreview", QStringLiteral("Önizle"), &TfrmDesign::doGridPreview);
    ASaveToServer = makeAction("ASaveToServer", QStringLiteral("Sunucuya Gönder"), &TfrmDesign::doSaveToServer);
    AOpenRpr = makeAction("AOpenRpr", QStringLiteral("Rpr Dosyası Aç..."), &TfrmDesign::doOpenRpr);
    AShowReport = makeAction("AShowReport", QStringLiteral("Raporu Göster"), &TfrmDesign::doShowReport);
    AUpdateFromServer = makeAction("AUpdateFromServer", QStringLiteral("Sunucudan Güncelle"), &TfrmDesign::doUpdateFromServer);
    ACloneReport = makeAction("ACloneReport", QStringLiteral("Çoğalt"), &TfrmDesign::doClone);
}

// Everything is first switched by whether a definition is loaded, then the special cases narrow
// that down. With a FastReport design of 4 bytes, creating, opening and clearing are all enabled:
// under 10 bytes a new one may be created, and above 0 there is something to open or clear.
void TfrmDesign::UpdateActions()
{
    const bool has = FDesigner;
    const int frSize = has ? int(FDesigner->FastReportDesign().size()) : 0;
    for (QAction* a : actions())
        a->setEnabled(has);
    ASaveReport->setEnabled(has && FDesigner->isDesigned());
    ACreateFRDesing->setEnabled(has && frSize < 10);
    ACreateFRDesingDM->setEnabled(has && frSize < 10);
    ADesignFR->setEnabled(has && frSize > 0);
    AClearFRDesign->setEnabled(has && frSize > 0);
    AOpenRpr->setEnabled(has);
    const TZnqGridColumn* c = FGridView && m_focused >= 0 && m_focused < FGridView->Columns.size()
                                  ? &FGridView->Columns[m_focused]
                                  : nullptr;
    AColCaption->setText(c ? c->Caption : QString());
    AColFilterCaption->setText(c && !c->Properties.isEmpty() ? c->Properties : QStringLiteral("Tip Ata"));
}

// --- Loading and running -------------------------------------------------------------------------

void TfrmDesign::Load(TZnqReportDesigner* ADesigner)
{
    // Ends the loading state on each way out of Load: the early return without a definition, the
    // normal end and an exception from the query. The property list and the actions then match
    // whatever was loaded so far.
    struct Done {
        TfrmDesign* f;
        ~Done()
        {
            f->FLoading = false;
            f->showColumnProperties();
            f->UpdateActions();
        }
    } done{this};
    // Must be set before the controls are filled. Otherwise their change signals would write into
    // the definition and could mark it as edited just by being opened.
    FLoading = true;
    FSelectedCells.clear();
    m_focused = -1;
    // Another definition has nothing of a central copy waiting for its first save.
    if (ADesigner != FDesigner)
        m_confirmBeforeSave = false;
    FDesigner = ADesigner;
    m_columnsEdited = false;
    m_model->SetColumns({});
    FreeGridView(FGridView);
    m_design = TZnqGridDesign();
    if (!FDesigner) {
        FMemo->clear();
        txtReportTitle->clear();
        txtReportId->clear();
        return;
    }
    FMemo->setPlainText(FDesigner->ReportSql());
    txtReportTitle->setText(FDesigner->ReportCaption());
    txtReportId->setText(FDesigner->ReportIdText());
    Q->Close();
    Q->Connection = FDesigner->Cnn();
    m_design.GridDesign = FDesigner->GridDesign();
    // Judged once from the stored bytes. While an unreadable layout is being kept, applyLayout
    // does not load it and storeLayout does not overwrite it.
    m_foreignLayout = !IsReadableGridLayout(m_design.GridDesign);
    if (m_foreignLayout)
        ShowMsg(QStringLiteral("Raporun kayıtlı grid görünümü bu programca okunamadı. Sütunlar değiştirilmedikçe "
                               "kayıtlı görünüm olduğu gibi saklanır."));
    FGridView = CreateServerModeViewOn(this, Q.get());
    setupView();
    applyLayout();
    if (FrameDesignHooks().LoadPageDesign)
        FrameDesignHooks().LoadPageDesign(FDesigner->PreviewDesign());
    // The stored layout was applied to the view above, so the storeLayout inside this call writes
    // back the columns just loaded. An error in the query leaves Load here, after the definition
    // is already set.
    ExecuteQuery();
    removeFieldlessColumns();
    refreshGrid();
}

void TfrmDesign::setupView()
{
    if (FGridView)
        FGridView->setObjectName(QStringLiteral("cxGrid1DBTableView1"));
}

// Lays the settings held in m_design over the view's columns. ExecuteQuery relies on it to bring
// captions, widths and the rest back after the columns were matched to the new fields.
void TfrmDesign::applyLayout()
{
    if (!FGridView || KeepsForeignLayout())
        return;
    // The view's own summary kinds come from the layout; the items are the definition's.
    LoadGridLayout(FGridView, m_design);
}

// Copies the view's columns into m_design and from there into the definition. A view without
// columns is not stored, because that would replace a good layout with an empty one, for instance
// before the first successful query.
void TfrmDesign::storeLayout()
{
    if (!FDesigner || !FGridView || FGridView->Columns.isEmpty() || KeepsForeignLayout())
        return;
    SaveGridLayout(FGridView, m_design);
    FDesigner->GridDesign() = m_design.GridDesign;
    m_foreignLayout = false;
}

// Runs the memo's SQL and rebuilds the grid for its fields. Blank SQL just closes the dataset and
// leaves the columns as they are. Column edits survive a run because they are stored before the
// dataset is closed and applied again afterwards.
void TfrmDesign::ExecuteQuery()
{
    if (!FDesigner)
        return;
    const QString sql = ExpandBugunMacro(FMemo->toPlainText());
    if (sql.trimmed().isEmpty()) {
        Q->Close();
        Q->CommandText = sql;
        m_model->Refresh();
        return;
    }
    TZenkoraDB* cnn = FDesigner->Cnn();
    if (!cnn)
        throw EReportError(QStringLiteral("Rapor bağlantısı atanmamış."));
    // The field list first: an SQL that fails leaves the grid as it was.
    const QStringList fields = GetSqlFieldList(sql, *cnn);
    {
        // Clearing and refilling the combo raises currentTextChanged for each change of its text.
        // Without the flag the definition's key would be overwritten with an empty text or the
        // first field.
        QScopedValueRollback<bool> quiet(FLoading, true);
        cbKeyFields->clear();
        cbKeyFields->addItems(fields);
        const QString key = FDesigner->KeyFields();
        const bool known = fields.contains(key, Qt::CaseInsensitive);
        // The grid needs a key; the definition keeps its own until "Anahtar Alan" changes.
        m_gridKey = known ? key : fields.value(0);
        cbKeyFields->setCurrentText(known ? key : QString());
    }
    // Has to come before the columns are matched to the new fields: applyLayout below reads from
    // m_design, so edits not stored by now would be undone by it.
    storeLayout();

    // The model drops its columns before the dataset's fields are cleared, since it hands out the
    // fields belonging to its columns.
    m_model->SetColumns({});
    Q->Close();
    Q->ClearFields();
    Q->Connection = cnn;
    Q->CommandText = sql;
    Q->Open();
    PrettifyFieldLabels(*Q);
    if (!FGridView) {
        FSelectedCells.clear();
        FGridView = CreateServerModeViewOn(this, Q.get());
        SyncGridColumns(*FGridView);
        setupView();
        applyLayout();
    } else {
        SyncGridColumns(*FGridView);
    }
    FGridView->SetDataSet(Q.get());
    applyLayout();
    PrettifyColumnCaptions(*FGridView);
    PrepareLookupColumns(*FGridView, *cnn);
    removeFieldlessColumns();
    // The new query may have fewer columns than the old one. A focus on index 5 becomes 2 when
    // three columns remain, and -1 when none do, which focusedColumn treats as no column.
    if (m_focused >= FGridView->Columns.size())
        m_focused = int(FGridView->Columns.size()) - 1;
    refreshGrid();
}

// Removes columns without a field name and, while the dataset is open, those whose field the query
// does not return. With a closed dataset the second test is left out, as it would throw away
// columns that are merely not loaded.
void TfrmDesign::removeFieldlessColumns()
{
    if (!FGridView)
        return;
    // Counts downward so that a removal does not shift the columns still to be looked at. The name
    // leaves the selection first, because c refers into the list and is no longer valid after
    // removeAt.
    for (int i = int(FGridView->Columns.size()) - 1; i >= 0; --i) {
        const TZnqGridColumn& c = FGridView->Columns[i];
        if (c.FieldName.isEmpty() || (Q->Active() && !Q->FindField(c.FieldName))) {
            FSelectedCells.removeAll(c.Name);
            FGridView->Columns.removeAt(i);
        }
    }
}

// Rebuilds the model's columns from FGridView and sets widths and visibility in the grid and the
// footer. Hidden columns are passed on too and then hidden, so one index means the same column in
// the view, the model, the grid and the footer.
void TfrmDesign::refreshGrid()
{
    QList<TGridColumn> cols;
    if (FGridView)
        for (const TZnqGridColumn& c : FGridView->Columns) {
            TGridColumn g;
            g.field = c.FieldName;
            g.caption = c.Caption;
            g.width = c.Width;
            g.visible = c.Visible;
            // The model computes the footer position alone. The group footer has no computed value
            // here; refreshFooter shows the name of its kind instead.
            g.summary = GridSummaryKind(c.SummaryKind[0]);
            g.footerFormat = c.SummaryFormat[0];
            cols << g;
        }
    {
        QScopedValueRollback<bool> quiet(FLoading, true);
        m_model->SetColumns(cols);
        m_model->Refresh();
        cxFooter->setColumnCount(int(cols.size()));
        for (int i = 0; i < cols.size(); ++i) {
            cxGrid1->setColumnHidden(i, !cols[i].visible);
            cxGrid1->setColumnWidth(i, cols[i].width);
            cxFooter->setColumnHidden(i, !cols[i].visible);
            cxFooter->setColumnWidth(i, cols[i].width);
        }
    }
    refreshFooter();
    cxGrid1->viewport()->update();
    UpdateActions();
}

// Detaches the frame from its definition, for use before the owner deletes that definition. The
// memo and the title keep their text, but with FDesigner null their handlers have nothing to write
// to.
void TfrmDesign::FreeAll()
{
    QScopedValueRollback<bool> destroying(FDestroying, true);
    m_model->SetColumns({});
    Q->Close();
    FreeGridView(FGridView);
    FDesigner = nullptr;
    FSelectedCells.clear();
    m_focused = -1;
    m_design = TZnqGridDesign();
    cxVerticalGrid1->setRowCount(0);
    UpdateActions();
}

void TfrmDesign::SetDefaultReportType(TZnqReportTypes t)
{
    if (!FDesigner)
        return;
    FDesigner->SetDefaultReportType(t);
    FDesigner->SetDesigned(true);
    UpdateActions();
}

// Without a definition the answer is the grid type, so callers need no check of their own.
TZnqReportTypes TfrmDesign::GetDefatulReportType() const
{
    return FDesigner ? FDesigner->DefaultReportType() : TZnqReportTypes::tznqRTGrid;
}

void TfrmDesign::CustomizationPopupShow(QObject*)
{
    refreshGrid();
}

// Watches two objects: the viewport for the keys held at a mouse press, and the grid for focus.
// Events are observed and passed on, not consumed.
bool TfrmDesign::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == cxGrid1->viewport() && event->type() == QEvent::MouseButtonPress)
        m_pressModifiers = static_cast<QMouseEvent*>(event)->modifiers();
    // Entering the grid already counts as designing and enables saving. It does not set
    // m_columnsEdited, so looking at the grid is not taken for a change of the columns.
    if (watched == cxGrid1 && event->type() == QEvent::FocusIn && FDesigner && !FLoading && !FDestroying) {
        FDesigner->SetDesigned(true);
        UpdateActions();
    }
    return QWidget::eventFilter(watched, event);
}

// --- Columns ----------------------------------------------------------------------------------------

int TfrmDesign::columnIndexByName(const QString& name) const
{
    return FGridView ? FGridView->ColumnByName(name) : -1;
}

// Turns the selected names into current indexes, in the order they were picked. Names are kept
// because indexes would point to other columns after a move; a name no longer in the view is
// skipped.
QList<int> TfrmDesign::selectedIndexes() const
{
    QList<int> out;
    for (const QString& n : FSelectedCells) {
        const int at = columnIndexByName(n);
        if (at >= 0)
            out << at;
    }
    return out;
}

bool TfrmDesign::columnSelected(int column) const
{
    return FGridView && column >= 0 && column < FGridView->Columns.size() &&
           FSelectedCells.contains(FGridView->Columns[column].Name);
}

void TfrmDesign::cxGrid1Enter()
{
    if (FDesigner && !FLoading)
        FDesigner->SetDesigned(true);
}

bool TfrmDesign::SetFocusedColumnCaption(const QString& caption)
{
    TZnqGridColumn* column = focusedColumn();
    if (!column)
        return false;
    column->Caption = caption;
    setupView();
    return true;
}

TZnqGridColumn* TfrmDesign::focusedColumn()
{
    if (!FGridView || m_focused < 0 || m_focused >= FGridView->Columns.size())
        return nullptr;
    return &FGridView->Columns[m_focused];
}

// Moves the focus without touching the selection or the property list. An index out of range is
// ignored, so the previous focus stays.
void TfrmDesign::setFocused(int column)
{
    if (!FGridView || column < 0 || column >= FGridView->Columns.size())
        return;
    // The owner is told only about a real change. After a move the caller has already corrected
    // m_focused, so this call just brings the grid's current cell along and raises no callback.
    const bool changed = column != m_focused;
    m_focused = column;
    if (cxGrid1->model()->columnCount() > column) {
        const QModelIndex cur = cxGrid1->currentIndex();
        QScopedValueRollback<bool> quiet(FLoading, true);
        cxGrid1->setCurrentIndex(m_model->index(cur.isValid() ? cur.row() : 0, column));
    }
    if (changed && !FLoading && !FDestroying && OnFocusedColumnChanged)
        OnFocusedColumnChanged(focusedColumn());
    UpdateActions();
}

// Focus plus property list, for the previous and next commands. The selection stays as it was, so
// a following edit still goes to the columns picked by click.
void TfrmDesign::FocusColumn(int column)
{
    setFocused(column);
    showColumnProperties();
}

// A plain click makes the column the only selected one; with Ctrl it is added or taken out again.
// The column gets the focus in both cases, so after a Ctrl click that deselects it the property
// list still shows its values.
void TfrmDesign::ClickColumn(int column, bool ctrl)
{
    if (!FGridView || column < 0 || column >= FGridView->Columns.size())
        return;
    const QString name = FGridView->Columns[column].Name;
    if (ctrl) {
        if (FSelectedCells.contains(name))
            FSelectedCells.removeAll(name);
        else
            FSelectedCells << name;
    } else {
        FSelectedCells = QStringList{name};
    }
    setFocused(column);
    showColumnProperties();
    cxGrid1->viewport()->update();
}

// Call this for a change of the columns, not merely SetDesigned: the second flag records the edit,
// which is the case the message in Load names for no longer keeping an unreadable stored layout as
// it is.
void TfrmDesign::markChanged()
{
    if (FDesigner)
        FDesigner->SetDesigned(true);
    m_columnsEdited = true;
}

void TfrmDesign::doHideAll()
{
    if (!FGridView)
        return;
    for (TZnqGridColumn& c : FGridView->Columns)
        c.Visible = false;
    markChanged();
    refreshGrid();
}

void TfrmDesign::doShowAll()
{
    if (!FGridView)
        return;
    for (TZnqGridColumn& c : FGridView->Columns)
        c.Visible = true;
    markChanged();
    refreshGrid();
}

void TfrmDesign::doFocusPrev()
{
    if (m_focused > 0)
        FocusColumn(m_focused - 1);
}

void TfrmDesign::doFocusNext()
{
    if (FGridView && m_focused + 1 < FGridView->Columns.size())
        FocusColumn(m_focused + 1);
}

void TfrmDesign::doMoveLeft()
{
    if (!FGridView || m_focused <= 0)
        return;
    // The focus index is changed together with the list so that it keeps pointing to the moved
    // column. The selection needs no change, being held by name.
    FGridView->MoveColumn(m_focused, m_focused - 1);
    --m_focused;
    markChanged();
    refreshGrid();
    setFocused(m_focused);
}

void TfrmDesign::doMoveRight()
{
    if (!FGridView || m_focused < 0 || m_focused + 1 >= FGridView->Columns.size())
        return;
    FGridView->MoveColumn(m_focused, m_focused + 1);
    ++m_focused;
    markChanged();
    refreshGrid();
    setFocused(m_focused);
}

void TfrmDesign::doBestFit()
{
    if (!FGridView)
        return;
    cxGrid1->resizeColumnsToContents();
    // A hidden column reports width 0, and storing that would leave it without a width when it is
    // shown again.
    for (int i = 0; i < FGridView->Columns.size(); ++i)
        if (!cxGrid1->isColumnHidden(i))
            FGridView->Columns[i].Width = cxGrid1->columnWidth(i);
    markChanged();
}

// --- Property list ------------------------------------------------------------------------------

void TfrmDesign::showRows(const QList<PropRow>& rows)
{
    // Setting items raises cellChanged, which would apply every value being displayed as if the
    // user had typed it. propertyItemChanged returns while this flag is set.
    QScopedValueRollback<bool> filling(m_fillingProps, true);
    cxVerticalGrid1->setRowCount(0);
    cxVerticalGrid1->setRowCount(int(rows.size()));
    for (int i = 0; i < rows.size(); ++i) {
        const PropRow& r = rows[i];
        auto* head = new QTableWidgetItem(r.caption);
        head->setFlags(Qt::ItemIsEnabled);
        if (r.heading) {
            QFont f = head->font();
            f.setBold(true);
            head->setFont(f);
        }
        cxVerticalGrid1->setItem(i, 0, head);
        auto* value = new QTableWidgetItem(r.value);
        // SetPropertyValue checks the editable flag set here, so headings and read-only rows are
        // closed to code as well as to the user.
        value->setFlags(r.readOnly || r.heading ? Qt::ItemIsEnabled
                                                : Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable);
        // Empty choices give a plain line edit. The caption test below must match the format
        // captions in kFormatRows and "GörüntüBiçimi"; a format row renamed otherwise would accept
        // listed values only.
        value->setData(TDesignPropertyDelegate::ChoicesRole, r.choices);
        // Formats and kinds offer values; a format may also be typed.
        value->setData(TDesignPropertyDelegate::FreeTextRole, r.caption.contains(QLatin1String("Format")) ||
                                                                  r.caption == QStringLiteral("GörüntüBiçimi"));
        cxVerticalGrid1->setItem(i, 1, value);
    }
}

// The rows depend on the column's editor: 7 without one, 8 for text or a check box, 9 for a
// number, 10 for a date and 11 for a lookup. That is why a change of "Tip" asks for the list to be
// rebuilt.
void TfrmDesign::showColumnProperties()
{
    const TZnqGridColumn* c = focusedColumn();
    if (!c) {
        showRows({});
        return;
    }
    const QStringList yesNo{kYes, kNo};
    QList<PropRow> rows;
    rows << PropRow{QStringLiteral("Alan Adı"), c->FieldName, {}, true};
    rows << PropRow{QStringLiteral("Başlık"), c->Caption, {}};
    // Default values belong to the layout and not to the view's column. They are kept in m_design
    // under the column's name, and a column without one shows an empty value.
    rows << PropRow{QStringLiteral("VarsayılanDeğer1"), m_design.DefaultValues.value(c->Name), {}};
    rows << PropRow{QStringLiteral("VarsayılanDeğer2"), m_design.DefaultValues2.value(c->Name), {}};
    rows << PropRow{QStringLiteral("Görünürlük"), c->Visible ? kYes : kNo, yesNo};
    rows << PropRow{QStringLiteral("FiltredeOtomatikGörünür"), c->Tag == 1 ? kYes : kNo, yesNo};
    QStringList types;
    for (const EditorType& t : kEditorTypes)
        types << QString::fromUtf8(t.description);
    rows << PropRow{QStringLiteral("Tip"), editorDescription(c->Properties), types};
    if (!c->Properties.isEmpty()) {
        if (c->Properties == LookupComboBoxProperties) {
            rows << PropRow{QStringLiteral("Sorgu"), c->HeaderHint, {}};
            rows << PropRow{QStringLiteral("AnahtarAlan"), c->KeyFieldNames, {}};
            rows << PropRow{QStringLiteral("ListelenecekAlan"), c->ListFieldNames, {}};
        }
        QStringList aligns;
        QString align;
        for (int i = 0; i < 3; ++i) {
            aligns << QString::fromUtf8(kAlignNames[i]);
            if (kAlignValues[i] == c->Alignment)
                align = aligns.last();
        }
        rows << PropRow{QStringLiteral("Hizalama"), align, aligns};
        if (c->Properties == CurrencyEditProperties || c->Properties == DateEditProperties)
            rows << PropRow{QStringLiteral("GörüntüBiçimi"), c->DisplayFormat,
                            c->Properties == CurrencyEditProperties ? currencyFormats() : dateFormats()};
        if (c->Properties == DateEditProperties)
            rows << PropRow{QStringLiteral("Tür"), dateKinds().value(c->DateKind), dateKinds()};
    }
    showRows(rows);
}

// Replaces the column's rows with nine: a heading, a kind and a format for each of the three
// positions. It moves the focus too, because a later edit of the group rows goes to the focused
// column.
void TfrmDesign::ShowSummaryProperties(int column)
{
    if (!FGridView || column < 0 || column >= FGridView->Columns.size())
        return;
    setFocused(column);
    const TZnqGridColumn& c = FGridView->Columns[column];
    const QStringList formats = c.Properties == DateEditProperties       ? dateFormats()
                                : c.Properties == CurrencyEditProperties ? currencyFormats()
                                                                         : QStringList();
    QList<PropRow> rows;
    for (int p = 0; p < 3; ++p) {
        rows << PropRow{c.Name + QString::fromUtf8(kSummaryHeads[p]), QString(), {}, true, true};
        rows << PropRow{QString::fromLatin1(kKindRows[p]), summaryKindNames().value(c.SummaryKind[p]), summaryKindNames()};
        rows << PropRow{QString::fromLatin1(kFormatRows[p]), c.SummaryFormat[p], formats};
    }
    showRows(rows);
}

QStringList TfrmDesign::PropertyRows() const
{
    QStringList out;
    for (int i = 0; i < cxVerticalGrid1->rowCount(); ++i)
        out << cxVerticalGrid1->item(i, 0)->text();
    return out;
}

QString TfrmDesign::PropertyValue(const QString& row) const
{
    for (int i = 0; i < cxVerticalGrid1->rowCount(); ++i)
        if (cxVerticalGrid1->item(i, 0)->text() == row)
            return cxVerticalGrid1->item(i, 1)->text();
    return QString();
}

// Does from code what editing a cell does. An unknown or read-only row is ignored, and only the
// first row with that caption is used.
void TfrmDesign::SetPropertyValue(const QString& row, const QString& value)
{
    for (int i = 0; i < cxVerticalGrid1->rowCount(); ++i) {
        if (cxVerticalGrid1->item(i, 0)->text() != row)
            continue;
        QTableWidgetItem* item = cxVerticalGrid1->item(i, 1);
        if (!(item->flags() & Qt::ItemIsEditable))
            return;
        bool rebuild = false;
        {
            // The text is set quietly because applyProperty is called directly below; through
            // cellChanged the value would be applied a second time.
            QScopedValueRollback<bool> filling(m_fillingProps, true);
            item->setText(value);
        }
        applyProperty(row, value, rebuild);
        // The rows can be rebuilt at once here since no cell editor is open, whereas
        // propertyItemChanged has to queue the same step.
        if (rebuild)
            showColumnProperties();
        refreshGrid();
        return;
    }
}

void TfrmDesign::propertyItemChanged(int row)
{
    if (m_fillingProps || FLoading || FDestroying)
        return;
    const QString caption = cxVerticalGrid1->item(row, 0)->text();
    const QString value = cxVerticalGrid1->item(row, 1)->text();
    bool rebuild = false;
    RunGuarded([&] { applyProperty(caption, value, rebuild); });
    // The rows are remade after the editor has let go of the item it posted.
    if (rebuild)
        QMetaObject::invokeMethod(this, [this] { showColumnProperties(); }, Qt::QueuedConnection);
    refreshGrid();
}

// Writes one edited value to the columns it is meant for. Summary rows are recognised first and
// return early; all other rows go to the selected columns, so with three columns picked one new
// "Başlık" captions all three. rebuild is set when the set of rows itself has changed.
void TfrmDesign::applyProperty(const QString& row, const QString& value, bool& rebuild)
{
    if (!FGridView || !FDesigner)
        return;
    markChanged();
    for (int p = 0; p < 3; ++p) {
        const bool kindRow = row == QLatin1String(kKindRows[p]);
        const bool formatRow = row == QLatin1String(kFormatRows[p]);
        if (!kindRow && !formatRow)
            continue;
        QList<int> targets;
        // Group summaries go to the focused column alone. Footer and group footer summaries go to
        // the selection, and for the group footer the focused column joins it first.
        if (p == 2) {
            if (m_focused >= 0)
                targets << m_focused;
        } else {
            if (p == 1 && focusedColumn() && !columnSelected(m_focused))
                FSelectedCells << focusedColumn()->Name;
            targets = selectedIndexes();
        }
        for (int at : targets) {
            TZnqGridColumn& c = FGridView->Columns[at];
            if (kindRow)
                c.SummaryKind[p] = summaryKindOf(value);
            else
                c.SummaryFormat[p] = value;
        }
        syncSummaryItems(p);
        return;
    }
    for (int at : selectedIndexes()) {
        TZnqGridColumn& c = FGridView->Columns[at];
        if (row == QStringLiteral("Başlık")) {
            c.Caption = value;
        } else if (row == QStringLiteral("VarsayılanDeğer1")) {
            m_design.DefaultValues.insert(c.Name, value);
        } else if (row == QStringLiteral("VarsayılanDeğer2")) {
            m_design.DefaultValues2.insert(c.Name, value);
        } else if (row == QStringLiteral("Görünürlük")) {
            c.Visible = value == kYes;
        } else if (row == QStringLiteral("FiltredeOtomatikGörünür")) {
            c.Tag = value == kYes ? 1 : 0;
        } else if (row == QLatin1String("Tip")) {
            c.Properties = editorClass(value);
            rebuild = true;
        } else if (row == QStringLiteral("GörüntüBiçimi")) {
            c.DisplayFormat = value;
        } else if (row == QLatin1String("Hizalama")) {
            for (int i = 0; i < 3; ++i)
                if (value == QString::fromUtf8(kAlignNames[i]))
                    c.Alignment = kAlignValues[i];
        } else if (row == QLatin1String("Sorgu")) {
            c.HeaderHint = value;
        } else if (row == QLatin1String("AnahtarAlan")) {
            c.KeyFieldNames = value;
        } else if (row == QLatin1String("ListelenecekAlan")) {
            c.ListFieldNames = value;
        } else if (row == QStringLiteral("Tür")) {
            // An unknown text is not in the list and gives -1, which is raised to 0, the date
            // without time.
            c.DateKind = qMax(0, int(dateKinds().indexOf(value)));
        }
    }
}

// Brings the definition's summary items in line with the columns just changed. The target columns
// are worked out by the same rules as in applyProperty, so the two have to be changed together. An
// item is identified by column name and position.
void TfrmDesign::syncSummaryItems(int position)
{
    QList<int> targets;
    if (position == 2) {
        if (m_focused >= 0)
            targets << m_focused;
    } else {
        if (position == 1 && focusedColumn() && !columnSelected(m_focused))
            FSelectedCells << focusedColumn()->Name;
        targets = selectedIndexes();
    }
    QList<TZnqGridSumItem>& items = m_design.SummaryItems;
    for (int at : targets) {
        const TZnqGridColumn& c = FGridView->Columns[at];
        const int kind = c.SummaryKind[position];
        int found = -1;
        for (int i = 0; i < items.size(); ++i)
            if (items[i].ColumnName == c.Name && items[i].Position == position)
                found = i;
        // Kind 0 means no item at all. A format typed while the kind is 0 therefore stays on the
        // column, and is used once a kind is chosen and the item is created.
        if (kind == 0) {
            if (found >= 0)
                items.removeAt(found);
        } else if (found < 0) {
            items << TZnqGridSumItem::CreateItem(c.Name, c.SummaryFormat[position], kind, position);
        } else {
            items[found].Kind = kind;
            items[found].Format = c.SummaryFormat[position];
        }
    }
    // The footer rows show the new summaries (the grid's columns carry them).
    refreshGrid();
}

// Sets a footer (0) or group footer (1) kind from the menu; the group position is refused, as the
// footer table has no row for it. Unlike ClickColumn, Ctrl here only adds to the selection and
// does not take a column out.
void TfrmDesign::ChooseSummary(int column, int position, int kind, bool ctrl)
{
    if (!FGridView || column < 0 || column >= FGridView->Columns.size() || position < 0 || position > 1)
        return;
    setFocused(column);
    const QString name = FGridView->Columns[column].Name;
    if (ctrl) {
        if (!FSelectedCells.contains(name))
            FSelectedCells << name;
    } else if (!FSelectedCells.contains(name)) {
        FSelectedCells = QStringList{name};
    }
    markChanged();
    for (int at : selectedIndexes())
        FGridView->Columns[at].SummaryKind[position] = qBound(0, kind, 5);
    syncSummaryItems(position);
    ShowSummaryProperties(column);
    cxGrid1->viewport()->update();
}

void TfrmDesign::FillLookupOfFocused()
{
    TZnqGridColumn* c = focusedColumn();
    if (!c || !FDesigner || !FDesigner->Cnn() || c->Properties != LookupComboBoxProperties)
        return;
    // A scratch view holding a copy of this one column keeps the other columns' lookup queries
    // from being run again. Only the rows it found are copied back.
    TZnqGridView one;
    one.Columns << *c;
    PrepareLookupColumns(one, *FDesigner->Cnn());
    c->LookupRows = one.Columns.first().LookupRows;
}

// The numbers are the kinds of summaryKindNames; kind 3 merely has another label here. The entry
// without text stands for the separator. The group lets one entry be checked at a time, starting
// with the column's present kind.
void TfrmDesign::summaryMenu(QMenu* menu, int column, int position, bool ctrl)
{
    const struct {
        const char* text;
        int kind;
    } entries[] = {{"Toplam", 1}, {"En Az", 2}, {"En Fazla", 3}, {"Adet", 4}, {"Ortalama", 5}, {nullptr, -1}, {"Yok", 0}};
    auto* group = new QActionGroup(menu);
    for (const auto& e : entries) {
        if (!e.text) {
            menu->addSeparator();
            continue;
        }
        QAction* a = menu->addAction(QString::fromUtf8(e.text));
        a->setCheckable(true);
        a->setChecked(FGridView->Columns[column].SummaryKind[position] == e.kind);
        group->addAction(a);
        const int kind = e.kind;
        connect(a, &QAction::triggered, this, [=, this] {
            RunGuarded([&] { ChooseSummary(column, position, kind, ctrl); });
        });
    }
}

void TfrmDesign::footerMenu(const QPoint& pos)
{
    const QModelIndex at = cxFooter->indexAt(pos);
    if (!FGridView || !at.isValid() || at.column() >= FGridView->Columns.size())
        return;
    // Read before the menu opens, so that Ctrl counts as held at the right click and not at the
    // later choice of an entry.
    const bool ctrl = QApplication::keyboardModifiers().testFlag(Qt::ControlModifier);
    // The footer row's menu sets the footer's summary; the group footer row's, the
    // group footer's.
    QMenu menu(this);
    summaryMenu(&menu, at.column(), at.row(), ctrl);
    menu.exec(cxFooter->viewport()->mapToGlobal(pos));
}

QString TfrmDesign::FooterText(int column, int position) const
{
    const QTableWidgetItem* item = cxFooter->item(position, column);
    return item ? item->text() : QString();
}

// Fills row 0 with the computed footer value and row 1 with the name of the group footer's kind.
// The loop stops at the shorter of the two column lists, since it can be called while the table
// has not caught up with the view.
void TfrmDesign::refreshFooter()
{
    if (!FGridView)
        return;
    for (int c = 0; c < FGridView->Columns.size() && c < cxFooter->columnCount(); ++c) {
        const TZnqGridColumn& col = FGridView->Columns[c];
        const TField* f = m_model->FieldOfColumn(c);
        // The footer's value over the rows the designer shows; a group footer's kind.
        const QString footer = SummaryText(GridSummaryKind(col.SummaryKind[0]), m_model->Summary(c),
                                           f ? f->DataType() : TFieldType::ftFloat, col.SummaryFormat[0]);
        const QString group = col.SummaryKind[1] ? summaryKindNames().value(col.SummaryKind[1]) : QString();
        for (const auto& [row, text] : {qMakePair(0, footer), qMakePair(1, group)}) {
            auto* item = new QTableWidgetItem(text);
            item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            cxFooter->setItem(row, c, item);
        }
    }
}

void TfrmDesign::cellMenu(const QPoint& pos)
{
    QMenu menu(this);
    QAction* copy = menu.addAction(QStringLiteral("Tüm Ayarlamaları Kopyala"));
    QAction* paste = menu.addAction(QStringLiteral("Yapıştır"));
    copy->setEnabled(FDesigner);
    paste->setEnabled(PasteEnabled());
    connect(copy, &QAction::triggered, this, [this] { RunGuarded([this] { CopySettings(); }); });
    connect(paste, &QAction::triggered, this, [this] { RunGuarded([this] { PasteSettings(); }); });
    menu.exec(cxGrid1->viewport()->mapToGlobal(pos));
}

// --- Clipboard --------------------------------------------------------------------------------------

void TfrmDesign::copyReportId()
{
    if (!FDesigner)
        return;
    QGuiApplication::clipboard()->setText(QStringLiteral("ShowReport('%1')").arg(FDesigner->ReportIdText()));
    ShowMsg(QStringLiteral("Rapor Id bilgisi panoya kopyalandı."));
}

// Puts just the marked report id on the clipboard, not the settings. PasteSettings loads that
// report by its id, so edits that were not saved in the source report do not come along.
void TfrmDesign::CopySettings()
{
    if (FDesigner)
        QGuiApplication::clipboard()->setText(kCopyPrefix + FDesigner->ReportIdText());
}

bool TfrmDesign::PasteEnabled() const
{
    return FDesigner && QGuiApplication::clipboard()->text().startsWith(kCopyPrefix);
}

// Takes over the columns of the report named on the clipboard. The id is checked, the report is
// loaded into a scratch designer and its layout is tested for readability, all before the shown
// view is touched.
void TfrmDesign::PasteSettings()
{
    if (!PasteEnabled() || !FGridView)
        return;
    const QString tail = QGuiApplication::clipboard()->text().mid(kCopyPrefix.size());
    QString guid;
    try {
        guid = NormalReportGuidText(tail);
    } catch (const EReportGuidError&) {
        ShowMsg(QStringLiteral("Panodaki rapor kimliği geçerli değil; ayarlar yapıştırılmadı."));
        return;
    }
    TZnqReportDesigner source;
    source.SetCnn(FDesigner->Cnn());
    source.SetCnnList(FDesigner->CnnList());
    source.SetDBName(FDesigner->DBName());
    if (!source.LoadReport(guid, false))
        return;
    TZnqGridDesign other;
    other.GridDesign = source.GridDesign();
    if (!IsReadableGridLayout(other.GridDesign)) {
        ShowMsg(QStringLiteral("Kopyalanan raporun grid görünümü bu programca okunamadı; ayarlar yapıştırılmadı."));
        return;
    }
    // Only the columns come over: this definition's summary items and default values stay.
    LoadGridLayout(FGridView, other);
    // The other report may have columns for fields this query does not return; they are dropped
    // before the grid is rebuilt.
    removeFieldlessColumns();
    markChanged();
    refreshGrid();
    showColumnProperties();
}

// --- Saving and the stores -------------------------------------------------------------------------

void TfrmDesign::doExecuteQuery()
{
    ExecuteQuery();
}

// Stores the layout and page settings in the definition before saving it. The question appears
// only for a report just fetched from the centre, and refusing it leaves everything unsaved.
void TfrmDesign::doSave()
{
    if (!FDesigner)
        return;
    if (m_confirmBeforeSave &&
        !ConfirmMsg(QStringLiteral("Merkezden alınan rapor bu bilgisayara kaydedilecek.\r\rBaşlık: %1\r\rSQL:\r%2\r\r"
                                   "Kaydedilsin mi?")
                        .arg(FDesigner->ReportCaption(), FDesigner->ReportSql())))
        return;
    storeLayout();
    if (FrameDesignHooks().SavePageDesign) {
        // The page settings are a convenience: a failure to read them keeps the stored ones.
        try {
            FDesigner->PreviewDesign() = FrameDesignHooks().SavePageDesign();
        } catch (const EAbort&) {
            throw;
        } catch (const std::exception&) {
        }
    }
    FDesigner->SaveReport();
    // Cleared after the save has succeeded. If saving throws, the next attempt asks again.
    m_confirmBeforeSave = false;
    if (OnReportSaved)
        OnReportSaved(FDesigner);
}

// Throws the whole layout away, including summary items, default values and a stored layout that
// could not be read, and lets the query build fresh columns. With the columns empty, the
// storeLayout inside ExecuteQuery does nothing, so the old layout cannot come back.
void TfrmDesign::doResetColumns()
{
    if (!FDesigner)
        return;
    if (FGridView)
        FGridView->Columns.clear();
    FSelectedCells.clear();
    m_focused = -1;
    m_design = TZnqGridDesign();
    FDesigner->GridDesign().clear();
    FDesigner->SetDesigned(true);
    m_foreignLayout = false;
    m_columnsEdited = false;
    refreshGrid();
    ExecuteQuery();
    showColumnProperties();
}

// Takes whether the hook is empty and gives the same answer back after telling the user which part
// is not connected. Callers test FDesigner before it in the same condition, so there is no message
// when no report is loaded.
bool TfrmDesign::hookMissing(bool empty, const QString& what)
{
    if (empty)
        ShowMsg(missingPart(what));
    return empty;
}

void TfrmDesign::doSqlWizard()
{
    if (!FDesigner || hookMissing(!FrameDesignHooks().SqlWizard, QStringLiteral("Sql Sihirbazı")))
        return;
    const QString sql = FrameDesignHooks().SqlWizard(FDesigner->Cnn());
    // An empty text from the wizard leaves the present SQL untouched.
    if (sql.isEmpty())
        return;
    FMemo->setPlainText(sql);
    FDesigner->SetReportSql(sql);
}

void TfrmDesign::createFR(int type)
{
    if (!FDesigner || !FGridView ||
        hookMissing(!FrameDesignHooks().CreateFRDesign, QStringLiteral("FastReport tasarımı oluşturma")))
        return;
    // The hook gets the definition as well as the view, so the latest column edits have to be in
    // both.
    storeLayout();
    FrameDesignHooks().CreateFRDesign(*FDesigner, *FGridView, type, true);
    FDesigner->SetDesigned(true);
}

void TfrmDesign::doCreateFRLaser()
{
    createFR(0);
}

void TfrmDesign::doCreateFRDotMatrix()
{
    createFR(1);
}

// Shows the report's own FastReport design if there is one. Otherwise one is built from the
// columns for showing; unlike createFR, this does not mark the definition as changed.
void TfrmDesign::doShowAsFR()
{
    if (!FDesigner)
        return;
    if (FDesigner->FastReportDesign().size() > 10) {
        FDesigner->PreviewAsFastReport();
        return;
    }
    if (!FGridView || hookMissing(!FrameDesignHooks().CreateFRDesign, QStringLiteral("FastReport Olarak Göster")))
        return;
    FrameDesignHooks().CreateFRDesign(*FDesigner, *FGridView, 0, false);
}

void TfrmDesign::doDesignFR()
{
    if (!FDesigner || hookMissing(!FrameDesignHooks().DesignFR, QStringLiteral("FastReport tasarımcısı")))
        return;
    FrameDesignHooks().DesignFR(*FDesigner);
}

void TfrmDesign::doClearFRDesign()
{
    if (!FDesigner || FDesigner->FastReportDesign().isEmpty())
        return;
    if (!ConfirmMsg(QStringLiteral("Rapor tasarımını silmek istediğinizden emin misiniz ?")))
        return;
    FDesigner->FastReportDesign().clear();
    FDesigner->SetDesigned(true);
}

void TfrmDesign::doPageSetup()
{
    if (!FDesigner || hookMissing(!FrameDesignHooks().PageSetup, QStringLiteral("Sayfa Ayarları")))
        return;
    FrameDesignHooks().PageSetup();
    FDesigner->SetDesigned(true);
}

void TfrmDesign::doGridPreview()
{
    if (!FDesigner || !FGridView || hookMissing(!FrameDesignHooks().ShowGridPreview, QStringLiteral("Önizle")))
        return;
    FrameDesignHooks().ShowGridPreview(*FGridView, *Q, txtReportTitle->text());
}

// Asks the gate whether this user group may work with the central store, giving it the report's
// number from the list database, or a null value when the report has no row there. Without a list
// connection the answer is no, and no message is shown.
bool TfrmDesign::allowCentralWork()
{
    TZenkoraDB* db = FDesigner ? FDesigner->CnnList() : nullptr;
    if (!db)
        return false;
    // A database name cannot be a query parameter, so it goes into the text through
    // CheckedReportDbName. The report id is passed as a parameter.
    const TQueryResult r = db->OpenQuery(
        QStringLiteral("SELECT REPORTID FROM %1..RT_REPORTS WHERE [GUID] = ? ").arg(CheckedReportDbName(FDesigner->DBName())),
        {FDesigner->ReportIdText()});
    return m_gate.Allow(*db, FDesigner->DBName(), m_userGroup, r.isEmpty() ? QVariant() : r.value(0, 0));
}

void TfrmDesign::doSaveToServer()
{
    if (!FDesigner || !allowCentralWork())
        return;
    // What is sent is the definition, so pending column edits have to be written into it first.
    storeLayout();
    FDesigner->SaveReportToDorsaServer();
}

void TfrmDesign::doOpenRpr()
{
    if (!FDesigner)
        return;
    const QString master = FDesigner->MasterGuid().isNull() ? QString() : ReportGuidText(FDesigner->MasterGuid());
    std::unique_ptr<TZnqReportDesigner> made =
        TZnqReportDesigner::CreateNewReportFromRprFile(FDesigner->Aktif_Modul, QString(), master);
    if (!made)
        return;
    made->SetCnn(FDesigner->Cnn());
    // Saving needs the list connection and the store as well.
    made->SetCnnList(FDesigner->CnnList());
    made->SetDBName(FDesigner->DBName());
    // The previous file's definition goes once the new one is shown.
    std::unique_ptr<TZnqReportDesigner> previous = std::move(m_rprDesigner);
    m_rprDesigner = std::move(made);
    Load(m_rprDesigner.get());
}

void TfrmDesign::doShowReport()
{
    if (!FDesigner || hookMissing(!FrameDesignHooks().RunReportById, QStringLiteral("Raporu Göster")))
        return;
    FrameDesignHooks().RunReportById(FDesigner->ReportIdText(), FDesigner->Cnn(), FDesigner->CnnList());
}

// Replaces the shown definition with the central copy. The copy is first loaded into a separate
// designer and checked, so a missing or refused report leaves the shown one as it was. Nothing is
// saved here; that waits for doSave and its question.
void TfrmDesign::doUpdateFromServer()
{
    if (!FDesigner || !allowCentralWork())
        return;
    if (!FDesigner->isThereServerCopy()) {
        ShowMsg(QStringLiteral("Sunucuda kopyası bulunamadı!"));
        return;
    }
    TZenkoraDB central(nullptr, QStringLiteral("FrameDesignCentral"));
    central.SetConnectionString(CentralDatabaseConnectionString());
    central.Open();
    const QString guid = FDesigner->ReportIdText();
    // Read and check the central copy before anything of the shown definition changes.
    {
        TZnqReportDesigner fetched;
        fetched.SetCnn(&central);
        fetched.SetCnnList(&central);
        fetched.SetDBName(QString::fromLatin1(kCentralReportDb));
        if (!fetched.LoadReport(guid, false))
            return;
        const QString why = CentralReportRefusal(fetched);
        if (!why.isEmpty()) {
            ShowMsg(QStringLiteral("Sunucudaki rapor bu bilgisayarda çalıştırılamaz: ") + why);
            return;
        }
    }
    // From here on the shown report changes. The grid, dataset and view belong to the old
    // definition and are cleared first; Load builds them again.
    m_model->SetColumns({});
    Q->Close();
    FreeGridView(FGridView);
    TZenkoraDB* const cnn = FDesigner->Cnn();
    TZenkoraDB* const cnnList = FDesigner->CnnList();
    const QString dbName = FDesigner->DBName();
    FDesigner->SetCnn(&central);
    FDesigner->SetCnnList(&central);
    FDesigner->SetDBName(QString::fromLatin1(kCentralReportDb));
    const bool loaded = FDesigner->LoadReport(guid, false);
    FDesigner->SetCnn(cnn);
    FDesigner->SetCnnList(cnnList);
    FDesigner->SetDBName(dbName);
    if (loaded) {
        FDesigner->SetNew(false);
        FDesigner->SetDesigned(true);
        // Makes the next save show the title and the SQL that came from the centre and ask before
        // they are stored on this computer.
        m_confirmBeforeSave = true;
    }
    // Also needed when the second load gave nothing, because the view was freed above. As it is
    // the same definition, Load does not reset the confirmation flag just set.
    Load(FDesigner);
}

// Makes a copy of the report under a title the user can edit; cancelling the box makes none. The
// id and the title are what is passed on, not the shown definition, and the frame goes on showing
// the original.
void TfrmDesign::doClone()
{
    if (!FDesigner || !allowCentralWork())
        return;
    QInputDialog box;
    box.setWindowTitle(QStringLiteral("Rapor Çoğalt"));
    box.setLabelText(QStringLiteral("Yani oluşacak rapor için başlık yazınız"));
    box.setTextValue(QStringLiteral("Kopyası - ") + FDesigner->ReportCaption());
    if (ExecModalDialog(box) != QDialog::Accepted)
        return;
    TZenkoraDB* db = FDesigner->CnnList();
    if (!db)
        throw EReportError(QStringLiteral("Rapor bağlantısı atanmamış."));
    CloneReportRow(*db, FDatabaseName, FDesigner->ReportIdText(), box.textValue());
    ShowMsg(QStringLiteral("Kopya rapor oluşturuldu!"));
}
