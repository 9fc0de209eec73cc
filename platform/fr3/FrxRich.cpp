// Rich text: the RTF a rich text object keeps (as "RichEdit" text, or inside the hex of
// its "PropData" as the edit control streamed it) or its data field holds, with its [expressions] worked out,
// laid out at the object's width and printed as one text piece for each run of one
// format on a line: bold, italic, underlined, sized and coloured as the RTF says, each
// paragraph aligned as it says.
#include "FrxComposite.h"

#include "FrxObjects.h"
#include "RtfText.h"

#include <QAbstractTextDocumentLayout>
#include <QFontMetricsF>
#include <QHash>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>

#include <cmath>

namespace {

// The RTF text of the object: a property holding it, or the first "{\rtf" group of the
// streamed data, to its closing brace.
QByteArray RtfOf(const TFrxObject* obj)
{
    for (const char* name : {"RichEdit", "RichEdit.Text", "RtfText", "Text"})
        if (obj->HasProp(QLatin1String(name)))
            return obj->Prop(QLatin1String(name)).toLatin1();
    const QByteArray data = QByteArray::fromHex(obj->Prop(QStringLiteral("PropData")).toLatin1());
    const qsizetype at = data.indexOf("{\\rtf");
    if (at < 0)
        return QByteArray();
    int depth = 0;
    for (qsizetype i = at; i < data.size(); ++i) {
        const char c = data[i];
        if (c == '\\') {
            ++i;
            continue;
        }
        if (c == '{')
            ++depth;
        else if (c == '}' && --depth == 0)
            return data.mid(at, i - at + 1);
    }
    return data.mid(at);
}

// Works out each [expression] in the document, the result taking the format of its "[".
void ExpandExpressions(QTextDocument& doc, IFrxCompositeHost& host)
{
    const QString text = doc.toPlainText();
    struct TSpan {
        int From, To;
    };
    std::vector<TSpan> spans;
    for (int i = 0; i < text.size(); ++i) {
        if (text[i] != QLatin1Char('['))
            continue;
        int depth = 0, j = i;
        for (; j < text.size(); ++j) {
            if (text[j] == QLatin1Char('['))
                ++depth;
            else if (text[j] == QLatin1Char(']') && --depth == 0)
                break;
        }
        if (j >= text.size()) {
            host.Warn(QStringLiteral("Zengin metinde kapanmayan \"[\": %1").arg(text.mid(i, 40)));
            break;
        }
        spans.push_back({i, j + 1});
        i = j;
    }
    for (auto it = spans.rbegin(); it != spans.rend(); ++it) {
        QTextCursor c(&doc);
        c.setPosition(it->From + 1);
        const QTextCharFormat f = c.charFormat();
        c.setPosition(it->From);
        c.setPosition(it->To, QTextCursor::KeepAnchor);
        const QString value = host.Expand(text.mid(it->From, it->To - it->From));
        c.insertText(value, f);
    }
}

} // namespace

TFrxCompositeResult FrxRenderRich(TFrxObject* obj, const QSizeF& size, const PFrxDrawStyle& base, IFrxCompositeHost& host)
{
    TFrxCompositeResult out;
    // Bound to a field, the object prints the RTF the field holds on the current row.
    QByteArray rtf;
    const QString field = obj->Prop(QStringLiteral("DataField"));
    const QString dataset = obj->Prop(QStringLiteral("DataSetName"), obj->Prop(QStringLiteral("DataSet")));
    if (!field.isEmpty() && !dataset.isEmpty()) {
        const QVariant v = host.Evaluate(QStringLiteral("<%1.\"%2\">").arg(dataset, field));
        rtf = v.typeId() == QMetaType::QByteArray ? v.toByteArray() : v.toString().toLatin1();
    } else {
        rtf = RtfOf(obj);
    }
    if (rtf.isEmpty())
        return out;
    QTextDocument doc;
    doc.documentLayout()->setPaintDevice(FrxMeasureDevice());
    doc.setDefaultFont(base->Font(nullptr));
    doc.setDocumentMargin(0);
    ReadRtf(rtf, doc);
    if (obj->BoolProp(QStringLiteral("AllowExpressions"), true))
        ExpandExpressions(doc, host);
    const double gapX = base->GapX, gapY = base->GapY;
    doc.setTextWidth(qMax(1.0, size.width() - 2 * gapX));
    const bool stretch = obj->Prop(QStringLiteral("StretchMode"), QStringLiteral("smDontStretch")) == QLatin1String("smActualHeight");

    // The object's fill and frame, under the text.
    FrxPieceBackground(out.Parts, size, base);
    const bool boxed = !out.Parts.empty();
    QHash<QString, PFrxDrawStyle> styles;
    auto styleOf = [&](const QTextCharFormat& f) {
        const QFont font = f.font();
        const QColor color = f.foreground().style() == Qt::NoBrush ? base->FontColor : f.foreground().color();
        const double pt = font.pointSizeF() > 0 ? font.pointSizeF() : base->FontSizePt;
        const QString key = QStringLiteral("%1|%2|%3|%4|%5|%6").arg(font.family()).arg(pt).arg(font.bold()).arg(font.italic())
                                .arg(font.underline()).arg(color.name());
        auto it = styles.find(key);
        if (it == styles.end())
            it = styles.insert(key, FrxStyleFrom(FrxLabelStyle(base, Qt::AlignLeft | Qt::AlignTop), [&](TFrxDrawStyle& s) {
                                   s.FontSizePt = pt;
                                   s.Bold = font.bold();
                                   s.Italic = font.italic();
                                   s.Underline = font.underline();
                                   s.FontColor = color;
                               }));
        return *it;
    };
    double bottom = 0;
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
        const QTextLayout* layout = block.layout();
        const QPointF at = doc.documentLayout()->blockBoundingRect(block).topLeft() + QPointF(gapX, gapY);
        for (int l = 0; l < layout->lineCount(); ++l) {
            const QTextLine line = layout->lineAt(l);
            const double lineTop = at.y() + line.y();
            bottom = qMax(bottom, lineTop + line.height());
            if (!stretch && lineTop + line.height() > size.height() - gapY + 0.5)
                continue;  // outside the object: not printed, as with a memo
            const int lineFrom = line.textStart(), lineTo = lineFrom + line.textLength();
            for (QTextBlock::iterator fit = block.begin(); !fit.atEnd(); ++fit) {
                const QTextFragment frag = fit.fragment();
                const int from = qMax(lineFrom, frag.position() - block.position());
                const int to = qMin(lineTo, frag.position() - block.position() + frag.length());
                if (from >= to)
                    continue;
                QString piece = block.text().mid(from, to - from);
                piece.replace(QChar::LineSeparator, QLatin1Char(' '));
                if (piece.trimmed().isEmpty())
                    continue;
                const PFrxDrawStyle s = styleOf(frag.charFormat());
                const QFontMetricsF fm(s->Font(nullptr), FrxMeasureDevice());
                const double x0 = line.cursorToX(from), x1 = line.cursorToX(to);
                // On the line's baseline, whatever the size of this run's letters.
                const double top = lineTop + line.ascent() - fm.ascent();
                out.Parts.push_back(FrxPieceText(QRectF(at.x() + x0, top, std::ceil(x1 - x0) + fm.averageCharWidth(), fm.height()),
                                                 piece, s));
            }
        }
    }
    if (stretch) {
        out.Height = std::ceil(bottom + 2 * gapY);
        if (boxed)
            out.Parts.front().Rect.setHeight(out.Height);
    }
    return out;
}
