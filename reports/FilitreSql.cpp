#include "FilitreSql.h"

#include "Grafik.h"
#include "Helpers.h"
#include "SqlGuard.h"
#include "SqlHelpers.h"
#include "TextLayoutText.h"

#include <QRegularExpression>
#include <QSet>

namespace {

// Upper case character by character, so that positions stay those of the text.
QString upperSameLength(const QString& text)
{
    QString out = text;
    for (QChar& c : out)
        c = c.toUpper();
    return out;
}

bool isIdentChar(QChar c)
{
    return c.isLetterOrNumber() || c == u'_';
}

const QSet<QString>& writingKeywords()
{
    static const QSet<QString> words{
        QStringLiteral("INSERT"), QStringLiteral("UPDATE"), QStringLiteral("DELETE"),   QStringLiteral("DROP"),
        QStringLiteral("ALTER"),  QStringLiteral("CREATE"), QStringLiteral("EXEC"),     QStringLiteral("EXECUTE"),
        QStringLiteral("MERGE"),  QStringLiteral("TRUNCATE"), QStringLiteral("GRANT"), QStringLiteral("INTO"),
        QStringLiteral("UNION")};
    return words;
}

[[noreturn]] void refuseConditions(const QString& why)
{
    throw ECriteriaError(QStringLiteral("Ek Koşullar kabul edilmedi: ") + why);
}

// Index of the character that closes the quoted part opened at i (the closer doubled
// inside is part of it); -1 when it is never closed.
int closingQuote(const QString& text, int i, QChar closer)
{
    const int n = int(text.size());
    for (int j = i + 1; j < n; ++j) {
        if (text.at(j) != closer)
            continue;
        if (j + 1 < n && text.at(j + 1) == closer) {
            ++j;
            continue;
        }
        return j;
    }
    return -1;
}

// One pass of the extra-conditions check; doubleQuoted: double quotes delimit names.
void scanConditions(const QString& text, bool doubleQuoted)
{
    int depth = 0;
    const int n = int(text.size());
    for (int i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        if (c == u'\'' || c == u'[' || (doubleQuoted && c == u'"')) {
            const int end = closingQuote(text, i, c == u'[' ? QChar(u']') : c);
            if (end < 0)
                refuseConditions(QStringLiteral("kapanmamış tırnak ya da köşeli parantez"));
            i = end;
        } else if (c == u';') {
            refuseConditions(QStringLiteral("\";\" kullanılamaz"));
        } else if (c == u'-' && i + 1 < n && text.at(i + 1) == u'-') {
            refuseConditions(QStringLiteral("\"--\" kullanılamaz"));
        } else if (c == u'/' && i + 1 < n && text.at(i + 1) == u'*') {
            refuseConditions(QStringLiteral("\"/*\" kullanılamaz"));
        } else if (c == u'(') {
            ++depth;
        } else if (c == u')') {
            if (--depth < 0)
                refuseConditions(QStringLiteral("parantezler dengeli değil"));
        } else if (isIdentChar(c)) {
            int j = i;
            while (j < n && isIdentChar(text.at(j)))
                ++j;
            const QString word = text.mid(i, j - i).toUpper();
            if (writingKeywords().contains(word))
                refuseConditions(QStringLiteral("\"%1\" kullanılamaz").arg(word));
            i = j - 1;
        }
    }
    if (depth != 0)
        refuseConditions(QStringLiteral("parantezler dengeli değil"));
}

QString replaceAllIgnoringCase(QString text, const QString& what, const QString& with)
{
    return text.replace(what, with, Qt::CaseInsensitive);
}

} // namespace

// --- Macros --------------------------------------------------------------------------------

QString ExpandSqlMacros(const QString& sql, const QString& programDateLiteral, bool sqlServerMode, TReportSqlUse use)
{
    QString s = sql;
    if (use == TReportSqlUse::Designer) {
        s += u' ';
        s.replace(QStringLiteral(" BUGUN "), u' ' + programDateLiteral + u' ');
        s.replace(QStringLiteral("=BUGUN "), u'=' + programDateLiteral + u' ');
        s.replace(QStringLiteral("=BUGUN)"), u'=' + programDateLiteral + QStringLiteral(" )"));
        s.replace(QStringLiteral(">BUGUN "), u'>' + programDateLiteral + u' ');
    } else {
        s.replace(QStringLiteral("BUGUN"), programDateLiteral);
    }
    if (!sqlServerMode) {
        // Only the one-letter date part: "DATEDIFF(dd" and "DATEDIFF(day" are left alone.
        static const QRegularExpression dateDiff(QStringLiteral("DATEDIFF\\(d(?![A-Za-z0-9_])"));
        s.replace(dateDiff, QStringLiteral("DATEDIFF(\"d\""));
    }
    if (use == TReportSqlUse::Designer)
        return s;
    s.replace(u'"', u'\'');
    s.replace(QStringLiteral("*'"), QStringLiteral("%'"));
    return s;
}

QString ExpandPeriodMacros(const QString& sql, int month, int year, int firmId)
{
    const QString m = QString::number(month), y = QString::number(year), f = QString::number(firmId);
    QString s = sql;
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
    for (const auto& [what, with] : pairs)
        s = replaceAllIgnoringCase(s, what, with);
    return s;
}

bool IsReportQuery(const QString& sql)
{
    const QString upper = sql.toUpper();
    const int select = int(upper.indexOf(QLatin1String("SELECT")));
    if (select >= 0 && select <= 3)
        return true;
    const int transform = int(upper.indexOf(QLatin1String("TRANSFORM")));
    return transform >= 0 && transform <= 8;
}

bool HasFurtherStatements(const QString& sql)
{
    const int n = int(sql.size());
    bool separated = false;
    for (int i = 0; i < n; ++i) {
        const QChar c = sql.at(i);
        if (c == u'\'' || c == u'"' || c == u'[') {
            const int end = closingQuote(sql, i, c == u'[' ? QChar(u']') : c);
            if (separated)
                return true;
            if (end < 0)
                return false;
            i = end;
        } else if (c == u'-' && i + 1 < n && sql.at(i + 1) == u'-') {
            while (i < n && sql.at(i) != u'\n')
                ++i;
        } else if (c == u'/' && i + 1 < n && sql.at(i + 1) == u'*') {
            const int end = int(sql.indexOf(QLatin1String("*/"), i + 2));
            i = end < 0 ? n : end + 1;
        } else if (c == u';') {
            separated = true;
        } else if (separated && !c.isSpace()) {
            return true;
        }
    }
    return false;
}

// --- Refusals ------------------------------------------------------------------------------

QString ReportSourceRefusal(const QString& sourceSql, const std::function<bool(const QString&)>& hasListRight,
                            TReportSqlUse use)
{
    const QString upper = sourceSql.toUpper();
    const bool userOrConfig = upper.contains(QLatin1String("USER")) || upper.contains(QLatin1String("CONFIG"));
    if (use == TReportSqlUse::Designer) {
        const bool folioChange = upper.contains(QLatin1String("FOLYOISL"))
            && (upper.contains(QLatin1String("DELETE")) || upper.contains(QLatin1String("UPDATE")));
        if (userOrConfig || upper.contains(QLatin1String("PTARIH")) || folioChange)
            return QStringLiteral("Bu tablolarla bu islemler yapilamaz");
        return QString();
    }
    if (userOrConfig)
        return QStringLiteral("Bu tablolarla rapor alinamaz");
    const QString folio = QStringLiteral("Folyo Islem Listesi");
    if (upper.contains(QLatin1String("FOLYO")) && !hasListRight(folio))
        return QStringLiteral("Folyo İşlem Listesini Görme Yetkiniz Yok");
    if (upper.contains(QLatin1String("GYR")) && !hasListRight(QStringLiteral("Gunluk Yonetim Raporu")))
        return QStringLiteral("Gunluk Yonetim Raporunu Görme Yetkiniz Yok");
    if (upper.contains(QLatin1String("DEPISL")) && !hasListRight(folio))
        return QStringLiteral("Folyo İşlem Listesini Görme Yetkiniz Yok");
    return QString();
}

// --- Values --------------------------------------------------------------------------------

QString ListedField(const QStringList& fields, const QString& typed)
{
    const QString name = typed.trimmed();
    for (const QString& field : fields)
        if (field.compare(name, Qt::CaseInsensitive) == 0)
            return field;
    throw ECriteriaError(QStringLiteral("\"%1\" raporun alanlarından biri değil.").arg(typed));
}

QString NumberValueSql(const QString& typed)
{
    static const QRegularExpression number(QStringLiteral("^([+-]?)([0-9]*)(?:[.,]([0-9]+))?$"));
    const QString text = typed.trimmed();
    const QRegularExpressionMatch m = number.match(text);
    if (text.isEmpty() || !m.hasMatch() || (m.captured(2).isEmpty() && m.captured(3).isEmpty()))
        throw ECriteriaError(QStringLiteral("\"%1\" bir sayı değil.").arg(typed));
    QString out = m.captured(1) == QLatin1String("-") ? QStringLiteral("-") : QString();
    out += m.captured(2).isEmpty() ? QStringLiteral("0") : m.captured(2);
    if (!m.captured(3).isEmpty())
        out += u'.' + m.captured(3);
    return out;
}

QString DateValueSql(const QString& typed)
{
    const QString text = typed.trimmed();
    if (text.compare(QLatin1String("BUGUN"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("BUGUN");
    try {
        // Exactly dd.mm.yyyy: the reader goes by character positions and would pass
        // whatever follows the year.
        if (text.size() != 10)
            throw EConvertError(text);
        return SqlDate(ParseDottedDate(text));
    } catch (const EConvertError&) {
        throw ECriteriaError(QStringLiteral("\"%1\" bir tarih değil (gg.aa.yyyy).").arg(typed));
    }
}

QString TextValueSql(const QString& typed)
{
    if (typed.contains(u'"') || typed.contains(QLatin1String("BUGUN")))
        throw ECriteriaError(QStringLiteral("\"%1\" değerinde çift tırnak ya da BUGUN kullanılamaz.").arg(typed));
    return SqlQuote(typed);
}

QString CheckExtraConditions(const QString& text, const QString& programDateLiteral, bool sqlServerMode)
{
    // As typed (the text layouts' inline SQL gets it with only BUGUN expanded) and as
    // the report run leaves it.
    QString typed = text;
    typed.replace(QStringLiteral("BUGUN"), programDateLiteral);
    scanConditions(typed, true);
    const QString expanded = ExpandSqlMacros(text, programDateLiteral, sqlServerMode);
    scanConditions(expanded, false);
    // The tables the report's own SQL may not read stay out of the conditions too.
    const QString tables = ReportSourceRefusal(text, [](const QString&) { return true; });
    if (!tables.isEmpty())
        refuseConditions(tables);
    // Inside a query's WHERE the conditions must leave it one reading query.
    QString why;
    for (const QString& form : {typed, expanded})
        if (!IsReadOnlySelect(QStringLiteral("SELECT 1 WHERE 1=1 AND (") + form + QStringLiteral(")"), &why))
            refuseConditions(why);
    return text;
}

QString AliasExpression(const QString& sourceSql, const QString& field)
{
    const QString upper = upperSameLength(sourceSql);
    const QString needle = QStringLiteral("AS ") + upperSameLength(field);
    int p = -1;
    for (int from = 0;; from = p + 1) {
        p = int(upper.indexOf(needle, from));
        if (p < 0)
            return field;
        const int end = p + int(needle.size());
        // "AS KOD" is not the alias of KOD inside "AS KODU" or "ALIAS KOD".
        if ((end >= upper.size() || !isIdentChar(upper.at(end))) && (p == 0 || !isIdentChar(upper.at(p - 1))))
            break;
    }
    for (int k = p - 1; k >= 2; --k) {
        if (upper.at(k) == u',' || upper.mid(k - 2, 3) == QLatin1String("ECT")) {
            QString expression = sourceSql.mid(k + 1, p - k - 1);
            expression.remove(u' ');
            return expression.isEmpty() ? field : expression;
        }
    }
    return field;
}

// --- Grouping and ordering -----------------------------------------------------------------

QString OrderByListSql(const QString& sourceSql, const QStringList& fields, const QString& typed)
{
    QStringList items;
    for (const QString& part : typed.split(u',')) {
        const QStringList words = part.simplified().split(u' ', Qt::SkipEmptyParts);
        if (words.isEmpty() || words.size() > 2)
            throw ECriteriaError(QStringLiteral("Sıralama yalnız raporun alanlarından, virgülle ayrılmış ve "
                                                "isteğe bağlı ASC/DESC ile olabilir: \"%1\"")
                                     .arg(typed));
        QString item = AliasExpression(sourceSql, ListedField(fields, words.at(0)));
        if (words.size() == 2) {
            const QString direction = words.at(1).toUpper();
            if (direction != QLatin1String("ASC") && direction != QLatin1String("DESC"))
                throw ECriteriaError(QStringLiteral("Sıralama yönü ASC ya da DESC olmalı: \"%1\"").arg(words.at(1)));
            item += u' ' + direction;
        }
        items.append(item);
    }
    return items.join(u',');
}

QString OrderWithGroupFirst(const QString& order, const QString& groupField)
{
    if (order.trimmed().isEmpty())
        return groupField;
    if (order.contains(groupField))
        return order;
    return groupField + u',' + order;
}

QString MoveGroupMark(const QString& bandLine, const QString& groupField)
{
    QString line = bandLine;
    const int caret = int(line.indexOf(u'^'));
    if (caret >= 0)
        line.remove(caret, 1);
    const int at = int(line.indexOf(groupField));
    if (at < 0 || groupField.isEmpty())
        return line;
    QString first = line.left(at);
    if (first.endsWith(u'['))
        first += u'^';
    return first + line.mid(at);
}

// --- The criteria clause -------------------------------------------------------------------

TCriteriaSql BuildCriteriaSql(const TCriteriaInput& input)
{
    TCriteriaSql out;
    QString clause = input.BranchClause;
    const QString upperTemplate = input.TemplateText.toUpper();
    for (const TCriteriaRow& row : input.Rows) {
        const bool hasFirst = !row.First.isEmpty(), hasLast = !row.Last.isEmpty();
        if (row.Field.trimmed().isEmpty() || (!hasFirst && !hasLast))
            continue;
        const QString field = ListedField(input.Fields, row.Field);
        const QString upperField = field.toUpper();

        QString (*writeValue)(const QString&) = TextValueSql;
        if (upperTemplate.contains(upperField + QStringLiteral(":N")))
            writeValue = NumberValueSql;
        else if (upperTemplate.contains(upperField + QStringLiteral(":D")))
            writeValue = DateValueSql;

        QString op, value;
        if (hasFirst && hasLast) {
            op = QStringLiteral(" BETWEEN ");
            value = writeValue(row.First) + QStringLiteral(" AND ") + writeValue(row.Last) + QStringLiteral("  ");
        } else if (hasFirst) {
            op = QStringLiteral(" >= ");
            value = writeValue(row.First) + QStringLiteral("  ");
        } else {
            op = QStringLiteral(" <= ");
            value = writeValue(row.Last) + QStringLiteral("  ");
        }

        if (!clause.isEmpty())
            clause += row.Joiner == 0 ? QStringLiteral("  AND  ") : QStringLiteral("  OR  ");
        if (out.Conditions.isEmpty())
            out.Conditions = QStringLiteral(" Koşullar : ");
        out.Conditions += field + QStringLiteral(": ") + row.First + QStringLiteral(" .. ") + row.Last + QStringLiteral(", ");
        clause += AliasExpression(input.SourceSql, field) + QStringLiteral("  ") + op + value;
    }
    clause += input.ExtraConditions;

    out.Clause = clause;
    out.Sql = input.SourceSql;
    if (!clause.isEmpty())
        out.Sql = InsertAfterEveryWhere(out.Sql, clause);
    if (!input.OrderBy.isEmpty()) {
        if (out.Sql.toUpper().contains(QLatin1String("ORDER BY")))
            out.Sql = CutTopLevelOrderBy(out.Sql);
        out.Sql += QStringLiteral(" ORDER BY ") + input.OrderBy;
    }
    return out;
}
