/*
 * Turns the text lines of a logged row back into one parameterised INSERT. RestoreLoggedRecord
 * opens the table to learn its fields, passes them with the log text to BuildRestoreInsert, and
 * executes the statement that Sql() writes from the result. The helpers in the unnamed namespace
 * convert a text by its field's type: an invalid QVariant leaves the column out, while an
 * exception ends the restore before the INSERT is sent. RestorableTable has to accept the logged
 * table name first, since RestoreLoggedRecord does not check it again.
 */
#include "RecordRestore.h"

#include "DDSet.h"
#include "Format.h"
#include "SqlDialectOps.h"
#include "ZenkoraDB.h"

#include <QDateTime>
#include <QRegularExpression>

namespace {

// The text the log gives an empty date.
const QString kEmptyDate = QStringLiteral("30.12.1899");
// The date a time of day stands on in the system's date-time columns.
const QDate kTimeOfDayDate(1899, 12, 30);

double logNumber(const QString& text)
{
    // The log writes numbers with the program's separator; older rows may carry ".".
    QString s = text;
    const QChar point = ProgramFormatSettings().DecimalSeparator;
    if (point != u'.')
        s.replace(point, u'.');
    bool ok = false;
    const double d = s.toDouble(&ok);
    return ok ? d : 0.0;
}

// True / false for the Boolean spellings; invalid for anything else.
QVariant logBoolean(const QString& text)
{
    const QString t = text.toUpper();
    if (t == u"TRUE" || t == u"1" || t == u"-1")
        return true;
    if (t == u"FALSE" || t == u"0")
        return false;
    return QVariant();
}

QTime logTime(const QString& text)
{
    // The whole text must match a format, so "8:05" fails both "HH" forms and "H:mm:ss" before
    // "H:mm" reads it.
    for (const char* f : {"HH:mm:ss", "H:mm:ss", "HH:mm", "H:mm"}) {
        const QTime t = QTime::fromString(text, QString::fromLatin1(f));
        if (t.isValid())
            return t;
    }
    return QTime();
}

QDate logDate(const QString& text)
{
    for (const char* f : {"dd.MM.yyyy", "d.M.yyyy"}) {
        const QDate d = QDate::fromString(text, QString::fromLatin1(f));
        if (d.isValid())
            return d;
    }
    return QDate();
}

QVariant logDateTime(TFieldType type, const QString& name, const QString& text)
{
    auto unreadable = [&] {
        return ERestoreValueError(QStringLiteral("'%1' is not a valid date for field '%2'").arg(text, name));
    };
    // A colon as third character marks a time without a date: "14:30:00" has one there,
    // "05.03.2024" has a dot.
    if (text.size() > 2 && text[2] == u':') {
        const QTime t = logTime(text);
        if (!t.isValid())
            throw unreadable();
        return QDateTime(kTimeOfDayDate, t);
    }
    const int blank = text.indexOf(u' ');
    const QDate d = logDate(blank < 0 ? text : text.left(blank));
    if (!d.isValid())
        throw unreadable();
    // A date field drops whatever follows the blank unread, so a bad time there raises nothing.
    if (blank < 0 || type == TFieldType::ftDate)
        return QDateTime(d, QTime(0, 0));
    const QTime t = logTime(text.mid(blank + 1).trimmed());
    if (!t.isValid())
        throw unreadable();
    return QDateTime(d, t);
}

// The value bound for the field; invalid when the column is left out.
QVariant logValue(const TRestoreField& f, const QString& text)
{
    if (f.type == TFieldType::ftBoolean)
        return logBoolean(text);
    if (IsDateTimeType(f.type))
        return logDateTime(f.type, f.name, text);
    if (IsFloatType(f.type))
        return logNumber(text);
    // Numbers that are not floats lose their fraction: "12.9" is bound as 12.
    if (IsNumericType(f.type))
        return qlonglong(logNumber(text));
    return text;
}

} // namespace

// Writes one "?" per column in list order, so values must hold exactly one entry per column at the
// same position.
QString TRestoreInsert::Sql(const QString& table) const
{
    QStringList names;
    for (const QString& c : columns)
        names << QuoteIdent(c);
    QStringList marks;
    for (qsizetype i = 0; i < columns.size(); ++i)
        marks << QStringLiteral("?");
    return QStringLiteral(" INSERT INTO ") + QuoteIdent(table) + u'(' + names.join(u',') + u')' +
           QStringLiteral(" VALUES (") + marks.join(u',') + QStringLiteral(") ");
}

TRestoreInsert BuildRestoreInsert(const QList<TRestoreField>& fields, const QString& logLines)
{
    TRestoreInsert out;
    // "\r\n" stands first so that a Windows line end splits once and not twice.
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\r|\n"));
    for (const QString& line : logLines.split(lineBreak)) {
        const int colon = line.indexOf(u':');
        if (colon < 0)
            continue;
        // A continuation line of a multi-line text holding ":" counts only when the text
        // before it happens to be a field's name.
        const QString name = line.left(colon).trimmed();
        QString value = line.mid(colon + 1).left(1000);
        // Removing the empty date before trimming also serves times of day: "30.12.1899 14:30:00"
        // leaves " 14:30:00", and the trim puts the colon back at the third character, where
        // logDateTime looks for it.
        value.remove(kEmptyDate);
        value = value.trimmed();
        if (value.isEmpty())
            continue;
        const TRestoreField* field = nullptr;
        for (const TRestoreField& f : fields)
            if (f.name.compare(name, Qt::CaseInsensitive) == 0)
                field = &f;
        // The first line that yields a value wins; a second one for the same field would name the
        // column twice, which the INSERT does not allow.
        if (!field || field->type == TFieldType::ftAutoInc || out.columns.contains(field->name, Qt::CaseInsensitive))
            continue;
        const QVariant v = logValue(*field, value);
        if (!v.isValid())
            continue;
        // The column is taken in the table's spelling, not the log's, so no logged name gets into
        // the statement.
        out.columns << field->name;
        out.values << v;
    }
    return out;
}

// "[ORDERS]" gives "ORDERS", while "dbo.ORDERS" is refused for its dot. The Unicode option lets \w
// accept letters such as "Ş". Views are refused as well as unknown names.
QString RestorableTable(TZenkoraDB& db, const QString& logTable)
{
    static const QRegularExpression plain(QStringLiteral(R"(^[\w]+$)"), QRegularExpression::UseUnicodePropertiesOption);
    QString name = logTable.trimmed();
    // A dataset over "SELECT ... FROM [T]" logs the name in its brackets.
    if (name.size() > 2 && name.startsWith(u'[') && name.endsWith(u']'))
        name = name.mid(1, name.size() - 2);
    if (!plain.match(name).hasMatch())
        return QString();
    TSqlDialectOps& ops = db.Ops();
    if (!ops.TableExists(name) || ops.IsView(name))
        return QString();
    return name;
}

void RestoreLoggedRecord(TZenkoraDB& db, const QString& table, const QString& logLines)
{
    // The fields and their types from the table itself (no row is read).
    TDDSet shape;
    shape.Connection = &db;
    shape.eTableName = table;
    shape.eFilter = QStringLiteral("1=0");
    shape.eAllowedUpdateKinds = {};
    shape.Open();
    QList<TRestoreField> fields;
    for (int i = 0; i < shape.FieldCount(); ++i) {
        const TField* f = shape.Field(i);
        // Computed columns take no value in an INSERT, so logged lines for them must find no
        // field.
        if (f->IsData() && !f->Computed())
            fields << TRestoreField{f->FieldName(), f->DataType()};
    }
    shape.Close();
    const TRestoreInsert insert = BuildRestoreInsert(fields, logLines);
    if (insert.columns.isEmpty())
        throw ERestoreValueError(QStringLiteral("No logged value names a field of table %1").arg(table));
    db.ExecSql(insert.Sql(table), insert.values);
}
