#pragma once
// The criteria panel of a report: seven condition rows (a field of the report, a first
// and an optional second value), a free condition and a list of hotel names, turned
// into the WHERE text that narrows the report's SQL (WrapWhere).
//
// No typed text reaches the database as SQL: field names are bracketed, numbers are
// parsed and written back with a decimal point, dates become the engine's literals
// (a date on a date-time field covers the whole day), Booleans become 1/0, texts are
// quoted. The free condition is read by the extra-condition grammar of the list forms
// (comparisons, LIKE, IN, BETWEEN, IS [NOT] NULL, AND/OR/NOT, parentheses over the
// report's fields and literals); only a user with the design right may give it as raw
// SQL. A value that does not fit refuses the whole WHERE text with EPanelCriteriaError,
// so a report never runs with part of what the user asked for.
#include "DDField.h"
#include "DbTypes.h"
#include "FilterSql.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QWidget>
#include <array>
#include <memory>
#include <stdexcept>

class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class TDDSet;
class TZenkoraDB;
class TZnqGridView;
struct TZnqGridDesign;
struct TZnqGridColumn;

// A condition row or free condition of the criteria panel that cannot be used; the text is
// what the user is told.
class EPanelCriteriaError : public std::runtime_error {
public:
    EPanelCriteriaError(const QString& text, int position = 0)
        : std::runtime_error(text.toStdString()), m_position(position) {}
    QString message() const { return QString::fromStdString(what()); }
    // For a refused free condition: the 1-based character where reading stopped.
    int position() const { return m_position; }

private:
    int m_position;
};

// One condition row as the WHERE text reads it.
struct TPanelCriteriaRow {
    QString field;                 // empty: the row is not used
    TFieldType type = TFieldType::ftString;
    QVariant value1, value2;       // null or empty text: not given
    QString op = QStringLiteral("AND");   // joins the row to the rows before it
};

struct TPanelCriteriaInput {
    QList<TPanelCriteriaRow> rows;      // in row order
    QString freeCondition;
    QString freeOp = QStringLiteral("AND");
    bool rawFreeCondition = false; // the design right: the free condition goes as typed
    QList<TFilterField> fields;    // the report's fields, for the free condition
    QString hotels;                // "A,B,"
    SqlDialect dialect = SqlDialect::SqlServer;
};

// The condition of one row without its parentheses; empty for a field type that has
// no condition. Throws EPanelCriteriaError for a value that does not fit the field.
QString CriteriaCondition(const TPanelCriteriaRow& row, SqlDialect dialect);
// The WHERE text: "  ( 1=1  and (<row 0>)AND (<row 1>) ... AND  (<free>) AND ( OTEL IN(..) ) )",
// empty when nothing is set. Throws EPanelCriteriaError.
QString CriteriaWhere(const TPanelCriteriaInput& input);

// What a criteria panel is prepared for: the report's title, its final SQL, the
// connection it runs on and its grid layout (captions, editors, lookups, defaults).
struct TZnqCriteriaReport {
    QString Caption;
    QString Sql;
    TZenkoraDB* Connection = nullptr;
    TZnqGridDesign* Design = nullptr;
};

// The user's entries of a panel, copied between the panels of one report.
struct TfrmFilterSettings {
    struct Row {
        QString Field;             // the caption shown in the field box
        QVariant Value1, Value2;
        bool operator==(const Row&) const = default;
    };
    std::array<Row, 7> Rows;
    QString EkKosul;
    QString OtelAdi;
    bool operator==(const TfrmFilterSettings&) const = default;
};

class TfrmFilter : public QWidget {
    Q_OBJECT
public:
    static constexpr int RowCount = 7;
    enum class EditorKind { None, Text, Date, Spin, Check, Currency, Lookup };

    explicit TfrmFilter(QWidget* parent = nullptr);
    ~TfrmFilter() override;

    QLabel* lblReportTitle = nullptr;
    std::array<QComboBox*, RowCount> TableCB{};
    std::array<QWidget*, RowCount> Edeger{};      // panels of the first editors
    std::array<QWidget*, RowCount> EdegerS{};     // panels of the second editors
    std::array<QPushButton*, RowCount> BtnCopy{};
    std::array<QPushButton*, RowCount> butOp{};   // [0] unused; before rows 1..6
    QPushButton* cxButton1 = nullptr;             // before the free condition
    QLineEdit* txtEkKosul = nullptr;
    QLineEdit* txtOtelAdi = nullptr;
    QProgressBar* mnuProgress = nullptr;

    // Fills the panel for a report: its fields (the report's SQL opened for one row),
    // their captions and editors from the grid layout, and the columns tagged 1 preset
    // in the first rows. A report SQL that fails is shown and leaves no fields.
    void PrepareFilter(const TZnqCriteriaReport& report);
    // The WHERE text; empty when nothing is set. Throws EPanelCriteriaError.
    QString GetWhere() const;
    // Copies the user's entries (fields, values, free condition, hotels; not the operators).
    void AssingSettings(const TfrmFilter& master);
    TfrmFilterSettings Settings() const;
    void ApplySettings(const TfrmFilterSettings& settings);
    // Takes over the source's report and grid view (shared, not copied).
    void CopyFrom(const TfrmFilter& source);
    void FreeAll();

    // Users with the design right may give the free condition as raw SQL.
    void SetDesignRight(bool on) { m_designRight = on; }
    bool DesignRight() const { return m_designRight; }

    // The report's fields, in the order of the report's columns.
    QStringList FieldCaptions() const;
    QWidget* Editor(int row, bool second) const;
    EditorKind EditorKindOf(int row) const;
    QVariant EditorValue(int row, bool second) const;
    void SetEditorValue(int row, bool second, const QVariant& value);
    // Picks a field by its caption ("" clears the row) and rebuilds the row's editors.
    void SetRowField(int row, const QString& caption);
    TDDSet* Q() const { return m_q.get(); }
    // What the panel was prepared for; null before PrepareFilter.
    const TZnqCriteriaReport* Report() const { return m_report.get(); }
    const TZnqGridView* GridView() const { return m_view.get(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct FieldInfo {
        QString caption;
        QString name;
        TFieldType type = TFieldType::ftString;
        int column = -1;   // in the grid view, -1 when the field has no column
    };

    void rebuildEditors(int row);
    void applyDefault(int row, bool second, const TZnqGridColumn& column);
    void browseValue(QLineEdit* editor, bool up);
    void openQ(int maxRecords);
    QString qSql(int maxRecords) const;
    const FieldInfo* rowField(int row) const;

    std::shared_ptr<TZnqGridView> m_view;
    std::shared_ptr<TZnqCriteriaReport> m_report;
    std::unique_ptr<TDDSet> m_q;
    int m_qLimit = 1;
    QList<FieldInfo> m_fields;
    std::array<EditorKind, RowCount> m_kinds{};
    bool m_designRight = false;
    bool m_settingField = false;
};
