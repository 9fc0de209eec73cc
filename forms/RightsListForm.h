#pragma once
// TFYetkiTDev "Yetki Tanımlama": the rights of user groups and users on one form (its
// caption and its menu entry), one USERD row per rights code and form, with commands
// that give or take all rights of a row and add the missing groups and users.
#include "StdDev.h"

class QLabel;

// The statements that add a USERD row for the form to every group (rights by level)
// and to every user without a group (all rights) that has none yet.
QString GroupRightsInsertSql(const QString& form);
QString UserRightsInsertSql(const QString& form);

class TFYetkiTDev : public TFStdDev {
    Q_OBJECT
public:
    explicit TFYetkiTDev(QWidget* parent = nullptr);

    QLabel* Panel1 = nullptr;
    TDDSet* tUser = nullptr;                   // the user rows of the lookup
    QAction *HepsiniVer1 = nullptr, *mYetkileriAl1 = nullptr, *GruplarEkle1 = nullptr, *KullanclarEkle1 = nullptr;

    void FormShow() override;
    // All nine rights of the current row on (or off); the row is saved and the list
    // moves to the next row.
    void SetAllRights(bool on);
    void GruplarEkle1Click();
    void KullanclarEkle1Click();

private:
    void insertRights(const QString& question, QString (*sql)(const QString&));
};
