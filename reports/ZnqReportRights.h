#pragma once
// Who may see and who may change the reporting tool's reports. A row of RT_USERRIGHTS
// for a user group with RIGHTS below 1 hides its report, the report's children and their
// children; deeper rows show at the top level. A hide row without a report and a report
// without a parent hide nothing more. Design work on a report (design, delete, clone,
// rename, move) needs RIGHTS 3 where the group has a row for the report, and otherwise,
// like the tool's maintenance, the "FR Rapor Tasarım" operation password.
#include <QString>
#include <QVariant>

class TZenkoraDB;

// The three hide conditions on the report row "R" of a query, for the group given three
// times as parameters; begins with " AND ".
QString ReportHiddenConditionSql(const QString& dbName);
// The tree query: rows of the module (first parameter) the group (next three) may see,
// ordered by ORDERNO.
QString ReportTreeSql(const QString& dbName);
// Whether the group may see (and so run) the report of that GUID text; false for a text
// that is no GUID and for a report that does not exist.
bool ReportVisibleForGroup(TZenkoraDB& db, const QString& dbName, const QString& guidText, const QString& group);

enum class TReportDesignRight { Granted, Refused, NoRow };
// What the group's rights rows say about design work on the report (a null id: no row).
TReportDesignRight ReportDesignRightOf(TZenkoraDB& db, const QString& dbName, const QString& group,
                                       const QVariant& reportId);

// The gate of design work: the group's rights row for the report decides where there is
// one ("Bu İşlemi Yapmak İçin Yetkiniz Yok !" when it refuses); otherwise the operation
// password is asked, once per gate object while it is given.
class TReportDesignGate {
public:
    bool Allow(TZenkoraDB& db, const QString& dbName, const QString& group, const QVariant& reportId);
    // Work on no particular report (maintenance, renumbering): the password alone.
    bool AllowWithoutReport();
    void Forget() { m_passwordGiven = false; }

private:
    bool m_passwordGiven = false;
};
