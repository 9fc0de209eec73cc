/*
 * Builds the SQL that hides reports from a user group and decides who may do design work on a
 * report. The same hide condition goes into the tree query and into the check of a single report,
 * so a report that rights keep out of the tree is refused there as well. The design gate reads the
 * group's rights rows first and falls back on a password, whose success it remembers until Forget
 * is called.
 */
#include "ZnqReportRights.h"

#include "Messages.h"
#include "PasswordDialogs.h"
#include "ReportGuid.h"
#include "ZnqReportDesigner.h"
#include "ZenkoraDB.h"

QString ReportHiddenConditionSql(const QString& dbName)
{
    // A database name cannot be bound as a parameter, so it passes CheckedReportDbName before it
    // is put into the text.
    const QString d = CheckedReportDbName(dbName);
    // NOT EXISTS, not NOT IN: a hide row without a report id or a row without a parent
    // must not make every comparison unknown and hide the whole tree.
    return QStringLiteral(
               " AND NOT EXISTS (SELECT 1 FROM %1..RT_USERRIGHTS UR WHERE UR.USERCODE = ? AND UR.RIGHTS < 1"
               " AND UR.REPORTID IS NOT NULL AND UR.REPORTID = R.REPORTID)"
               " AND NOT EXISTS (SELECT 1 FROM %1..RT_REPORTS P, %1..RT_USERRIGHTS UR WHERE UR.USERCODE = ?"
               " AND UR.RIGHTS < 1 AND UR.REPORTID = P.REPORTID AND P.GUID = ISNULL(R.MASTERGUID, ''))"
               " AND NOT EXISTS (SELECT 1 FROM %1..RT_REPORTS P, %1..RT_REPORTS G, %1..RT_USERRIGHTS UR"
               " WHERE UR.USERCODE = ? AND UR.RIGHTS < 1 AND UR.REPORTID = G.REPORTID"
               " AND G.GUID = ISNULL(P.MASTERGUID, '') AND P.GUID = ISNULL(R.MASTERGUID, ''))")
        .arg(d);
}

QString ReportTreeSql(const QString& dbName)
{
    return QStringLiteral(" SELECT PARENTID,REPORTID,TITLE,CASE WHEN ISNULL(REPORTTYPE,0)=0 THEN     0 ELSE 1 END AS "
                          "IMGINDEX,  ORDERNO,REPORTTYPE, GUID, MASTERGUID, MODULEID FROM %1..RT_REPORTS R  WHERE "
                          "R.MODULEID = ?")
               .arg(CheckedReportDbName(dbName)) +
           ReportHiddenConditionSql(dbName) + QStringLiteral("  ORDER BY ORDERNO ");
}

bool ReportVisibleForGroup(TZenkoraDB& db, const QString& dbName, const QString& guidText, const QString& group)
{
    QString guid;
    try {
        guid = NormalReportGuidText(guidText);
    } catch (const EReportGuidError&) {
        return false;
    }
    // The GUID fills the first placeholder and the group the three of the hide condition, so that
    // condition has to follow the GUID test.
    const TQueryResult r = db.OpenQuery(
        QStringLiteral("SELECT COUNT(*) FROM %1..RT_REPORTS R WHERE R.GUID = ?").arg(CheckedReportDbName(dbName)) +
            ReportHiddenConditionSql(dbName),
        {guid, group, group, group});
    return r.value(0, 0).toInt() > 0;
}

TReportDesignRight ReportDesignRightOf(TZenkoraDB& db, const QString& dbName, const QString& group,
                                       const QVariant& reportId)
{
    if (reportId.isNull() || !reportId.isValid())
        return TReportDesignRight::NoRow;
    const TQueryResult r = db.OpenQuery(
        QStringLiteral("SELECT RIGHTS FROM %1..RT_USERRIGHTS WHERE USERCODE = ? AND REPORTID = ?")
            .arg(CheckedReportDbName(dbName)),
        {group, reportId.toInt()});
    if (r.isEmpty())
        return TReportDesignRight::NoRow;
    // Only the value 3 grants, and one such row is enough: rows with 1 and 3 give Granted, a
    // single row with 2 gives Refused.
    for (int i = 0; i < r.rowCount(); ++i)
        if (r.value(i, 0).toInt() == 3)
            return TReportDesignRight::Granted;
    return TReportDesignRight::Refused;
}

bool TReportDesignGate::Allow(TZenkoraDB& db, const QString& dbName, const QString& group, const QVariant& reportId)
{
    switch (ReportDesignRightOf(db, dbName, group, reportId)) {
    case TReportDesignRight::Granted: return true;
    case TReportDesignRight::Refused:
        ShowMsg(QStringLiteral("Bu İşlemi Yapmak İçin Yetkiniz Yok !"));
        return false;
    case TReportDesignRight::NoRow: break;
    }
    return AllowWithoutReport();
}

bool TReportDesignGate::AllowWithoutReport()
{
    // A result of false is stored too, so the password is asked again on the next call.
    if (m_passwordGiven)
        return true;
    m_passwordGiven = AskOperationPassword(QStringLiteral("FR Rapor Tasarım"), QString());
    return m_passwordGiven;
}
