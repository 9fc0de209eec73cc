#pragma once
// Fields of a TDDSet: a typed view of one column of the dataset's current row, with
// its old value, and the definitions that stand for a form's persistent fields.
#include <QDateTime>
#include <QString>
#include <QVariant>
#include <stdexcept>

class TDDSet;

// The data type codes of the dataset layer, in their fixed order (0..51); the order
// matters only for FieldTypeName.
enum class TFieldType {
    ftUnknown, ftString, ftSmallint, ftInteger, ftWord, ftBoolean, ftFloat, ftCurrency, ftBCD, ftDate, ftTime,
    ftDateTime, ftBytes, ftVarBytes, ftAutoInc, ftBlob, ftMemo, ftGraphic, ftFmtMemo, ftParadoxOle, ftDBaseOle,
    ftTypedBinary, ftCursor, ftFixedChar, ftWideString, ftLargeint, ftADT, ftArray, ftReference, ftDataSet,
    ftOraBlob, ftOraClob, ftVariant, ftInterface, ftIDispatch, ftGuid, ftTimeStamp, ftFMTBcd, ftFixedWideChar,
    ftWideMemo, ftOraTimeStamp, ftOraInterval, ftLongWord, ftShortint, ftByte, ftExtended, ftConnection, ftParams,
    ftStream, ftTimeStampOffset, ftObject, ftSingle
};

// "ftString", "ftInteger", ... for a type code.
QString FieldTypeName(TFieldType type);

// Classes of types the dataset rules ask about.
bool IsStringType(TFieldType t);     // string, fixed char, wide string, fixed wide char, GUID
bool IsIntegerType(TFieldType t);    // small, 32-bit, word, 64-bit, byte, short, long word, auto-increment
bool IsNumericType(TFieldType t);    // the integers, Boolean, float, currency, BCD, FMT-BCD, extended, single
bool IsFloatType(TFieldType t);      // float, currency, BCD, FMT-BCD, extended, single
bool IsDateTimeType(TFieldType t);   // date, time, date-time, time stamp
bool IsBlobType(TFieldType t);       // every blob class, memos included
bool IsMemoType(TFieldType t);       // memo, formatted memo, wide memo

enum class TFieldKind { fkData, fkCalculated, fkLookup };

// A field error (conversion, read-only, unknown field).
class EFieldError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The definition of a persistent field. A dataset with definitions keeps exactly
// these fields across opens; a data field must be a column of the query.
struct TFieldDef {
    TFieldDef() = default;
    TFieldDef(QString name, TFieldType type, int size = 0) : FieldName(std::move(name)), DataType(type), Size(size) {}

    QString FieldName;
    TFieldType DataType = TFieldType::ftString;
    int Size = 0;                 // characters for text fields
    QString DefaultExpression;
    int Tag = 0;                  // 67: a computed column when the table is altered
    bool ReadOnly = false;
    // A value is needed before the row is posted (checked by the forms that set it).
    bool Required = false;
    QString DisplayLabel;
    TFieldKind FieldKind = TFieldKind::fkData;
    // Lookup fields: the value of LookupResultField in the row of LookupDataSet whose
    // LookupKeyFields equal this dataset's KeyFields (names separated by ';').
    TDDSet* LookupDataSet = nullptr;
    QString LookupKeyFields;
    QString LookupResultField;
    QString KeyFields;
};

class TField {
public:
    const QString& FieldName() const { return m_def.FieldName; }
    TFieldType DataType() const { return m_def.DataType; }
    int Size() const { return m_def.Size; }
    int Index() const { return m_index; }
    TFieldKind FieldKind() const { return m_def.FieldKind; }
    bool IsData() const { return m_def.FieldKind == TFieldKind::fkData; }
    bool Calculated() const { return m_def.FieldKind == TFieldKind::fkCalculated; }
    bool Lookup() const { return m_def.FieldKind == TFieldKind::fkLookup; }
    bool IsBlob() const { return IsBlobType(m_def.DataType); }
    bool IsAutoInc() const { return m_def.DataType == TFieldType::ftAutoInc; }
    // A column the database computes (never written).
    bool Computed() const { return m_computed; }
    TDDSet* DataSet() const { return m_dataSet; }

    QString DefaultExpression() const { return m_def.DefaultExpression; }
    void SetDefaultExpression(const QString& e) { m_def.DefaultExpression = e; }
    int Tag() const { return m_def.Tag; }
    void SetTag(int t) { m_def.Tag = t; }
    bool ReadOnly() const { return m_def.ReadOnly; }
    void SetReadOnly(bool r) { m_def.ReadOnly = r; }
    bool Required() const { return m_def.Required; }
    void SetRequired(bool r) { m_def.Required = r; }
    // Whether the outputs that go by the dataset's fields (the workbook exports, the list
    // report) show it. Every field is visible until someone hides it; hiding changes
    // nothing else (the field is still read, written and looked up).
    bool Visible() const { return m_visible; }
    void SetVisible(bool v) { m_visible = v; }
    QString DisplayLabel() const { return m_def.DisplayLabel.isEmpty() ? m_def.FieldName : m_def.DisplayLabel; }
    void SetDisplayLabel(const QString& l) { m_def.DisplayLabel = l; }
    const TFieldDef& Definition() const { return m_def; }

    // The value in the current row (the edit buffer while editing or inserting).
    QVariant Value() const;
    // The value as last read from or written to the database.
    QVariant OldValue() const;
    // Converts to the field's type; needs the edit or insert state (calculated fields:
    // the calculation step). An empty text on a non-text field clears it.
    void SetValue(const QVariant& v);
    bool IsNull() const;
    void Clear() { SetValue(QVariant()); }

    QString AsString() const;
    int AsInteger() const;
    qint64 AsLargeInt() const;
    double AsFloat() const;
    double AsCurrency() const { return AsFloat(); }
    bool AsBoolean() const;
    QDateTime AsDateTime() const;
    QString Text() const { return AsString(); }

    void SetAsString(const QString& s) { SetValue(s); }
    void SetAsInteger(int v) { SetValue(v); }
    void SetAsLargeInt(qint64 v) { SetValue(v); }
    void SetAsFloat(double v) { SetValue(v); }
    void SetAsCurrency(double v) { SetValue(v); }
    void SetAsBoolean(bool v) { SetValue(v); }
    void SetAsDateTime(const QDateTime& v) { SetValue(v); }

    // The text of a value as this field shows it ("" for NULL).
    static QString ValueText(TFieldType type, const QVariant& v);
    // Converts a value to the storage form of a type; throws EFieldError when it does not fit.
    static QVariant Convert(TFieldType type, const QVariant& v, const QString& fieldName);

private:
    friend class TDDSet;
    TField(TDDSet* ds, const TFieldDef& def, int index) : m_dataSet(ds), m_def(def), m_index(index) {}

    TDDSet* m_dataSet;
    TFieldDef m_def;
    int m_index;
    int m_column = -1;         // column of the query result, -1 for calculated and lookup fields
    bool m_computed = false;
    bool m_visible = true;
    bool m_persistent = false;
};
