/*
 * Converts values between QVariant, the dataset's field types and display text, and gives TField
 * its typed access to the current row. A TField stores no value: Value, OldValue and SetValue go
 * to the owning TDDSet, which sends what is written through Convert, while the As... readers turn
 * the fetched value into the type asked for. Convert and ValueText are static, so the dataset can
 * also use them on rows other than the current one. A value Convert cannot fit throws EFieldError,
 * and NULL reads as zero, false, an empty text or an invalid date.
 */
#include "DDField.h"

#include "DDSet.h"

#include <QLocale>
#include <QUuid>

namespace {

// Indexed by the numeric value of TFieldType, so order and length must match the enum; a type
// added there needs its name at the same place here.
const char* const kTypeNames[] = {
    "ftUnknown",     "ftString",      "ftSmallint",   "ftInteger",     "ftWord",          "ftBoolean",
    "ftFloat",       "ftCurrency",    "ftBCD",        "ftDate",        "ftTime",          "ftDateTime",
    "ftBytes",       "ftVarBytes",    "ftAutoInc",    "ftBlob",        "ftMemo",          "ftGraphic",
    "ftFmtMemo",     "ftParadoxOle",  "ftDBaseOle",   "ftTypedBinary", "ftCursor",        "ftFixedChar",
    "ftWideString",  "ftLargeint",    "ftADT",        "ftArray",       "ftReference",     "ftDataSet",
    "ftOraBlob",     "ftOraClob",     "ftVariant",    "ftInterface",   "ftIDispatch",     "ftGuid",
    "ftTimeStamp",   "ftFMTBcd",      "ftFixedWideChar", "ftWideMemo", "ftOraTimeStamp",  "ftOraInterval",
    "ftLongWord",    "ftShortint",    "ftByte",       "ftExtended",    "ftConnection",    "ftParams",
    "ftStream",      "ftTimeStampOffset", "ftObject", "ftSingle"};

// Tries the formats in order and takes the first that fits the whole text, day before month when
// dots are used. A text with only a time gets the same base day that Convert gives a bare QTime.
// An invalid result means no format fitted: Convert throws on it, AsDateTime hands it on.
QDateTime parseDateTimeText(const QString& text)
{
    const QString s = text.trimmed();
    static const char* formats[] = {"dd.MM.yyyy HH:mm:ss", "dd.MM.yyyy HH:mm", "dd.MM.yyyy", "d.M.yyyy",
                                    "yyyy-MM-dd HH:mm:ss", "yyyy-MM-dd HH:mm:ss.zzz", "yyyy-MM-ddTHH:mm:ss",
                                    "yyyy-MM-dd", "HH:mm:ss", "HH:mm"};
    for (const char* f : formats) {
        const QString fmt = QString::fromLatin1(f);
        if (fmt.startsWith("HH")) {
            const QTime t = QTime::fromString(s, fmt);
            if (t.isValid())
                return QDateTime(QDate(1899, 12, 30), t);
            continue;
        }
        QDateTime d = QDateTime::fromString(s, fmt);
        if (!d.isValid()) {
            const QDate day = QDate::fromString(s, fmt);
            if (day.isValid())
                d = QDateTime(day, QTime(0, 0));
        }
        if (d.isValid())
            return d;
    }
    return QDateTime();
}

// Fifteen significant digits hide binary noise: 0.1 + 0.2 shows as 0.3. The decimal sign is then
// the locale's, which parseFloat undoes.
QString floatText(double d)
{
    QString s = QString::number(d, 'g', 15);
    const QString point = QLocale().decimalPoint();
    if (point != ".")
        s.replace('.', point);
    return s;
}

// With a decimal comma in the locale both "2,5" and "2.5" are read as 2.5. Group separators are
// not removed, so "1.234,5" becomes "1.234.5" and sets ok to false.
double parseFloat(const QString& text, bool* ok)
{
    QString s = text.trimmed();
    const QString point = QLocale().decimalPoint();
    if (point != ".")
        s.replace(point, ".");
    return s.toDouble(ok);
}

} // namespace

QString FieldTypeName(TFieldType type)
{
    const int i = int(type);
    if (i < 0 || i >= int(sizeof kTypeNames / sizeof kTypeNames[0]))
        return QStringLiteral("ftUnknown");
    return QString::fromLatin1(kTypeNames[i]);
}

bool IsStringType(TFieldType t)
{
    using enum TFieldType;
    return t == ftString || t == ftFixedChar || t == ftWideString || t == ftFixedWideChar || t == ftGuid;
}

bool IsIntegerType(TFieldType t)
{
    using enum TFieldType;
    return t == ftSmallint || t == ftInteger || t == ftWord || t == ftLargeint || t == ftByte || t == ftShortint ||
           t == ftLongWord || t == ftAutoInc;
}

bool IsFloatType(TFieldType t)
{
    using enum TFieldType;
    return t == ftFloat || t == ftCurrency || t == ftBCD || t == ftFMTBcd || t == ftExtended || t == ftSingle;
}

bool IsNumericType(TFieldType t)
{
    // Boolean counts as numeric here, which is why TDDSet::nullToZero fills it with false.
    return IsIntegerType(t) || IsFloatType(t) || t == TFieldType::ftBoolean;
}

bool IsDateTimeType(TFieldType t)
{
    using enum TFieldType;
    return t == ftDate || t == ftTime || t == ftDateTime || t == ftTimeStamp;
}

bool IsMemoType(TFieldType t)
{
    using enum TFieldType;
    return t == ftMemo || t == ftFmtMemo || t == ftWideMemo;
}

bool IsBlobType(TFieldType t)
{
    using enum TFieldType;
    return t == ftBlob || t == ftMemo || t == ftGraphic || t == ftFmtMemo || t == ftParadoxOle || t == ftDBaseOle ||
           t == ftTypedBinary || t == ftOraBlob || t == ftOraClob || t == ftWideMemo;
}

// TDDSet::changedFieldNames compares values by this text, so whatever the text drops, such as
// milliseconds or a sixteenth digit, does not count as a change. A change of format here therefore
// also changes which columns an UPDATE writes.
QString TField::ValueText(TFieldType type, const QVariant& v)
{
    if (v.isNull() || !v.isValid())
        return QString();
    if (type == TFieldType::ftBoolean)
        return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    if (IsFloatType(type))
        return floatText(v.toDouble());
    if (IsIntegerType(type))
        return QString::number(v.toLongLong());
    if (IsDateTimeType(type)) {
        const QDateTime d = v.toDateTime();
        // A raw value that could not be converted on loading is shown as it was read.
        if (!d.isValid())
            return v.toString();
        if (type == TFieldType::ftTime)
            return d.time().toString("HH:mm:ss");
        // A date-time at exactly midnight is shown as a bare date.
        if (type == TFieldType::ftDate || d.time() == QTime(0, 0))
            return d.date().toString("dd.MM.yyyy");
        return d.toString("dd.MM.yyyy HH:mm:ss");
    }
    if (v.metaType().id() == QMetaType::QByteArray && !IsStringType(type) && !IsMemoType(type))
        return QString::fromLatin1(v.toByteArray());
    return v.toString();
}

// The order of the tests matters: NULL first, then the empty text, then one class of types after
// the other. Memos belong to the text and the blob class, so the text test must precede the blob
// test or memos would be stored as bytes.
QVariant TField::Convert(TFieldType type, const QVariant& v, const QString& fieldName)
{
    if (!v.isValid() || v.isNull())
        return QVariant();
    const bool isText = v.metaType().id() == QMetaType::QString;
    const QString text = isText ? v.toString() : QString();
    // An empty text stays a value for text and memo fields and becomes NULL for the others.
    if (isText && text.isEmpty() && !IsStringType(type) && !IsMemoType(type))
        return QVariant();
    auto invalid = [&](const char* kind) {
        return EFieldError(QStringLiteral("'%1' is not a valid %2 value for field '%3'")
                               .arg(v.toString(), QString::fromLatin1(kind), fieldName)
                               .toStdString());
    };
    if (type == TFieldType::ftBoolean) {
        if (isText) {
            // toLower ignores the locale, so "HAYIR" arrives as "hayir".
            const QString t = text.trimmed().toLower();
            if (t == "true" || t == "1" || t == "-1" || t == "evet")
                return true;
            if (t == "false" || t == "0" || t == "hayır" || t == "hayir")
                return false;
            throw invalid("boolean");
        }
        return v.toBool();
    }
    if (IsIntegerType(type)) {
        bool ok = false;
        qlonglong n = 0;
        if (isText) {
            n = text.trimmed().toLongLong(&ok);
        } else if (v.metaType().id() == QMetaType::Double || v.metaType().id() == QMetaType::Float) {
            const double d = v.toDouble();
            // A floating value is rounded, 2.5 to 3, but the text "2.5" is refused by toLongLong
            // above.
            n = qRound64(d);
            ok = true;
        } else {
            n = v.toLongLong(&ok);
        }
        if (!ok)
            throw invalid("integer");
        if (type == TFieldType::ftLargeint)
            return QVariant(qlonglong(n));
        // Integer types other than ftLargeint are stored as int and checked against the range of
        // int, whatever their own width.
        if (n < std::numeric_limits<int>::min() || n > std::numeric_limits<int>::max())
            throw invalid("integer");
        return QVariant(int(n));
    }
    if (IsFloatType(type)) {
        bool ok = false;
        const double d = isText ? parseFloat(text, &ok) : v.toDouble(&ok);
        if (!ok)
            throw invalid("floating point");
        return d;
    }
    if (IsDateTimeType(type)) {
        QDateTime d;
        if (v.metaType().id() == QMetaType::QDateTime)
            d = v.toDateTime();
        else if (v.metaType().id() == QMetaType::QDate)
            d = QDateTime(v.toDate(), QTime(0, 0));
        else if (v.metaType().id() == QMetaType::QTime)
            d = QDateTime(QDate(1899, 12, 30), v.toTime());
        else
            d = parseDateTimeText(v.toString());
        if (!d.isValid())
            throw invalid("date and time");
        return d;
    }
    // Bytes become text as UTF-8 here and text becomes UTF-8 bytes for blobs below, so the two
    // directions agree.
    if (IsStringType(type) || IsMemoType(type))
        return v.metaType().id() == QMetaType::QByteArray ? QString::fromUtf8(v.toByteArray()) : v.toString();
    if (IsBlobType(type) || type == TFieldType::ftBytes || type == TFieldType::ftVarBytes)
        return v.metaType().id() == QMetaType::QByteArray ? v : QVariant(v.toString().toUtf8());
    return v;
}

QVariant TField::Value() const
{
    return m_dataSet->fieldValue(this);
}

QVariant TField::OldValue() const
{
    return m_dataSet->fieldOldValue(this);
}

void TField::SetValue(const QVariant& v)
{
    // The true asks for the ReadOnly check; the dataset passes false when it fills defaults, keys
    // and audit columns itself.
    m_dataSet->setFieldValue(this, v, true);
}

bool TField::IsNull() const
{
    const QVariant v = Value();
    return !v.isValid() || v.isNull();
}

QString TField::AsString() const
{
    return ValueText(m_def.DataType, Value());
}

// A text value can turn up in string fields and where loading kept an unconvertible value. NULL
// gives 0, but a text that is no whole number throws.
qint64 TField::AsLargeInt() const
{
    const QVariant v = Value();
    if (v.isNull() || !v.isValid())
        return 0;
    if (v.metaType().id() == QMetaType::QString) {
        bool ok = false;
        const qint64 n = v.toString().trimmed().toLongLong(&ok);
        if (!ok)
            throw EFieldError(QStringLiteral("'%1' is not a valid integer value").arg(v.toString()).toStdString());
        return n;
    }
    if (v.metaType().id() == QMetaType::Double)
        return qRound64(v.toDouble());
    return v.toLongLong();
}

int TField::AsInteger() const
{
    // Narrowed without a range check, so a value that may exceed int is read with AsLargeInt.
    return int(AsLargeInt());
}

double TField::AsFloat() const
{
    const QVariant v = Value();
    if (v.isNull() || !v.isValid())
        return 0;
    if (v.metaType().id() == QMetaType::QString) {
        bool ok = false;
        const double d = parseFloat(v.toString(), &ok);
        if (!ok)
            throw EFieldError(
                QStringLiteral("'%1' is not a valid floating point value").arg(v.toString()).toStdString());
        return d;
    }
    return v.toDouble();
}

// Accepts the same words for true as Convert, but any other text is false here instead of an
// error.
bool TField::AsBoolean() const
{
    const QVariant v = Value();
    if (v.isNull() || !v.isValid())
        return false;
    if (v.metaType().id() == QMetaType::QString) {
        const QString t = v.toString().trimmed().toLower();
        return t == "true" || t == "1" || t == "-1" || t == "evet";
    }
    return v.toBool();
}

QDateTime TField::AsDateTime() const
{
    const QVariant v = Value();
    if (v.isNull() || !v.isValid())
        return QDateTime();
    if (v.metaType().id() == QMetaType::QDateTime)
        return v.toDateTime();
    if (v.metaType().id() == QMetaType::QDate)
        return QDateTime(v.toDate(), QTime(0, 0));
    // An unreadable text gives an invalid QDateTime, not an exception.
    return parseDateTimeText(v.toString());
}
