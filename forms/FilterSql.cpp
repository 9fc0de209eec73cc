/*
 * Turns a tree of filter conditions into the text of a SQL condition. Render walks the tree
 * through renderNode, which joins groups; renderCond finds the field and decides between its own
 * column and a sub-select on a lookup table; renderValueCondition then writes the comparison by
 * data type. At each of these levels an empty string means "no condition", and the level above
 * leaves it out. Column names go through FilterIdent, and values are parsed by type or written as
 * text literals. A value that does not fit its field raises EFilterValueError, an unknown field
 * EFilterError.
 */
#include "FilterSql.h"

#include "DDSet.h"
#include "SqlHelpers.h"
#include "SqlDialectOps.h"

#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QRegularExpression>
#include <QTime>
#include <cmath>

TFilterNode TFilterNode::Group(TFilterGroup kind, QList<TFilterNode> children)
{
    TFilterNode n;
    n.isGroup = true;
    n.group = kind;
    n.children = std::move(children);
    return n;
}

TFilterNode TFilterNode::Cond(const QString& field, TFilterOp op, const QVariantList& values)
{
    TFilterNode n;
    n.field = field;
    n.op = op;
    n.values = values;
    return n;
}

TFilterNode TFilterNode::Cond(const QString& field, TFilterOp op, const QVariant& value)
{
    // Wraps the value in a list of one, so the renderer has a single form to read. IsNull and
    // IsNotNull ignore whatever value comes along.
    return Cond(field, op, QVariantList{value});
}

// Inside brackets the closing bracket alone needs doubling: "A]B" becomes "[A]]B]", which SQL
// reads back as one name.
QString FilterIdent(const QString& name)
{
    QString s = name;
    s.replace(QLatin1Char(']'), QStringLiteral("]]"));
    return QLatin1Char('[') + s + QLatin1Char(']');
}

// Gives the day of a typed or written value and drops a time of day: "05.03.2024 14:30:00" gives 5
// March 2024. Text that fits none of the formats gives an invalid QDate, which the caller has to
// test.
QDate FilterDateValue(const QVariant& v)
{
    if (v.typeId() == QMetaType::QDate)
        return v.toDate();
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime().date();
    const QString s = v.toString().trimmed();
    // The dotted forms put the day before the month, so "03.04.2024" is 3 April. The second form
    // takes single digits such as "3.4.2024".
    for (const char* format : {"dd.MM.yyyy", "d.M.yyyy", "yyyy-MM-dd", "yyyy-MM-dd HH:mm:ss", "dd.MM.yyyy HH:mm:ss"}) {
        const QDateTime dt = QDateTime::fromString(s, QString::fromLatin1(format));
        if (dt.isValid())
            return dt.date();
        const QDate d = QDate::fromString(s, QString::fromLatin1(format));
        if (d.isValid())
            return d;
    }
    return QDate();
}

// Exponents and words fail the character test, so "1e5", "inf" and "nan" are no numbers here. The
// target is written on success alone and may be null when the caller just wants the check.
bool ParseFilterNumber(const QString& text, double* value)
{
    const QString s = text.trimmed();
    if (s.isEmpty())
        return false;
    const QLocale locale;
    // Only what a number is written with: a word, a bracket or a blank inside is no number.
    for (const QChar c : s)
        if (!c.isDigit() && c != u'.' && c != u',' && c != u'+' && c != u'-' && c != locale.decimalPoint().front() &&
            c != locale.negativeSign().front())
            return false;
    bool ok = false;
    double d = 0;
    // The default locale goes first, then the C locale, both refusing group separators. Where the
    // locale writes a decimal comma and groups with points, "1.234" fails the first pass and
    // becomes 1.234 in the second, not 1234.
    for (QLocale l : {locale, QLocale::c()}) {
        l.setNumberOptions(QLocale::RejectGroupSeparator);
        d = l.toDouble(s, &ok);
        if (ok)
            break;
    }
    // Reached for "1,5" on a machine with a decimal point: the comma is a group sign in both
    // passes, so both refuse it, and here it becomes 1.5. "1.234,5" does not come in, because it
    // holds a point as well, and is refused.
    if (!ok && s.count(u',') == 1 && !s.contains(u'.')) {
        // The suite's decimal comma, whatever the machine's locale.
        QLocale c = QLocale::c();
        c.setNumberOptions(QLocale::RejectGroupSeparator);
        d = c.toDouble(QString(s).replace(u',', u'.'), &ok);
    }
    if (!ok || !std::isfinite(d))
        return false;
    if (value)
        *value = d;
    return true;
}

QString FilterNumberText(double d)
{
    // Below 1e15 a whole number is written as plain digits, and the bound keeps the cast well
    // inside qint64. Other values get up to 15 significant digits, so 0.1 stays "0.1", with a
    // point whatever the locale.
    if (d == std::floor(d) && std::fabs(d) < 1e15)
        return QString::number(qint64(d));
    return QString::number(d, 'g', 15);
}

namespace {

bool isEmptyValue(const QVariant& v)
{
    // Text of blanks counts as empty, while 0 and false are values.
    return v.isNull() || !v.isValid() || (v.typeId() == QMetaType::QString && v.toString().trimmed().isEmpty());
}

QString opText(TFilterOp op)
{
    // There is no default branch, so a compiler that checks switches can point at an operator
    // added to the enum but not here.
    switch (op) {
    case TFilterOp::Equal: return QStringLiteral("=");
    case TFilterOp::NotEqual: return QStringLiteral("<>");
    case TFilterOp::Less: return QStringLiteral("<");
    case TFilterOp::LessEqual: return QStringLiteral("<=");
    case TFilterOp::Greater: return QStringLiteral(">");
    case TFilterOp::GreaterEqual: return QStringLiteral(">=");
    case TFilterOp::Like: return QStringLiteral("LIKE");
    case TFilterOp::NotLike: return QStringLiteral("NOT LIKE");
    case TFilterOp::Between: return QStringLiteral("BETWEEN");
    case TFilterOp::NotBetween: return QStringLiteral("NOT BETWEEN");
    case TFilterOp::In: return QStringLiteral("IN");
    case TFilterOp::NotIn: return QStringLiteral("NOT IN");
    case TFilterOp::IsNull: return QStringLiteral("IS NULL");
    case TFilterOp::IsNotNull: return QStringLiteral("IS NOT NULL");
    }
    return QString();
}

// Together with isList this decides how the values are read: a range needs exactly two, a list
// takes any number, and the remaining comparisons look at the first.
bool isRange(TFilterOp op)
{
    return op == TFilterOp::Between || op == TFilterOp::NotBetween;
}

bool isList(TFilterOp op)
{
    return op == TFilterOp::In || op == TFilterOp::NotIn;
}

// The three texts go in with one arg() call, which fills the places in a single pass, so a "%1"
// typed by the user is shown as typed. Being noreturn, this may end a function that has to return
// a value.
[[noreturn]] void refuse(const QString& field, const QVariant& value, const QString& what)
{
    throw EFilterValueError(QStringLiteral("%1 alanı için geçersiz değer: \"%2\" (%3)")
                                .arg(field, value.toString(), what));
}

double parseNumber(const QString& field, const QVariant& v)
{
    bool ok = false;
    double d = 0;
    // Variants of these numeric types are taken as they are, without a detour through
    // locale-dependent text; others are read by ParseFilterNumber.
    if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Int || v.typeId() == QMetaType::LongLong ||
        v.typeId() == QMetaType::UInt || v.typeId() == QMetaType::ULongLong || v.typeId() == QMetaType::Float)
        d = v.toDouble(&ok);
    else
        ok = ParseFilterNumber(v.toString(), &d);
    if (!ok || !std::isfinite(d))
        refuse(field, v, QStringLiteral("sayı bekleniyor"));
    return d;
}

bool parseBool(const QString& field, const QVariant& v)
{
    if (v.typeId() == QMetaType::Bool)
        return v.toBool();
    // Text that is neither a listed yes nor a listed no is refused instead of being read as false.
    const QString s = v.toString().trimmed().toLower();
    if (s == QLatin1String("true") || s == QLatin1String("1") || s == QStringLiteral("evet"))
        return true;
    if (s == QLatin1String("false") || s == QLatin1String("0") || s == QStringLiteral("hayır"))
        return false;
    refuse(field, v, QStringLiteral("Evet/Hayır bekleniyor"));
}

QTime parseTime(const QString& field, const QVariant& v)
{
    if (v.typeId() == QMetaType::QTime)
        return v.toTime();
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime().time();
    const QString s = v.toString().trimmed();
    // "9:05" is read by the second format. Seconds are accepted, but renderValueCondition writes
    // hours and minutes.
    for (const char* format : {"HH:mm", "H:mm", "HH:mm:ss"}) {
        const QTime t = QTime::fromString(s, QString::fromLatin1(format));
        if (t.isValid())
            return t;
    }
    refuse(field, v, QStringLiteral("SS:DD saat bekleniyor"));
}

// Empty entries fall away and blanks around a name are cut: "A; B;" gives A and B. The order
// stays, because FieldsOf pairs the keys of two such lists by position.
QStringList splitKeys(const QString& list)
{
    QStringList out;
    for (const QString& k : list.split(QLatin1Char(';'), Qt::SkipEmptyParts))
        if (!k.trimmed().isEmpty())
            out << k.trimmed();
    return out;
}

} // namespace

TFilterRenderer::TFilterRenderer(QList<TFilterField> fields, TFilterOptions options)
    : m_fields(std::move(fields)), m_options(std::move(options))
{
}

// Collects the fields a filter may use. A field that cannot be put into SQL is left out here, and
// a condition naming it later ends in the exception of fieldOf. A lookup field stays in when its
// data set and table are known, both key lists have the same length and the keys exist in this
// data set.
QList<TFilterField> TFilterRenderer::FieldsOf(const TDDSet& dataSet, const QStringList& timeOfDayFields)
{
    QList<TFilterField> out;
    for (int i = 0; i < dataSet.FieldCount(); ++i) {
        const TField* f = dataSet.Field(i);
        TFilterField ff;
        ff.name = f->FieldName();
        ff.type = f->DataType();
        ff.timeOfDay = timeOfDayFields.contains(f->FieldName(), Qt::CaseInsensitive);
        if (f->Calculated())
            continue;   // computed in the program: nothing the database can compare
        if (f->Lookup()) {
            const TFieldDef& d = f->Definition();
            if (!d.LookupDataSet)
                continue;
            const QStringList keys = splitKeys(d.KeyFields);
            const QStringList lookupKeys = splitKeys(d.LookupKeyFields);
            if (keys.isEmpty() || keys.size() != lookupKeys.size())
                continue;
            ff.lookup = true;
            // Joined again from the cleaned parts, so renderCond can split on ";" without trimming
            // or looking for blanks.
            ff.keyField = keys.join(QLatin1Char(';'));
            ff.lookupKey = lookupKeys.join(QLatin1Char(';'));
            ff.lookupResult = d.LookupResultField.trimmed();
            ff.lookupTable = d.LookupDataSet->eTableName.isEmpty() ? d.LookupDataSet->TableNameFind()
                                                                    : d.LookupDataSet->eTableName;
            if (const TField* r = d.LookupDataSet->FindField(ff.lookupResult))
                ff.lookupResultType = r->DataType();
            // The own table's name serves the correlated sub-select, which is written for several
            // keys; with one key it stays unset.
            if (keys.size() > 1)
                ff.ownTable = dataSet.eTableName.isEmpty() ? dataSet.TableNameFind() : dataSet.eTableName;
            if (ff.lookupTable.isEmpty() || (keys.size() > 1 && ff.ownTable.isEmpty()))
                continue;
            bool keysThere = true;
            for (const QString& k : keys)
                keysThere = keysThere && dataSet.FindField(k);
            if (!keysThere)
                continue;
        }
        out << ff;
    }
    return out;
}

// Matches without regard to case and returns the listed entry, so the name put into the SQL is the
// list's own and not the one in the tree.
const TFilterField& TFilterRenderer::fieldOf(const QString& name) const
{
    for (const TFilterField& f : m_fields)
        if (f.name.compare(name, Qt::CaseInsensitive) == 0)
            return f;
    throw EFilterError(QStringLiteral("Filtrede bilinmeyen alan: %1").arg(name));
}

// An empty result means that nothing is restricted; it would be no valid condition after WHERE.
QString TFilterRenderer::Render(const TFilterNode& root) const
{
    return renderNode(root, true);
}

QString TFilterRenderer::renderNode(const TFilterNode& node, bool top) const
{
    if (!node.isGroup)
        return renderCond(node);
    QStringList parts;
    for (const TFilterNode& child : node.children) {
        // A child without a condition is skipped, so it leaves no dangling AND or OR behind.
        const QString text = renderNode(child, false);
        if (text.isEmpty())
            continue;
        // A nested list keeps its own joining: it is parenthesised as a whole.
        parts << (child.isGroup && !text.startsWith(QLatin1String("NOT (")) ? QLatin1Char('(') + text + QLatin1Char(')')
                                                                             : text);
    }
    // Goes before the NOT below, so that a group with nothing in it does not become "NOT ()".
    if (parts.isEmpty())
        return QString();
    // The negated kinds join like their plain ones and are wrapped afterwards: NotOr over two
    // number fields gives NOT (([A] = 1) OR ([B] = 2)).
    const bool orJoin = node.group == TFilterGroup::Or || node.group == TFilterGroup::NotOr;
    QString joined = parts.join(orJoin ? QStringLiteral(" OR ") : QStringLiteral(" AND "));
    if (node.group == TFilterGroup::NotAnd || node.group == TFilterGroup::NotOr)
        return QStringLiteral("NOT (") + joined + QLatin1Char(')');
    (void)top;
    return joined;
}

QString TFilterRenderer::renderCond(const TFilterNode& c) const
{
    const TFilterField& f = fieldOf(c.field);
    const bool contains = m_options.containsFields.contains(f.name, Qt::CaseInsensitive);
    if (!f.lookup)
        return renderValueCondition(FilterIdent(f.name), f, f.type, c.op, c.values, contains);
    const QStringList keys = f.keyField.split(QLatin1Char(';'));
    const QStringList lookupKeys = f.lookupKey.split(QLatin1Char(';'));
    if (keys.size() == 1) {
        // With one key the condition goes inside an IN. For key CID and a lookup table CLIENT with
        // key ID this gives ([CID] IN (SELECT [ID] FROM [CLIENT] WHERE ...)). The operator is
        // applied to the lookup row, so the condition does not hold for a row whose key finds none
        // there.
        const QString inner =
            renderValueCondition(FilterIdent(f.lookupResult), f, f.lookupResultType, c.op, c.values, contains);
        // Without this an empty inner condition would leave a bare WHERE in the sub-select.
        if (inner.isEmpty())
            return QString();
        return QStringLiteral("(") + FilterIdent(f.keyField) + QStringLiteral(" IN (SELECT ") + FilterIdent(f.lookupKey) +
               QStringLiteral(" FROM ") + FilterIdent(f.lookupTable) + QStringLiteral(" WHERE ") + inner +
               QStringLiteral("))");
    }
    // Several keys: the lookup row that matches the whole key, by a correlated sub-select.
    // The lookup table goes under an alias and this dataset's columns under its table's
    // name, so that a column of the same name on both sides is never taken for the other.
    const QString alias = QStringLiteral("LKPFLT");
    const QString inner = renderValueCondition(alias + u'.' + FilterIdent(f.lookupResult), f, f.lookupResultType, c.op,
                                               c.values, contains);
    if (inner.isEmpty())
        return QString();
    // Pairs the keys by position, for which FieldsOf has made sure of equal lengths. Each pair
    // ends in AND because the inner condition follows, and that is not empty at this point. The
    // enclosing statement has to carry the own table under the name in ownTable for these
    // references to resolve.
    QString where;
    for (qsizetype i = 0; i < keys.size(); ++i)
        where += alias + u'.' + FilterIdent(lookupKeys[i]) + QStringLiteral(" = ") + FilterIdent(f.ownTable) + u'.' +
                 FilterIdent(keys[i]) + QStringLiteral(" AND ");
    return QStringLiteral("(EXISTS (SELECT 1 FROM ") + FilterIdent(f.lookupTable) + u' ' + alias +
           QStringLiteral(" WHERE ") + where + inner + QStringLiteral("))");
}

// Writes one comparison for a column expression. The type comes separately because a lookup is
// compared by the type of its result, while f supplies the name for messages and the time-of-day
// mark. Null tests and empty values are settled first, so the branches by type work with values
// that are present.
QString TFilterRenderer::renderValueCondition(const QString& column, const TFilterField& f, TFieldType type,
                                              TFilterOp op, const QVariantList& values, bool contains) const
{
    auto text = [&](const QString& s) { return UnicodeTextSql(m_options.dialect, s); };

    if (op == TFilterOp::IsNull)
        return QLatin1Char('(') + column + QStringLiteral(" IS NULL)");
    if (op == TFilterOp::IsNotNull)
        return QLatin1Char('(') + column + QStringLiteral(" IS NOT NULL)");

    // An empty list gives an invalid variant here, which isEmptyValue treats as empty, so a
    // condition with no value at all acts like one with an empty value.
    const QVariant first = values.value(0);
    if (isRange(op)) {
        if (values.size() != 2 || isEmptyValue(values[0]) || isEmptyValue(values[1]))
            throw EFilterValueError(QStringLiteral("%1 alanının aralığı için iki değer gerekir").arg(f.name));
    } else if (isList(op)) {
        // An empty list drops the condition, since "IN ()" is not valid SQL.
        if (values.isEmpty())
            return QString();
        for (const QVariant& v : values)
            if (isEmptyValue(v))
                throw EFilterValueError(QStringLiteral("%1 alanının listesinde boş değer var").arg(f.name));
    } else if (isEmptyValue(first)) {
        // An empty value asks for the empty column.
        if (op == TFilterOp::Equal)
            return QLatin1Char('(') + column + QStringLiteral(" IS NULL)");
        if (op == TFilterOp::NotEqual)
            return QLatin1Char('(') + column + QStringLiteral(" IS NOT NULL)");
        // LIKE '%' holds for text of any length, zero included, but not for NULL.
        if (op == TFilterOp::Like && IsStringType(type))
            return QLatin1Char('(') + column + QStringLiteral(" LIKE ") + text(QStringLiteral("%")) + QLatin1Char(')');
        // What remains, such as Less or NotLike with nothing typed, sets no condition.
        return QString();
    }

    // Writes each value with the writer and joins them as the operator needs.
    auto compose = [&](const QString& lhs, auto&& write) -> QString {
        // The outer parentheses keep the AND of a range apart from an AND that joins conditions:
        // ([QTY] BETWEEN 1 AND 5).
        if (isRange(op))
            return QLatin1Char('(') + lhs + QLatin1Char(' ') + opText(op) + QLatin1Char(' ') + write(values[0]) +
                   QStringLiteral(" AND ") + write(values[1]) + QLatin1Char(')');
        if (isList(op)) {
            // Gives for example ([QTY] IN (1, 2, 3)).
            QStringList items;
            for (const QVariant& v : values)
                items << write(v);
            return QLatin1Char('(') + lhs + QLatin1Char(' ') + opText(op) + QStringLiteral(" (") +
                   items.join(QStringLiteral(", ")) + QStringLiteral("))");
        }
        return QLatin1Char('(') + lhs + QLatin1Char(' ') + opText(op) + QLatin1Char(' ') + write(first) + QLatin1Char(')');
    };

    if (type == TFieldType::ftBoolean) {
        if (op != TFilterOp::Equal && op != TFilterOp::NotEqual)
            throw EFilterValueError(QStringLiteral("%1 alanı yalnız eşit/eşit değil ile süzülür").arg(f.name));
        // NotEqual turns the wanted value round: for "not equal false" the test is false == false,
        // so wanted is true and the text is <> 0. A non-zero value counts as true, and a NULL
        // column matches neither form.
        const bool wanted = parseBool(f.name, first) == (op == TFilterOp::Equal);
        return QLatin1Char('(') + column + (wanted ? QStringLiteral(" <> 0)") : QStringLiteral(" = 0)"));
    }

    if (IsDateTimeType(type)) {
        if (op == TFilterOp::Like || op == TFilterOp::NotLike)
            throw EFilterValueError(QStringLiteral("%1 alanı bir tarih alanıdır").arg(f.name));
        if (f.timeOfDay) {
            // Style 8 renders the time as hh:mm:ss and SUBSTRING keeps hh:mm. Both sides are then
            // zero-padded, so comparing them as text follows the clock: '09:05' comes before
            // '14:30'.
            const QString lhs = QStringLiteral("SUBSTRING(CONVERT(NVARCHAR(10),") + column + QStringLiteral(",8),1,5)");
            auto write = [&](const QVariant& v) { return SqlQuote(parseTime(f.name, v).toString(QStringLiteral("HH:mm"))); };
            // The time editor shows midnight for "no time": a lone midnight is no condition.
            if (!isRange(op) && !isList(op) && parseTime(f.name, first) == QTime(0, 0))
                return QString();
            return compose(lhs, write);
        }
        auto write = [&](const QVariant& v) {
            // A time of day in the value is dropped here, so what is written is a plain day.
            const QDate d = FilterDateValue(v);
            if (!d.isValid())
                refuse(f.name, v, QStringLiteral("tarih bekleniyor"));
            return CompactDayLiteralSql(m_options.dialect, d);
        };
        return compose(column, write);
    }

    if (IsNumericType(type)) {
        if (op == TFilterOp::Like || op == TFilterOp::NotLike)
            throw EFilterValueError(QStringLiteral("%1 alanı bir sayı alanıdır").arg(f.name));
        const bool isFloat = IsFloatType(type);
        bool allWhole = true;
        // Checks the values before any SQL is composed. An integer column refuses 2.5, and one
        // fractional value is enough to clear allWhole, so a range of 1 to 2.5 on a float column
        // is compared without the cast.
        for (const QVariant& v : values) {
            const double d = parseNumber(f.name, v);
            if (!isFloat && d != std::floor(d))
                refuse(f.name, v, QStringLiteral("tam sayı bekleniyor"));
            allWhole = allWhole && d == std::floor(d);
        }
        // Take a float column holding 3.7 and castFloatToInt on: Equal with 3 matches, because the
        // cast cuts 3.7 to 3, while Equal with 3.5 compares 3.7 itself and does not.
        auto write = [&](const QVariant& v) { return FilterNumberText(parseNumber(f.name, v)); };
        // A whole value on a float column compares the whole part, as the list shows it;
        // a fractional one compares the value itself.
        if (isFloat && allWhole && m_options.castFloatToInt)
            return compose(QStringLiteral("CAST(") + column + QStringLiteral(" AS INT)"), write);
        return compose(column, write);
    }

    // Text.
    if (isRange(op) || isList(op))
        return compose(column, [&](const QVariant& v) { return text(v.toString()); });
    // Ranges and lists have returned with their text as written, so a "%" in them is an ordinary
    // character; from here on it can be a wildcard.
    QString value = first.toString();
    // With completeWildcard on, Equal on "AB" searches for "AB%", and for a field in
    // containsFields it ends as "%AB%". A "%" already at the end is not doubled.
    const bool searchOp = op == TFilterOp::Equal || op == TFilterOp::Like || op == TFilterOp::NotLike;
    if (searchOp && m_options.completeWildcard && !value.endsWith(QLatin1Char('%')))
        value += QLatin1Char('%');
    // A trailing "%" makes an Equal into a LIKE even with the option off, whereas NotEqual
    // compares the text as it stands.
    const bool like = op == TFilterOp::Like || op == TFilterOp::NotLike ||
                      (value.endsWith(QLatin1Char('%')) && op != TFilterOp::NotEqual);
    if (!like)
        return QLatin1Char('(') + column + QLatin1Char(' ') + opText(op) + QLatin1Char(' ') + text(value) + QLatin1Char(')');
    if (contains && !value.startsWith(QLatin1Char('%')))
        value.prepend(QLatin1Char('%'));
    // "%" is the grid's wildcard; every other LIKE wildcard matches only itself.
    QString pattern;
    bool escaped = false;
    // For example "A_1%" becomes "A\_1%" and finds A_1 but not AB1. The backslash is escaped too,
    // being the escape character itself. The ESCAPE clause is added when one was put in; otherwise
    // no backslash stands in the pattern and the clause is not needed.
    for (const QChar ch : value) {
        if (ch == QLatin1Char('_') || ch == QLatin1Char('[') || ch == QLatin1Char('\\')) {
            pattern += QLatin1Char('\\');
            escaped = true;
        }
        pattern += ch;
    }
    const QString likeOp = op == TFilterOp::NotLike ? QStringLiteral(" NOT LIKE ") : QStringLiteral(" LIKE ");
    return QLatin1Char('(') + column + likeOp + text(pattern) + (escaped ? QStringLiteral(" ESCAPE '\\'") : QString()) +
           QLatin1Char(')');
}
