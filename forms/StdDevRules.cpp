/*
 * Turns the texts, field properties and database messages a list form meets into plain answers:
 * names, yes or no, dates and SQL conditions. The functions keep nothing between calls but
 * constant patterns, so their order does not matter. A tab caption passes through ParseTabCaption
 * before TabConditionSql builds its condition. The date functions fill a start and an end of the
 * kind DateRangeSql puts into a BETWEEN. Column names go into the SQL exactly as given, so the
 * caller must pass valid ones.
 */
#include "StdDevRules.h"

#include "DDField.h"
#include "FilterSql.h"
#include "SqlDialectOps.h"
#include "SharedRoutines.h"
#include "SqlHelpers.h"

#include <QRegularExpression>

QStringList MandatoryFieldNames(const QString& zorunluAlan)
{
    // Even an empty text splits into one empty piece, so removeLast has something to remove.
    QStringList names = zorunluAlan.split(QLatin1Char(','));
    names.removeLast();   // the text after the last comma is not ended by one
    QStringList out;
    for (const QString& n : names)
        if (!n.trimmed().isEmpty())
            out << n.trimmed();
    return out;
}

// Pairs keep their order and duplicates stay in the list. A piece without "=" is dropped, and so
// is whatever follows the last ";".
QList<QPair<QString, QString>> LabelOverrides(const QString& etiketler)
{
    QList<QPair<QString, QString>> out;
    QString rest = etiketler;
    int end;
    while ((end = rest.indexOf(QLatin1Char(';'))) >= 0) {
        const QString piece = rest.left(end);
        rest = rest.mid(end + 1);
        const int eq = piece.indexOf(QLatin1Char('='));
        if (eq < 0)
            continue;
        // The first "=" divides the pair, so "Lbl=a=b;" gives the text "a=b". The name is trimmed,
        // but the text keeps its blanks.
        out << qMakePair(piece.left(eq).trimmed(), piece.mid(eq + 1));
    }
    return out;
}

bool CloneCopiesField(const TField& field, int index, const QVariant& value, const TCloneRules& rules)
{
    if (!field.IsData() || field.Computed() || value.isNull() || !value.isValid())
        return false;
    const QString upper = field.FieldName().toUpper();
    if (rules.ignore.contains(field.FieldName(), Qt::CaseInsensitive))
        return false;
    // Columns the database numbers itself must get fresh values in the clone.
    if (field.FieldName() == QLatin1String("ID") || upper.contains(QLatin1String("OTOID")) || field.IsAutoInc())
        return false;
    // An "ID" anywhere in the first column's name marks it as the key: STOKID is left out at index
    // 0 but copied at index 3, where it may refer to another row.
    if (index == 0 && upper.contains(QLatin1String("ID")))
        return false;
    if (rules.vorel && IsIntegerType(field.DataType()) &&
        (upper == QLatin1String("DURUM") || upper == QLatin1String("MUHFC") || upper == QLatin1String("FISNO")))
        return false;
    return true;
}

bool IsForeignKeyDeleteError(const QString& message, QString& table)
{
    // Cleared first, so a true result with an empty table means that the message named none.
    table.clear();
    if (message.contains(QLatin1String("FOREIGN KEY constraint failed"), Qt::CaseInsensitive))
        return true;
    const bool server = message.contains(QLatin1String("DELETE statement conflicted with"), Qt::CaseInsensitive) &&
                        message.contains(QLatin1String("REFERENCE constraint"), Qt::CaseInsensitive);
    if (!server)
        return false;
    // ", table 'dbo.X', column 'Y'" (older servers) or ", table "dbo.X", column 'Y'".
    static const QRegularExpression re(QStringLiteral(",\\s*table\\s+(['\"])(.*?)\\1\\s*,\\s*column"),
                                       QRegularExpression::CaseInsensitiveOption);
    const auto m = re.match(message);
    if (m.hasMatch()) {
        // Group 1 is the opening quote, which \1 requires again at the end; group 2 is the name
        // between them. 'dbo.STOK' gives STOK.
        table = m.captured(2);
        if (table.startsWith(QLatin1String("dbo."), Qt::CaseInsensitive))
            table = table.mid(4);
    }
    return true;
}

// A primary key message counts whatever firstField is; a unique-constraint message counts only if
// firstField is among its columns.
bool IsKeyClash(const QString& message, const QString& firstField)
{
    const QString upper = message.toUpper();
    if (upper.contains(QLatin1String("PRIMARY KEY")))
        return true;
    // "UNIQUE constraint failed: STOK.STOKID"
    const int at = upper.indexOf(QLatin1String("UNIQUE CONSTRAINT FAILED:"));
    if (at < 0 || firstField.isEmpty())
        return false;
    // 25 is the length of the searched text. From " STOK.STOKID, STOK.KOD" each part is trimmed
    // and cut to what follows its last dot: STOKID, then KOD.
    const QString columns = upper.mid(at + 25);
    for (const QString& c : columns.split(QLatin1Char(',')))
        if (c.trimmed().section(QLatin1Char('.'), -1) == firstField.toUpper())
            return true;
    return false;
}

bool CounterRepairField(const TField& first)
{
    const QString name = first.FieldName().toUpper();
    // STOKID passes, with its first "ID" at 4 = 6 - 2. The size test is needed because a
    // one-letter name without "ID" would compare -1 with -1 and pass.
    return IsIntegerType(first.DataType()) && first.DataType() != TFieldType::ftAutoInc && name.size() >= 2 &&
           name.indexOf(QLatin1String("ID")) == name.size() - 2;
}

QString PostErrorText(const QString& message)
{
    const int at = message.indexOf(QLatin1String(" must have a value"));
    // Skips the five letters of "Field" and keeps the blank: in "Field 'ADI' must have a value" at
    // is 11, so six characters, " 'ADI'", are taken.
    if (at >= 0)
        return message.mid(5, at - 5) + QStringLiteral(" alanını doldurmak zorundasınız!");
    return message + QStringLiteral(" Hatası Düzeltildi");
}

TTabCondition ParseTabCaption(const QString& caption)
{
    TTabCondition t;
    // Read from the whole caption, because the cuts below remove the "::".
    t.numeric = caption.contains(QLatin1String("::"));
    QString s = caption;
    const int blank = s.indexOf(QLatin1Char(' '));
    if (blank >= 0)
        s = s.mid(blank + 1);
    // This cut must come before the one for ": ", which would also match inside ":: " and leave a
    // colon behind. "Durum 5:: 20" becomes "5:: 20" after the blank, then "5".
    int cut = s.indexOf(QLatin1String(":: "));
    if (cut >= 0)
        s = s.left(cut);
    cut = s.indexOf(QLatin1String(": "));
    if (cut >= 0)
        s = s.left(cut);
    const QString upper = s.toUpper();
    t.all = upper.startsWith(QLatin1String("HEPS")) || upper.startsWith(QLatin1String("ALL"));
    t.value = s;
    return t;
}

// The tests run in order: an all tab needs no condition, and a TARIH column is treated as a date
// even when its caption holds "::".
QString TabConditionSql(const QString& column, const QString& caption, SqlDialect dialect)
{
    const TTabCondition t = ParseTabCaption(caption);
    if (t.all)
        return QString();
    if (column.compare(QLatin1String("TARIH"), Qt::CaseInsensitive) == 0) {
        // An unreadable date throws instead of returning an empty text, which would mean no
        // condition and show every row.
        const QDate d = FilterDateValue(t.value.trimmed());
        if (!d.isValid())
            throw EFilterValueError(QStringLiteral("Sekmedeki tarih okunamadı: %1").arg(t.value));
        return column + QLatin1Char('=') + DayLiteralSql(dialect, d);
    }
    if (t.numeric) {
        static const QRegularExpression number(QStringLiteral("^[+-]?\\d+(\\.\\d+)?$"));
        const QString v = t.value.trimmed();
        // Only a plain number such as 12 or -3.5 goes in bare; "1,5" fails the pattern and is
        // quoted.
        return column + QLatin1Char('=') + (number.match(v).hasMatch() ? v : SqlQuote(t.value));
    }
    return column + QLatin1Char('=') + SqlQuote(t.value);
}

void DateRangeOfKind(int kind, const QDate& today, const QDate& periodStart, const QDate& periodEnd, QDate& start,
                     QDate& end)
{
    switch (kind) {
    case 1: start = today; end = today; break;
    case 2: start = FirstDayOfMonth(today); end = LastDayOfMonth(today); break;
    case 3: start = FirstDayOfYear(today); end = LastDayOfYear(today); break;
    case 4: start = today; end = LastDayOfMonth(today); break;
    default: start = periodStart; end = periodEnd; break;
    }
}

// The position of a caption is the choice that DatePeriod expects, so the two must change
// together.
QStringList DatePeriodCaptions()
{
    return {QStringLiteral("Bugün"), QStringLiteral("Bu Hafta"), QStringLiteral("Bu Ay"), QStringLiteral("Geçen Ay"),
            QStringLiteral("Bu Yıl")};
}

void DatePeriod(int choice, const QDate& today, QDate& start, QDate& end)
{
    switch (choice) {
    case 0: start = end = today; break;
    case 1:
        // dayOfWeek counts Monday as 1: on a Wednesday, 1 - 3 steps back two days to Monday.
        start = today.addDays(1 - today.dayOfWeek());
        end = start.addDays(6);
        break;
    case 2: start = FirstDayOfMonth(today); end = LastDayOfMonth(today); break;
    case 3: {
        // Two days before the first of a month is still inside the month before, and in January
        // this also steps back into the previous year.
        const QDate inPrevious = FirstDayOfMonth(today).addDays(-2);
        start = FirstDayOfMonth(inPrevious);
        end = LastDayOfMonth(inPrevious);
        break;
    }
    default: start = FirstDayOfYear(today); end = LastDayOfYear(today); break;
    }
}

// The condition starts with a blank and stands in brackets, so it can be joined to others. Both
// end days are included.
QString DateRangeSql(const QString& column, const QString& tableName, const QDate& start, const QDate& end,
                     SqlDialect dialect)
{
    const QString table = tableName.toUpper();
    if (table == QLatin1String("QACENTA_FIYAT") || table == QLatin1String("QACENTA_INDIRIM")) {
        auto lit = [&](const QDate& d) { return DayLiteralSql(dialect, d); };
        return QStringLiteral(" (") + column + QStringLiteral("  BETWEEN ") + lit(start) + QStringLiteral(" AND ") +
               lit(end) + QLatin1Char(')');
    }
    // The converted column is the day alone: it is compared with day texts on both engines.
    auto day = [](const QDate& d) { return QLatin1Char('\'') + d.toString(QStringLiteral("yyyy-MM-dd")) + QLatin1Char('\''); };
    // Style 121 puts the year first, so ten characters are the day and sort as text in date order.
    // A row at 14:30 on the end day still counts, as its time is cut off.
    return QStringLiteral(" (CONVERT(NVARCHAR(10),") + column + QStringLiteral(",121) BETWEEN ") + day(start) +
           QStringLiteral(" AND ") + day(end) + QLatin1Char(')');
}

QString RecordCountText(qint64 count)
{
    return QString::number(count);
}
