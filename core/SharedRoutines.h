#pragma once
// Small routines many forms share: audit rows, SQL conditions for branch and code
// lists, amounts in words, rounding, language copies of report files, month and year
// boundaries, the action log, host name and address, the balance text and a property
// test. The check-list chooser, the connection editor, striped grid rows and combo
// options are windows and widgets: SharedWidgets.h of the forms library.
#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

class QObject;
class TDDSet;

// --- Audit row -----------------------------------------------------------------------------

// Inserts a LOG row on the company connection: today, the time, the table, the user
// (code cut to 15 + "(" + computer name cut to 15 + ")"), the operation cut to 25,
// the record number and the change text without apostrophes and double quotes cut to
// 100. Never raises: a failure is shown as its message + " (" + statement + ")".
void WriteAuditLog(const QString& table, const QString& recNo, const QString& operation, const QString& change);

// --- SQL conditions ----------------------------------------------------------------------

// " ( SUBEID IN (SELECT SUBEID FROM SUBELER WHERE SUBEKODU IN ('01','02')) ) " for
// ",01,02,"; " 1=1 " for an empty list.
QString BranchFilterSql(const QString& branchCodes);
// "((COL LIKE '%,1,%') OR (COL LIKE '%,2,%') OR  ISNULL(COL,'')='')" for the codes
// "1,2": a row matches when its comma list holds one of the codes or is empty. The
// whole is in parentheses so that it can be joined with AND. Empty for no codes. "%",
// "_" and "[" inside a code match only themselves.
QString CommaListFilterSql(const QString& column, const QString& codes);

// --- Numbers and dates ---------------------------------------------------------------------

// The whole number in Turkish words as the suite writes them on documents: each word
// with a leading blank (" iki", " bin"), "yüz" joined to its digit, a thousands group
// of one as "Bin". Empty for 0 or less.
QString NumberToWords(qint64 value);
// "<words> TL", then "-<words> KR" when the kuruş (the fraction to 2 digits; 100
// carries into the whole part) is above zero; trimmed, first letter upper case.
QString AmountInWords(double amount);
// value × 10^digits rounded to the nearest whole number, a half to the even
// neighbour, ÷ 10^digits.
double RoundDecimals(double value, int digits);

QDate FirstDayOfMonth(const QDate& d);
QDate FirstDayOfYear(const QDate& d);
QDate LastDayOfYear(const QDate& d);
QDate LastDayOfMonth(const QDate& d);

// --- Files -------------------------------------------------------------------------------

// When the interface language is not the default, makes sure the report file exists in
// "<folder>_<lang>" under the application folder: copied from "<folder>_en" when it is
// there and the language is not English, else from "<folder>". True when the file is
// in place afterwards (or nothing was needed).
bool EnsureLanguageReportFile(const QString& fileName, const QString& folder);
// Appends to "Actions/<file name with '/' as '.'>" under the application folder:
// section "Liste", key "<dd.MM.yyyy HH:mm:ss> (<10..98>)", value the text. Failures
// are ignored.
void WriteActionLog(const QString& fileName, const QString& text);
// --- Host and data -----------------------------------------------------------------------

// Host name and first IPv4 address. False with an error text when the host name
// cannot be read.
bool HostNameAndAddress(QString& name, QString& address, QString& error);

// "Bakiye : " + the sum over all rows of debit (minus credit when a credit field is
// named) with 2 decimals. The dataset is opened when closed and closed again, its
// position kept and its controls disabled meanwhile. Nothing is computed (empty
// result) while the shared data module is deleting items.
bool BalanceText(TDDSet* dataSet, const QString& debitField, const QString& creditField, QString& result);

// True when the object exists and its class has a property of that name.
bool HasProperty(const QObject* object, const QString& propertyName);
