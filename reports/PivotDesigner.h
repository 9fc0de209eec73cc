#pragma once
// The cross-tab designer ("Çapraz Tasarımı"): the report's fields on the left; the
// fields that make the rows, the columns and the values on the right, each list in its
// order. A field is added to the rows, the columns or the values, moved between them,
// moved up or down and taken out; a value field is summed, counted, averaged or gives
// its lowest or highest ("Özet"); the totals row and column are switched on or off.
// "Uygula" hands the design over and the window stays; "Tamam" hands it over and
// closes. Fields of the stored design that the window does not show (the filter area)
// are kept as they are.
#include "PivotView.h"

#include <QByteArray>
#include <QDialog>
#include <QList>
#include <QPair>
#include <QString>
#include <functional>

class QCheckBox;
class QComboBox;
class QListWidget;
class QListWidgetItem;
class QPushButton;

class TFPivotDesigner : public QDialog {
    Q_OBJECT
public:
    // fields: the report's fields with their captions; stored: the design's stored bytes
    // (for the names of new sections).
    TFPivotDesigner(const QList<QPair<QString, QString>>& fields, const TPivotDesign& design, const QByteArray& stored,
                    QWidget* parent = nullptr);

    // Called with the design at "Uygula" and "Tamam".
    std::function<void(const TPivotDesign&)> Applied;

    TPivotDesign Design() const { return m_design; }

    // What the buttons do, on the field chosen in a list (a report field on the left,
    // a design field on the right); false when nothing fitting is chosen.
    bool AddTo(TPivotArea area);
    bool Remove();
    bool Move(int step);
    bool SetSummary(TSummaryKind kind);
    void Apply();
    // Chooses a field: a report field by name on the left, or a design field by its
    // section name on the right.
    void ChooseField(const QString& fieldName);
    void ChooseDesignField(const QString& key);

    QListWidget* FieldList = nullptr;
    QListWidget* RowList = nullptr;
    QListWidget* ColumnList = nullptr;
    QListWidget* DataList = nullptr;
    QComboBox* SummaryBox = nullptr;
    QCheckBox* TotalRowBox = nullptr;
    QCheckBox* TotalColumnBox = nullptr;

private:
    QString captionOf(const QString& fieldName) const;
    QString dataCaption(const QString& fieldName, TSummaryKind kind) const;
    QListWidget* listOf(TPivotArea area) const;
    // The design field chosen on the right; -1 when none.
    int chosen() const;
    void fill(const QString& chooseKey = QString());
    void updateButtons();
    void choose(QListWidget* list, QListWidgetItem* item);

    QList<QPair<QString, QString>> m_fields;
    TPivotDesign m_design;
    QByteArray m_stored;
    bool m_filling = false;
    QPushButton* m_remove = nullptr;
    QPushButton* m_up = nullptr;
    QPushButton* m_down = nullptr;
    QList<QPushButton*> m_add;
};
