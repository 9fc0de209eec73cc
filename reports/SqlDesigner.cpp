/*
 * Prepares the SQL line of a report designer and builds, translates, reads and writes the text
 * that goes with it. The SQL functions each take a text and return a verdict or a changed copy, so
 * the caller decides which to apply and in what order. TemplateLines lays out captions, dashes and
 * band in equal column widths, and TranslateTemplateLines finds columns again by such a dash line.
 * Reading returns the encoding along with the text so that it can be handed back when writing.
 * Nothing is remembered between calls, and file failures raise std::runtime_error.
 */
#include "SqlDesigner.h"

#include "CodePage.h"
#include "GridLayout.h"

#include <QFile>
#include <QSaveFile>
#include <QStringDecoder>
#include <QStringEncoder>

bool DesignerSqlRefused(const QString& sql)
{
    const QString s = sql.toUpper();
    // These are plain substring tests, so a column called USERNAME is refused as well. FOLYOISL
    // alone passes, which leaves selecting from it possible.
    if (s.contains(u"PTARIH") || s.contains(u"USER") || s.contains(u"CONFIG"))
        return true;
    return s.contains(u"FOLYOISL") && (s.contains(u"DELETE") || s.contains(u"UPDATE"));
}

QString ExpandDesignerDate(const QString& sql, const QString& dateLiteral)
{
    // The added blank lets a BUGUN at the very end match: "T=BUGUN" becomes "T=BUGUN " and is then
    // replaced. The result therefore ends with a blank even when nothing was replaced. The
    // patterns are case-sensitive.
    QString s = sql + u' ';
    s.replace(QStringLiteral(" BUGUN "), u' ' + dateLiteral + u' ');
    s.replace(QStringLiteral("=BUGUN "), u'=' + dateLiteral + u' ');
    s.replace(QStringLiteral("=BUGUN)"), u'=' + dateLiteral + QStringLiteral(" )"));
    s.replace(QStringLiteral(">BUGUN "), u'>' + dateLiteral + u' ');
    return s;
}

QString ExpandDesignerPeriodMacros(const QString& sql, int month, int year, int firmId)
{
    const QString m = QString::number(month), y = QString::number(year), f = QString::number(firmId);
    // The "=" forms put the sign back before the number, while the bracket forms drop their
    // brackets. With month 5, "AY=AKTIFDONEMAY" gives "AY=5" and "[AKTIFDONEMAY]" gives "5". The
    // inserted values are plain numbers, so one replacement cannot create a macro for a later one.
    // A blank after "=" keeps the unbracketed forms from matching.
    const QList<QPair<QString, QString>> pairs{
        {QStringLiteral("=(SELECT MAX(DONEMAY) FROM DONEM)"), u'=' + m},
        {QStringLiteral("=(SELECT MAX(DONEMYIL) FROM DONEM)"), u'=' + y},
        {QStringLiteral("[(SELECT MAX(DONEMAY) FROM DONEM)]"), m},
        {QStringLiteral("[(SELECT MAX(DONEMYIL) FROM DONEM)]"), y},
        {QStringLiteral("=AKTIFDONEMAY"), u'=' + m},
        {QStringLiteral("=AKTIFDONEMYIL"), u'=' + y},
        {QStringLiteral("=AKTIFFIRMAID"), u'=' + f},
        {QStringLiteral("[AKTIFDONEMAY]"), m},
        {QStringLiteral("[AKTIFDONEMYIL]"), y},
        {QStringLiteral("[AKTIFFIRMAID]"), f},
    };
    QString s = sql;
    for (const auto& [from, to] : pairs)
        s.replace(from, to, Qt::CaseInsensitive);
    return s;
}

QString QuoteDateDiffUnit(const QString& sql)
{
    QString s = sql;
    // Text whose unit is already quoted no longer holds "DATEDIFF(d", so a second call leaves it
    // unchanged.
    return s.replace(QStringLiteral("DATEDIFF(d"), QStringLiteral("DATEDIFF(\"d\""));
}

bool IsDesignerQueryText(const QString& sql)
{
    const QString s = sql.toUpper();
    const qsizetype select = s.indexOf(QStringLiteral("SELECT"));
    // Offsets 0 to 3 leave room for a few leading characters, such as "(SELECT". In "TRANSFORM
    // SUM(X) SELECT ..." the SELECT comes too late, and the TRANSFORM test below decides.
    if (select >= 0 && select < 4)
        return true;
    const qsizetype transform = s.indexOf(QStringLiteral("TRANSFORM"));
    return transform >= 0 && transform < 9;
}

// --- Template ------------------------------------------------------------------------------

QString TemplateFieldMark(const QString& field, TFieldType type)
{
    using enum TFieldType;
    // The signs and suffixes added here are ones RprMarkField strips again: a whole-number field
    // ID becomes ">ID:N" and is read back as "ID".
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
    // The title line carries "LİSTESİ", one of the words IsRprHeadingLine looks for, so a report
    // made from this template has a heading.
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
        // One character stands for 8 pixels, up to 20 characters, but the mark and its two
        // brackets must fit even if that exceeds 20. For ">ID:N" a 100 pixel column gets 12
        // characters, while a 40 pixel one would get 5 and is raised to 7.
        int w = qMin(c.widthPx / 8, 20);
        if (w < mark.size() + 2)
            w = int(mark.size()) + 2;
        captions += u' ' + c.caption.leftJustified(w, u' ');
        dashes += u' ' + QString(w, u'-');
        // The brackets count towards w, hence w - 2 for the mark; with the blank in front, dashes
        // and band both advance by w + 1.
        band += QStringLiteral(" [") + mark.leftJustified(w - 2, u' ') + u']';
    }
    // The leading blank of the caption and dash lines matches the "{" of the band, which keeps the
    // columns under each other.
    lines << u' ' + captions << u' ' + dashes << u'{' + band + u'}';
    return lines;
}

// --- Table structure -----------------------------------------------------------------------

QString StructureTypeWord(TFieldType type, int size)
{
    using enum TFieldType;
    // Size matters only for the string types; types without a case of their own, ftTimeStamp among
    // them, come out as "UnKnown".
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
    // Names over 15 characters are not cut; they push the colon to the right.
    for (const TStructureField& f : fields)
        lines << f.name.leftJustified(15, u' ') + QStringLiteral(" :  ") + StructureTypeWord(f.type, f.size);
    return lines;
}

// --- Translation ---------------------------------------------------------------------------

QString FitTranslation(const QString& translation, const QString& text)
{
    if (translation.size() > text.size())
        return translation.left(text.size());
    // The cap can leave the result shorter than the text: 5 characters for a text of 30 give 5 +
    // 18 = 23.
    return translation + QString(qMin<qsizetype>(text.size() - translation.size(), 18), u' ');
}

namespace {

QString padTo(const QString& s, qsizetype width, qsizetype most)
{
    // Unlike FitTranslation, this never cuts: a longer translation stays whole and moves whatever
    // follows it to the right.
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
    // Covers three cases: no dash line (-1), a dash line at the top with nothing above it, and a
    // blank caption line.
    if (dash < 1 || blank(lines[dash - 1]))
        return;

    // Column captions: a column starts at a "-" of the dash line and ends at the next blank.
    const QString dashes = lines[dash];
    // Positions refer to this unchanged copy while out grows at its own pace; done marks how much
    // of the copy has been used.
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
        // With the dashes " ---- ------" the first column starts at 1 and ends at 5, so "Kod " is
        // translated with its trailing blank, padded back to 4 characters and followed by one
        // blank; done becomes 6.
        const QString segment = caption.mid(start, i - start);
        out += caption.mid(done, start - done) + padTo(translate(segment), segment.size(), 25) + u' ';
        done = i + 1;
        start = -1;
    }
    // The loop stops before the last dash character, so a column reaching the end of the line is
    // still open and is finished here. This one is trimmed before translation. If no column is
    // open, or it starts beyond the caption text, the rest is copied unchanged.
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
        // The indent is half of the old line's length, its own blanks included, and at most 45: a
        // line of 60 characters gets 30 blanks.
        lines[dash - 3] = QString(qMin<qsizetype>(title.size() / 2, 45), u' ') + translate(title.trimmed());
    }

    // The words of the heading block (line 0, the SQL, stays).
    for (qsizetype i = dash - 4; i >= 1; --i) {
        QString line = lines[i];
        if (blank(line))
            continue;
        const QStringList pieces = lines[i].split(u' ');
        for (const QString& piece : pieces) {
            // A padded mark such as "[BUGUN   ]" splits into "[BUGUN", empty pieces and "]", so
            // each of these must be skipped to keep the field mark intact.
            if (blank(piece) || piece == u"[" || piece == u"]" || piece.startsWith(u'['))
                continue;
            // Replacing within the whole line, rather than joining the pieces again, keeps the
            // runs of blanks between the words.
            line.replace(piece, translate(piece));
        }
        lines[i] = line;
    }
}

// --- Files ---------------------------------------------------------------------------------

void WriteDesignerReportFile(const QString& path, const QStringList& lines, TDesignerFileEncoding encoding)
{
    const QString text = lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
    QByteArray bytes;
    // The encoding attempt is part of the condition: when it fails, control falls through to the
    // UTF-8 branch, which overwrites bytes. EncodeRprText refuses such a text instead. The caller
    // is not told of the change, but the mark makes the next read report Utf8Bom.
    if (encoding == TDesignerFileEncoding::Cp1254 && EncodeCp1254(text, bytes)) {
        // written as it was read
    } else if (encoding == TDesignerFileEncoding::Utf16LE || encoding == TDesignerFileEncoding::Utf16BE) {
        QStringEncoder encode(encoding == TDesignerFileEncoding::Utf16LE ? QStringConverter::Utf16LE : QStringConverter::Utf16BE,
                              QStringConverter::Flag::WriteBom);
        bytes = encode(text);
    } else {
        bytes = QByteArray("\xEF\xBB\xBF") + text.toUtf8();
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw std::runtime_error(QStringLiteral("%1 yazılamadı: %2").arg(path, file.errorString()).toStdString());
}

TDesignerFileText ReadDesignerReportFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error(QStringLiteral("%1 okunamadı: %2").arg(path, file.errorString()).toStdString());
    const QByteArray bytes = file.readAll();
    struct TMark {
        const char* bom;
        QStringConverter::Encoding qt;
        TDesignerFileEncoding ours;
    };
    // The three marks differ in their first byte, so the order of the tests does not matter.
    for (const TMark& m : {TMark{"\xEF\xBB\xBF", QStringConverter::Utf8, TDesignerFileEncoding::Utf8Bom},
                           TMark{"\xFF\xFE", QStringConverter::Utf16LE, TDesignerFileEncoding::Utf16LE},
                           TMark{"\xFE\xFF", QStringConverter::Utf16BE, TDesignerFileEncoding::Utf16BE}}) {
        if (bytes.startsWith(m.bom)) {
            QStringDecoder decode(m.qt);
            // The mark is cut off before decoding, 3 bytes for UTF-8 and 2 for UTF-16, so it does
            // not depend on the decoder to keep it out of the text.
            return {decode(bytes.mid(qstrlen(m.bom))), m.ours};
        }
    }
    return {DecodeCp1254(bytes), TDesignerFileEncoding::Cp1254};
}

QString DesignerPreviewName(const QString& userName)
{
    // The cut comes before the clean-up, so SafePathComponent sees at most 8 characters:
    // "MUHASEBECI" is passed on as "MUHASEBE".
    const QString name = userName.isEmpty() ? QStringLiteral("Rapor") : userName.left(8);
    return SafePathComponent(name);
}
