#pragma once
// Small windows of the reporting tool: the table wizard that writes a report's first
// SELECT from a table's fields, the report filter dialog shown before a report runs
// (with the choice of output, or plain OK/Cancel) and the list of a report's five
// saved views.
#include "FormML.h"
#include "ZnqReportDesigner.h"

#include <QDialog>
#include <QPointer>
#include <QStringList>

#include <array>
#include <functional>

class QAction;
class QButtonGroup;
class QComboBox;
class QGroupBox;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QTableWidget;
class QWidget;
class TZenkoraDB;
class TfrmFilter;

// A table, view or field name as it goes into the wizard's SELECT: a plain identifier
// as it stands, anything else in double quotes with its inner quotes doubled.
QString WizardQuotedName(const QString& name);
// "SELECT TOP 100 PERCENT \r     f1,f2  \rFROM T" and, with sort fields, "\rORDER BY s1,s2".
QString WizardSql(const QString& table, const QStringList& fields, const QStringList& sortFields);

class TFReportingTableWizard : public QDialog {
    Q_OBJECT
public:
    explicit TFReportingTableWizard(TZenkoraDB* cnn, QWidget* parent = nullptr);

    // The SELECT of the user's choice on the connection's tables; empty when cancelled.
    static QString ShowWizard(TZenkoraDB* Cnn);

    QComboBox* txtTables = nullptr;
    QPushButton* cxButton1 = nullptr;         // "Yenile"
    QListWidget* lstFields = nullptr;         // "* (Tümü)" then the fields, checkable
    QListWidget* lstVisibleFlds = nullptr;    // chosen fields in SELECT order
    QAction* AUp = nullptr;
    QAction* ADown = nullptr;
    QAction* ARemove = nullptr;
    std::array<QComboBox*, 6> txtSort{};
    QPushButton* btnOk = nullptr;
    QPushButton* btnCancel = nullptr;

    // Fills the table list again; a chosen name no longer there is cleared.
    void RefreshTables();
    // The table's fields in the check list and the sort boxes; no table: all empty.
    void ChooseTable(const QString& table);
    // The check list entry of a field (or of "* (Tümü)").
    QListWidgetItem* FieldItem(const QString& text) const;
    QStringList ChosenFields() const;
    QString BuildSql() const;

private:
    void fieldChecked(QListWidgetItem* item);
    void updateActions();
    void moveChosen(int delta);
    void removeChosen();

    TZenkoraDB* FCnn;
    QStringList m_tableFields;   // in table order
    bool m_filling = false;
};

// What the filter dialog hands to windows other parts of the tool make.
struct TReportingDialogsHooks {
    // Shows the report in the chosen output with the dialog's criteria (reload on).
    std::function<void(TZnqReportDesigner* designer, TfrmFilter* frame, TZnqReportTypes type, bool reload)> ShowReport;
    // Opens the tool's main window, modally, in design mode for the report.
    std::function<void(TZnqReportDesigner* designer, const QString& dbName)> DesignReport;
    // Runs a report again from its saved row.
    std::function<void(const QString& guid)> RunReportById;
    // Opens the report's own ".fr3" layout ("Özel Tasarım") in the layout designer, a
    // new layout when it has none yet; each save writes it to the report's row.
    std::function<void(TZnqReportDesigner* designer)> DesignLayout;
};
TReportingDialogsHooks& ReportingDialogsHooks();

class TFReportingToolFilter : public TFormML {
    Q_OBJECT
public:
    explicit TFReportingToolFilter(QWidget* parent = nullptr);

    // Shows the report's criteria before it runs. With the output panel the report runs
    // from "&Raporla" inside the dialog and the result is false; otherwise true exactly
    // when the user confirmed, and the entries are copied back into AFilter.
    static bool ShowFilterForm(TZnqReportDesigner* designer, TfrmFilter& AFilter, bool AShowReportFormat);

    // The outputs in display order with their report types.
    static const std::array<TZnqReportTypes, 6>& OptionTypes();

    TfrmFilter* frmFilter1 = nullptr;
    QWidget* pnlReportFormats = nullptr;
    QGroupBox* rbOption = nullptr;           // "Çıktı Şekli"
    QButtonGroup* rbOptionGroup = nullptr;   // ids: display positions
    QPushButton* btnDesign = nullptr;        // "&Tasarla"
    QPushButton* btnShowReport = nullptr;    // "&Raporla"
    QPushButton* btnClose = nullptr;         // "Kapat"
    QWidget* Panel1 = nullptr;
    QPushButton* btnOk = nullptr;            // "Tamam"
    QPushButton* btnCancel = nullptr;        // "Vazgeç"
    TfrmFilter* FFilter = nullptr;
    QPointer<TZnqReportDesigner> FDesigner;

    // The chosen output, -1 for none; and choosing one by report type (none for a type
    // the group does not offer).
    int OptionIndex() const;
    void SelectReportType(TZnqReportTypes type);

    void btnShowReportClick();
    void btnDesignClick();
};

class TFReportingViews : public QDialog {
    Q_OBJECT
public:
    explicit TFReportingViews(QWidget* parent = nullptr);

    QTableWidget* Grid = nullptr;   // five rows: "Görünüm Adı" and a check column
    QPushButton* btnOk = nullptr;
    QPushButton* btnCancel = nullptr;

    void SetView(int row, const QString& name, bool checked);
    QString ViewName(int row) const;
    bool Checked(int row) const;
};
