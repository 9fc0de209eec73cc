/*
 * Reads a report's text file into lines, takes the report's parts from those lines and turns lines
 * back into bytes. ReadRprText fills a TRprText: its Lines are what ParseRprLines works on, and
 * its Encoding stays with them so that WriteRprText can produce the same kind of file.
 * ParseRprLines leans on the small line and mark readers defined before it. No state is shared
 * between calls. A file that cannot be opened for reading gives false, while failed encoding or
 * writing, too few lines and a bad name raise ERprError.
 */
#include "RprFile.h"

#include "CodePage.h"
#include "TextLayout.h"
#include "TextLayoutText.h"

#include <QFile>
#include <QSaveFile>
#include <QStringEncoder>

namespace {

// The words are compared with a line in which only a to z were upper-cased. "Listesi" becomes
// "LISTESI", which misses the dotted "LİSTESİ" but is still caught by the shorter "LIST".
const char* const kHeadingWords[] = {"LİSTESİ", "R A P O R U", "RAPORU", "L İ S T E S İ",
                                     "L I S T",  "LIST",        "R E P O R T", "REPORT"};

// The first character (a surrogate pair counts as one) that has no Windows-1254 byte.
QString firstUnencodable(const QString& text)
{
    QByteArray ignored;
    for (qsizetype i = 0; i < text.size();) {
        // Both halves of a surrogate pair must stay in one piece, or the error message would show
        // half a character.
        const qsizetype n = text.at(i).isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        const QString piece = text.mid(i, n);
        if (!EncodeCp1254(piece, ignored))
            return piece;
        i += n;
    }
    return QString();
}

} // namespace


TRprText DecodeRprText(const QByteArray& bytes)
{
    TRprText text;
    // The mark is only noted here for a later write; DecodeLayoutBytes receives the bytes with the
    // mark still in front.
    if (bytes.startsWith("\xEF\xBB\xBF"))
        text.Encoding = TRprEncoding::Utf8Bom;
    else if (bytes.startsWith("\xFF\xFE"))
        text.Encoding = TRprEncoding::Utf16LE;
    else if (bytes.startsWith("\xFE\xFF"))
        text.Encoding = TRprEncoding::Utf16BE;
    text.Lines = SplitLayoutLines(DecodeLayoutBytes(bytes));
    return text;
}

QByteArray EncodeRprText(const TRprText& text)
{
    QString whole;
    for (const QString& line : text.Lines)
        whole += line + QStringLiteral("\r\n");
    switch (text.Encoding) {
    case TRprEncoding::Ansi: {
        QByteArray out;
        if (!EncodeCp1254(whole, out))
            throw ERprError(QStringLiteral("Metinde Windows-1254 kod sayfasında yazılamayan bir karakter var "
                                           "(\"%1\"); dosya kaydedilmedi.")
                                .arg(firstUnencodable(whole)));
        return out;
    }
    case TRprEncoding::Utf8Bom:
        return QByteArray("\xEF\xBB\xBF") + whole.toUtf8();
    case TRprEncoding::Utf16LE: {
        // Without the WriteBom flag the encoder emits no byte-order mark, so the mark is put in
        // front by hand.
        QStringEncoder enc(QStringConverter::Utf16LE);
        return QByteArray("\xFF\xFE") + QByteArray(enc(whole));
    }
    case TRprEncoding::Utf16BE: {
        QStringEncoder enc(QStringConverter::Utf16BE);
        return QByteArray("\xFE\xFF") + QByteArray(enc(whole));
    }
    }
    return {};
}

bool ReadRprText(const QString& path, TRprText& text)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    text = DecodeRprText(file.readAll());
    return true;
}

void WriteRprText(const QString& path, const TRprText& text)
{
    // Encoding comes before the file is touched: a character that cannot be encoded throws here
    // and leaves the old file as it was.
    const QByteArray bytes = EncodeRprText(text);
    QSaveFile file(path);
    // QSaveFile collects the data in a temporary file and replaces the target only in commit(), so
    // a short write ends before the replacement.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw ERprError(path + QStringLiteral(" yazılamadı: ") + file.errorString());
}

bool ParseRprOutputType(const QString& line, int& type)
{
    QString digits = line;
    // Blanks go from inside the number too: "1 2" reads as 12 and "- 3" as -3.
    digits.remove(u' ');
    if (digits.isEmpty())
        return false;
    int start = (digits.at(0) == u'-' || digits.at(0) == u'+') ? 1 : 0;
    if (start == digits.size())
        return false;
    for (int i = start; i < digits.size(); ++i)
        if (digits.at(i) < u'0' || digits.at(i) > u'9')
            return false;
    bool ok = false;
    // Digits alone can still exceed an int; toInt then clears ok and type becomes 0, so callers
    // must look at the result before using type.
    type = digits.toInt(&ok);
    return ok;
}

bool IsRprHeadingLine(const QString& line)
{
    const QString upper = UpperAsciiLetters(line);
    for (const char* word : kHeadingWords)
        if (upper.contains(QString::fromUtf8(word)))
            return true;
    return false;
}

QString RprMarkField(const QString& mark)
{
    QString name = mark;
    for (const QChar c : {u'~', u'>', u'+', u'^', u'$', u'[', u']', u' '})
        name.remove(c);
    const int colon = name.indexOf(u':');
    // Drops the format suffix: "[$TUTAR:N  ]" is "TUTAR:N" by now and ends as "TUTAR". Blanks had
    // to go first so that the letter directly follows the colon.
    if (colon >= 0)
        name.remove(colon, 2);
    if (name.contains(u'#'))
        return QString();
    return name;
}

QStringList RprBandFields(const QString& line)
{
    QStringList fields;
    int from = 0;
    for (;;) {
        const int open = line.indexOf(u'[', from);
        if (open < 0)
            break;
        // A "[" without a closing "]" ends the scan, keeping the fields found so far.
        const int close = line.indexOf(u']', open + 1);
        if (close < 0)
            break;
        const QString name = RprMarkField(line.mid(open, close - open + 1));
        if (!name.isEmpty())
            fields.append(name);
        from = close + 1;
    }
    return fields;
}

TRprReport ParseRprLines(const QStringList& lines, bool formLetter)
{
    if (lines.size() < 2)
        throw ERprError(QStringLiteral("Rapor dosyası en az iki satır olmalı (SQL ve çıktı türü ya da şablon)."));
    TRprReport report;
    report.Sql = lines.at(0);
    QStringList rest = lines.mid(1);
    int type = 0;
    // A line that is no whole number, or one too large for an int, stays in the list as the first
    // template line.
    if (ParseRprOutputType(rest.first(), type)) {
        report.HasOutputType = true;
        report.OutputType = type;
        rest.removeFirst();
    }
    report.Template = rest;
    for (const QString& line : rest) {
        if (IsRprHeadingLine(line))
            report.Heading = line;
        if (!formLetter && !IsDetailTemplate(line))
            continue;
        // Each band line sets the same full text again, while Fields grows band by band and keeps
        // duplicates.
        report.TemplateText = rest.join(u'\n');
        report.Fields += RprBandFields(line);
    }
    return report;
}

bool IsFormLetterReport(const QString& reportName)
{
    return reportName.contains(QLatin1String(".SBL"), Qt::CaseInsensitive);
}

QString RprLayoutName(const QString& reportName)
{
    QString name = reportName;
    // Cuts at the first ".RPR": "AYLIK.rpr" gives "AYLIK.FR3", and a name without it just gets the
    // ending added.
    const int dot = name.indexOf(QLatin1String(".RPR"), 0, Qt::CaseInsensitive);
    if (dot >= 0)
        name.truncate(dot);
    return name + QStringLiteral(".FR3");
}

int RprOutputItem(int outputType)
{
    // Negative types, which ParseRprOutputType accepts, select item 0.
    return qBound(0, outputType, 7);
}

void CheckRprName(const QString& name)
{
    bool control = false;
    for (const QChar c : name)
        control = control || c.unicode() < 32 || c.unicode() == 127;
    if (name.trimmed().isEmpty() || control || name.contains(u';') || name.contains(u'/') || name.contains(u'\\')
        || name.contains(QLatin1String("..")))
        throw ERprError(QStringLiteral("Geçersiz rapor adı: \"%1\" (; / \\ .. kullanılamaz)").arg(name));
}
