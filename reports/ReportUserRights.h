#pragma once
// "Rapor Yetkileri": the list of RT_USERRIGHTS, which user group sees which report of the
// reporting tool, with the command that gives every group without a row a seeing row
// for the current report.
#include "StdDev.h"

#include <QPointer>
#include <QStyledItemDelegate>

// The statement that gives every user group without a row for the report a row with
// RIGHTS 1.
QString ReportGroupRightsInsertSql(int reportId);

// The editor of the list's group code: a box of the user groups only (name and code),
// read when it opens.
class TReportGroupDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
};

class TFReportUserRights : public TFStdDev {
    Q_OBJECT
public:
    explicit TFReportUserRights(QWidget* parent = nullptr);

    TDDSet* tUser = nullptr;          // the group names
    TDDSet* TRT_REPORTS = nullptr;    // the report titles
    QAction* KullaniciGruplariniEkle = nullptr;

    // The report the list is about: taken from a "REPORTID=0<id>" filter when shown,
    // otherwise the one of the last showing (0 in a fresh run).
    static int CurrentReportId();
    static void SetCurrentReportId(int id);

    void FormShow() override;
    void KullaniciGruplariniEkleClick();
};

extern QPointer<TFReportUserRights> FReportUserRights;
