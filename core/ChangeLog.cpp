/*
 * Builds the rows of the change log and writes them, with the text work kept free of the database.
 * ComposeUpdateLog decides whether a change is worth a row and fills it, ComposeDeleteLog does the
 * same for a deletion without any test, and both build their content from ChangeLogLine.
 * WriteChangeLog then stores the finished row. RecordHistoryFilter depends on the same cut widths
 * as the two composers, so a change to a width must reach both sides or old rows are no longer
 * found.
 */
#include "ChangeLog.h"

#include "Messages.h"
#include "SqlHelpers.h"
#include "ZenkoraDB.h"

#include <QDateTime>

namespace {
// The widths the writer cuts the table name and key to: a change row is cut shorter
// than its columns, a delete row to the columns' own width.
constexpr int kUpdateTableWidth = 15;
constexpr int kUpdateKeyWidth = 25;
constexpr int kColumnWidth = 50;
} // namespace

namespace {

bool isNull(const QVariant& v)
{
    return !v.isValid() || v.isNull();
}

// Fields whose content never goes into the log lines.
bool leftOutOfLines(const QString& table, const TLogField& f)
{
    if (table.compare(QLatin1String("QFO4_REZKREDIKARTI"), Qt::CaseInsensitive) == 0)
        return true;   // card data
    if (f.name.compare(QLatin1String("SIFRESI"), Qt::CaseInsensitive) == 0)
        return true;   // passwords
    return IsBlobType(f.type);
}

// Null and an empty text count as different here, even where both give the same display text.
bool valueChanged(const TLogField& f)
{
    if (isNull(f.oldValue) != isNull(f.value))
        return true;
    return TField::ValueText(f.type, f.oldValue) != TField::ValueText(f.type, f.value);
}

// Each quote becomes one blank, so the text keeps its length and a cut made beforehand stays
// valid.
QString blankQuotes(QString s, bool doubleQuotesToo)
{
    s.replace('\'', ' ');
    if (doubleQuotesToo)
        s.replace('"', ' ');
    return s;
}

} // namespace

QString ChangeLogLine(const QString& name, const QString& value, bool changed, const QString& oldValue)
{
    // The padding doesn't cut: a name longer than 12 characters pushes the colon to the right. For
    // "ADI" changed from A to B the line is "ADI", nine blanks, ": A", a tab, "--> B" and a
    // carriage return.
    QString line = name.leftJustified(12, ' ') + ':';
    if (changed)
        line += ' ' + oldValue + "\t-->";
    line += ' ' + value + '\r';
    return line;
}

bool ComposeUpdateLog(const QString& table, const QString& keyText, const QList<TLogField>& fields,
                      TChangeLogRow& out)
{
    // This test compares texts only and also looks at fields that are later left out of the lines.
    // A changed "SIFRESI" alone therefore still gives a row, but its summary is just "BP : ", with
    // neither the field name nor the values.
    bool anyChange = false;
    for (const TLogField& f : fields)
        if (f.type != TFieldType::ftBlob &&
            TField::ValueText(f.type, f.oldValue) != TField::ValueText(f.type, f.value))
            anyChange = true;
    if (!anyChange)
        return false;

    QString summary = QStringLiteral("BP : ");
    QString lines;
    for (const TLogField& f : fields) {
        if (leftOutOfLines(table, f))
            continue;
        const QString now = TField::ValueText(f.type, f.value);
        const QString old = TField::ValueText(f.type, f.oldValue);
        const bool changed = valueChanged(f) && f.type != TFieldType::ftAutoInc && f.type != TFieldType::ftGraphic &&
                             f.type != TFieldType::ftTypedBinary;
        if (changed)
            summary += f.name + ':' + old + "->" + now + " / ";
        const QString line = ChangeLogLine(f.name, now, changed, old);
        // A line of 1000 characters or more is dropped whole, not cut; the summary above may still
        // name the field.
        if (line.size() < 1000)
            lines += line;
    }
    out.islem = QStringLiteral("YENILE");
    out.table = table.left(kUpdateTableWidth);
    out.kayitNo = keyText.left(kUpdateKeyWidth);
    // The 100 characters include the "BP : " prefix, so with many changed fields the later ones
    // show only in the lines of icerik1.
    out.degisiklik = blankQuotes(summary.left(100), true);
    out.icerik1 = blankQuotes(lines, true);
    return true;
}

QString RecordHistoryFilter(const QString& table, const QString& keyText)
{
    // Where both cuts give the same text a plain equality is enough. "QFO4_REZKREDIKARTI" has 18
    // characters, so the filter looks for both "QFO4_REZKREDIKA", as a change row holds it, and
    // the full name, as a delete row does.
    auto anyOf = [](const QString& a, const QString& b) {
        return a == b ? QStringLiteral("= ") + SqlQuote(a)
                      : QStringLiteral("IN (") + SqlQuote(a) + QStringLiteral(", ") + SqlQuote(b) + QLatin1Char(')');
    };
    return QStringLiteral("KAYITNO ") + anyOf(keyText.left(kUpdateKeyWidth), keyText.left(kColumnWidth)) +
           QStringLiteral(" AND [TABLOADI] ") + anyOf(table.left(kUpdateTableWidth), table.left(kColumnWidth));
}

TChangeLogRow ComposeDeleteLog(const QString& table, const QString& keyText, const QList<TLogField>& fields)
{
    QString lines;
    for (const TLogField& f : fields)
        if (!leftOutOfLines(table, f))
            lines += ChangeLogLine(f.name, TField::ValueText(f.type, f.value), false, QString());
    TChangeLogRow row;
    row.islem = QStringLiteral("SIL");
    row.degisiklik = QStringLiteral("BD");
    // The columns hold 50 characters; a longer name or key would make the row fail.
    row.table = table.left(kColumnWidth);
    row.kayitNo = keyText.left(kColumnWidth);
    row.icerik1 = blankQuotes(lines, false);
    return row;
}

void WriteChangeLog(TZenkoraDB& db, const TChangeLogRow& row)
{
    // The clock is read once, so date and time belong to the same moment even around midnight.
    // TARIH gets the day at 00:00 and SAAT the time as text.
    const QDateTime now = QDateTime::currentDateTime();
    try {
        db.ExecSql(QStringLiteral("INSERT INTO LOG (TARIH,SAAT,[USER],ISLEM,[TABLE],KAYITNO,DEGISIKLIK,ICERIK1) "
                                  "VALUES (?,?,?,?,?,?,?,?)"),
                   {QDateTime(now.date(), QTime(0, 0)), now.time().toString("HH:mm:ss"), db.eUserCode.left(30),
                    row.islem, row.table, row.kayitNo, row.degisiklik, row.icerik1});
    } catch (const EDatabaseError& e) {
        ShowMsg("Log Kaydedilemedi; " + e.message());
    }
}
