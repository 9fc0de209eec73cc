#include "SqlDesigner.h"

#include "GridLayout.h"

// --- Template ------------------------------------------------------------------------------

QString TemplateFieldMark(const QString& field, TFieldType type)
{
    using enum TFieldType;
    switch (type) {
    case ftSmallint: case ftInteger: case ftWord: case ftBoolean: case ftAutoInc: case ftLargeint:
    case ftByte: case ftShortint: case ftLongWord:
        return u'>' + field + QStringLiteral(":N");
    case ftFloat: case ftCurrency: case ftBCD: case ftFMTBcd: case ftExtended: case ftSingle:
        return u'$' + field + QStringLiteral(":N");
    case ftDate: case ftTime: case ftDateTime: case ftTimeStamp:
        return field + QStringLiteral(":D");
    default:
        return field;
    }
}

QStringList TemplateLines(const QList<TTemplateColumn>& columns, const QString& productName)
{
    const QString right(78, u' ');
    QStringList lines{QString(),
                      productName,
                      right + QStringLiteral("Tarih       : [BUGUN   ]"),
                      right + QStringLiteral("Saat        :   [BUSAAT]"),
                      right + QStringLiteral("Alındığı T. : [GTARIH  ]"),
                      QString(),
                      QString(25, u' ') + QStringLiteral("............      LİSTESİ  "),
                      QString(),
                      QString()};
    QString captions, dashes, band;
    for (const TTemplateColumn& c : columns) {
        if (!c.visible || c.widthPx <= 7)
            continue;
        const QString mark = TemplateFieldMark(c.field, c.type);
        int w = qMin(c.widthPx / 8, 20);
        if (w < mark.size() + 2)
            w = int(mark.size()) + 2;
        captions += u' ' + c.caption.leftJustified(w, u' ');
        dashes += u' ' + QString(w, u'-');
        band += QStringLiteral(" [") + mark.leftJustified(w - 2, u' ') + u']';
    }
    lines << u' ' + captions << u' ' + dashes << u'{' + band + u'}';
    return lines;
}

// --- Table structure -----------------------------------------------------------------------

QString StructureTypeWord(TFieldType type, int size)
{
    using enum TFieldType;
    switch (type) {
    case ftString: case ftFixedChar: case ftWideString: case ftFixedWideChar:
        return QStringLiteral("String(%1)").arg(size);
    case ftSmallint: return QStringLiteral("SmallInt");
    case ftInteger: return QStringLiteral("Integer");
    case ftWord: return QStringLiteral("Word");
    case ftBoolean: return QStringLiteral("Boolean");
    case ftFloat: return QStringLiteral("Float");
    case ftDate: case ftTime: case ftDateTime: return QStringLiteral("Date");
    case ftBytes: return QStringLiteral("Byte");
    case ftAutoInc: return QStringLiteral("AutoNumber");
    case ftMemo: return QStringLiteral("Memo");
    case ftLargeint: return QStringLiteral("LargeInt");
    default: return QStringLiteral("UnKnown");
    }
}

QStringList TableStructureLines(const QString& table, const QList<TStructureField>& fields)
{
    QStringList lines{table, QString(), QString(), QStringLiteral("Field Name          Field Type "),
                      QStringLiteral("---------------     ------------")};
    for (const TStructureField& f : fields)
        lines << f.name.leftJustified(15, u' ') + QStringLiteral(" :  ") + StructureTypeWord(f.type, f.size);
    return lines;
}

// --- Translation ---------------------------------------------------------------------------

QString FitTranslation(const QString& translation, const QString& text)
{
    if (translation.size() > text.size())
        return translation.left(text.size());
    return translation + QString(qMin<qsizetype>(text.size() - translation.size(), 18), u' ');
}

namespace {

QString padTo(const QString& s, qsizetype width, qsizetype most)
{
    if (s.size() >= width)
        return s;
    return s + QString(qMin(width - s.size(), most), u' ');
}

bool blank(const QString& s)
{
    return s.trimmed().isEmpty();
}

} // namespace

void TranslateTemplateLines(QStringList& lines, const std::function<QString(const QString&)>& translate)
{
    qsizetype dash = -1;
    for (qsizetype i = 0; i < lines.size() && dash < 0; ++i)
        if (lines[i].contains(QStringLiteral("----")))
            dash = i;
    if (dash < 1 || blank(lines[dash - 1]))
        return;

    // Column captions: a column starts at a "-" of the dash line and ends at the next blank.
    const QString dashes = lines[dash];
    const QString caption = lines[dash - 1];
    QString out;
    qsizetype start = -1, done = 0;
    for (qsizetype i = 0; i + 1 < dashes.size(); ++i) {
        if (start < 0) {
            if (dashes[i] == u'-')
                start = i;
            continue;
        }
        if (dashes[i] != u' ')
            continue;
        const QString segment = caption.mid(start, i - start);
        out += caption.mid(done, start - done) + padTo(translate(segment), segment.size(), 25) + u' ';
        done = i + 1;
        start = -1;
    }
    if (start >= 0 && start < caption.size()) {
        const qsizetype end = caption.size() - 1;
        const QString segment = caption.mid(start, end - start);
        out += caption.mid(done, start - done) + padTo(translate(segment.trimmed()), segment.size(), 25) +
               caption.mid(end);
    } else {
        out += caption.mid(done);
    }
    lines[dash - 1] = out;

    // The title, centred again.
    if (dash >= 3 && !blank(lines[dash - 3])) {
        const QString title = lines[dash - 3];
        lines[dash - 3] = QString(qMin<qsizetype>(title.size() / 2, 45), u' ') + translate(title.trimmed());
    }

    // The words of the heading block (line 0, the SQL, stays).
    for (qsizetype i = dash - 4; i >= 1; --i) {
        QString line = lines[i];
        if (blank(line))
            continue;
        const QStringList pieces = lines[i].split(u' ');
        for (const QString& piece : pieces) {
            if (blank(piece) || piece == u"[" || piece == u"]" || piece.startsWith(u'['))
                continue;
            line.replace(piece, translate(piece));
        }
        lines[i] = line;
    }
}

// --- Preview file ----------------------------------------------------------------------------

QString DesignerPreviewName(const QString& userName)
{
    const QString name = userName.isEmpty() ? QStringLiteral("Rapor") : userName.left(8);
    return SafePathComponent(name);
}
