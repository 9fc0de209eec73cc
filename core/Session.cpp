#include "Session.h"

#include "DDSet.h"
#include "FSDM.h"
#include "Folders.h"
#include "Lookups.h"
#include "ProgramValues.h"
#include "SharedRoutines.h"
#include "SqlHelpers.h"

#include <QDir>

namespace {

QString& userFolder()
{
    static QString folder;
    return folder;
}

// The date in the first column of a shared dataset's current row, when it has one.
bool storedDate(TDDSet* ds, QDate& date)
{
    if (!ds || !ds->Active() || ds->IsEmpty())
        return false;
    TField* f = ds->FieldByName(QStringLiteral("TARIH"));
    if (f->IsNull())
        return false;
    date = f->AsDateTime().date();
    return date.isValid();
}

// A user code names a folder: path separators and dot names must not lead elsewhere.
QString folderNameOf(const QString& userCode)
{
    QString name = userCode;
    name.replace(QLatin1Char('/'), QLatin1Char('_'));
    name.replace(QLatin1Char('\\'), QLatin1Char('_'));
    if (name == QLatin1String(".") || name == QLatin1String(".."))
        name.fill(QLatin1Char('_'));
    return name;
}

} // namespace

QDate ProgramDate()
{
    const QDate today = QDate::currentDate();
    if (Program().ModuleCode > 8 || !Program().ProgramDateFromTable)
        return today;

    const QString select = QStringLiteral("SELECT TARIH FROM PTARIH WITH (NOLOCK)");
    QDate date;
    if (QueryHasRowsDate(select) && storedDate(FSDM->qRaporTarih, date))
        return date;
    OpenQueryQ6(select);
    if (storedDate(FSDM->q6, date))
        return date;

    // One statement, so that two programs starting together store one row between them.
    const QString todaySql = SqlDate(today);
    ExecSqlTimed(QStringLiteral("INSERT INTO PTARIH (TARIH) SELECT ") + todaySql +
                 QStringLiteral(" WHERE NOT EXISTS (SELECT * FROM PTARIH)"));
    WriteAuditLog(QStringLiteral("PTARIH"), QStringLiteral("0"), QStringLiteral("SETPROGDATE"),
                  todaySql + QStringLiteral(" ONBURO"));
    const QDateTime stored = SqlLookupDate(QStringLiteral("SELECT TARIH FROM PTARIH"));
    // When the row could not be stored (the failure has been reported) the day goes on
    // with today rather than with the platform's day 0.
    return stored.isValid() ? stored.date() : today;
}

QString ProgramDateSql()
{
    return SqlDate(ProgramDate());
}

void PrepareUserFolder()
{
    const QString users = AppSubFolder(QStringLiteral("Users"));
    const QString user = FSDM ? folderNameOf(FSDM->User) : QString();
    userFolder() = user.isEmpty() ? users : AppSubFolder(QStringLiteral("Users/") + user);
}

QString UserFolder()
{
    return userFolder();
}
