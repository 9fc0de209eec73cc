/*
 * Implements independent helpers that forms call directly; they keep no state between calls. Some
 * build SQL text or write log entries, others turn amounts into Turkish words, round, find period
 * boundaries, copy report files or total a dataset. AmountInWords rests on RoundDecimals and
 * NumberToWords, which in turn assembles its text from threeDigits. The audit row and the balance
 * text consult the global FSDM and allow for its absence. Failures are treated differently: the
 * audit log shows them, the action log swallows them, and BalanceText restores the dataset and
 * rethrows.
 */
#include "SharedRoutines.h"

#include "Abort.h"
#include "AppPaths.h"
#include "ConnString.h"
#include "DDSet.h"
#include "ErrorRouter.h"
#include "FSDM.h"
#include "Folders.h"
#include "Format.h"
#include "HostInfo.h"
#include "IniFile.h"
#include "Messages.h"
#include "ProgramValues.h"
#include "SqlDialectOps.h"
#include "SqlHelpers.h"
#include "Translate.h"
#include "ZenkoraDB.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMetaObject>
#include <QRandomGenerator>
#include <cfenv>
#include <cmath>

// --- Audit row ----------------------------------------------------------------------------

void WriteAuditLog(const QString& table, const QString& recNo, const QString& operation, const QString& change)
{
    // Declared outside the try block so that the handler can show the statement. It is still empty
    // if the failure came before it was built.
    QString sql;
    try {
        const QString user = (FSDM ? FSDM->User : QString()).left(15) + "(" + ComputerName().left(15) + ")";
        QString text = change;
        // Quotes go before the cut to 100, so the limit counts only characters that are stored.
        text.remove('\'');
        text.remove('"');
        const QDateTime now = QDateTime::currentDateTime();
        sql = "INSERT INTO LOG (TARIH,SAAT,[TABLE],[USER],ISLEM,KAYITNO,DEGISIKLIK) VALUES (" + SqlDate(now.date()) +
              "," + SqlQuote(now.time().toString("HH:mm:ss")) + "," + SqlQuote(table) + "," + SqlQuote(user) + "," +
              SqlQuote(operation.left(25)) + "," + SqlQuote(recNo) + "," + SqlQuote(text.left(100)) + ")";
        // Checked after the statement is built, so that the message shown still contains the row
        // that could not be written.
        if (!FSDM || !FSDM->DB)
            throw std::runtime_error("The shared data module is not created");
        FSDM->DB->ExecSql(sql);
    } catch (const EAbort&) {
        // EAbort goes on to the caller without a message; the handler below must not turn it into
        // one.
        throw;
    } catch (const std::exception& e) {
        const auto* d = dynamic_cast<const EDatabaseError*>(&e);
        ShowMsg((d ? d->message() : QString::fromUtf8(e.what())) + " (" + sql + ")");
    }
}

// --- SQL conditions ---------------------------------------------------------------------------

QString BranchFilterSql(const QString& branchCodes)
{
    // Strips at most one comma from each end, so ",01,02," becomes "01,02" and then '01','02'.
    // Blanks inside a code are kept. A blank list means no restriction, and 1=1 keeps the result
    // usable after AND.
    QString list = branchCodes;
    if (list.startsWith(','))
        list.remove(0, 1);
    if (list.endsWith(','))
        list.chop(1);
    if (list.trimmed().isEmpty())
        return " 1=1 ";
    QStringList quoted;
    for (const QString& code : list.split(','))
        quoted << SqlQuote(code);
    return " ( SUBEID IN (SELECT SUBEID FROM SUBELER WHERE SUBEKODU IN (" + quoted.join(',') + ")) ) ";
}

QString CommaListFilterSql(const QString& column, const QString& codes)
{
    // No codes give an empty text, not a condition, so a caller must test for it before joining
    // with AND.
    if (codes.isEmpty())
        return QString();
    QStringList parts;
    for (const QString& code : codes.split(',')) {
        // A LIKE wildcard inside a code matches only itself.
        static const QString special = QStringLiteral("%_[\\");
        bool escaped = false;
        QString pattern;
        for (const QChar ch : code) {
            // The backslash is itself in the special set, since it serves as the escape character.
            // The code "5_A" becomes the pattern "5\_A", and the flag makes the ESCAPE clause
            // follow.
            if (special.contains(ch)) {
                pattern += '\\';
                escaped = true;
            }
            pattern += ch;
        }
        // The commas around the code stop "1" from matching "12". The column's list must therefore
        // start and end with a comma too, as in ",1,12,".
        parts << "(" + column + " LIKE " + SqlQuote("%," + pattern + ",%") + (escaped ? " ESCAPE '\\'" : "") + ")";
    }
    return "(" + parts.join(" OR ") + " OR " + " ISNULL(" + column + ",'')=''" + ")";
}

// --- Numbers and dates ---------------------------------------------------------------------

namespace {

const char* const kOnes[] = {"", " bir", " iki", " üç", " dört", " beş", " altı", " yedi", " sekiz", " dokuz"};
const char* const kTens[] = {"", " on", " yirmi", " otuz", " kırk", " elli", " altmış", " yetmiş", " seksen", " doksan"};

// Expects 0 to 999 and gives an empty text for 0. 345 splits into 3, 4 and 5 and gives " üçyüz
// kırk beş". A single hundred is just "yüz", as Turkish does not say "one hundred".
QString threeDigits(int n)
{
    const int h = n / 100, t = (n / 10) % 10, o = n % 10;
    QString s;
    if (h >= 2)
        s += QString::fromUtf8(kOnes[h]) + QStringLiteral("yüz");
    else if (h == 1)
        s += QStringLiteral("yüz");
    s += QString::fromUtf8(kTens[t]);
    s += QString::fromUtf8(kOnes[o]);
    return s;
}

} // namespace

// Groups of three digits are put in front of the text from right to left, and a group of zero adds
// nothing. 2000005 gives " beş", skips the thousands, then becomes " iki milyon beş".
QString NumberToWords(qint64 value)
{
    if (value <= 0)
        return QString();
    // The last fifteen digits: trillions, billions, millions, thousands, units.
    const qint64 v = value % 1000000000000000LL;
    const int units = int(v % 1000);
    const int thousands = int((v / 1000) % 1000);
    const int millions = int((v / 1000000) % 1000);
    const int billions = int((v / 1000000000LL) % 1000);
    const int trillions = int((v / 1000000000000LL) % 1000);
    QString s = threeDigits(units);
    // Turkish says "bin" and not "bir bin" for one thousand, so 1345 gives "Bin üçyüz kırk beş".
    // The larger groups do keep their "bir".
    if (thousands == 1)
        s = QStringLiteral("Bin") + s;
    else if (thousands > 1)
        s = threeDigits(thousands) + QStringLiteral(" bin") + s;
    if (millions > 0)
        s = threeDigits(millions) + QStringLiteral(" milyon") + s;
    if (billions > 0)
        s = threeDigits(billions) + QStringLiteral(" milyar") + s;
    if (trillions > 0)
        s = threeDigits(trillions) + QStringLiteral(" trilyon") + s;
    return s;
}

QString AmountInWords(double amount)
{
    qint64 whole = qint64(std::trunc(amount));
    // The kuruş from the decimal text of the fraction, so that 0.29 is 29 and not 28.99...
    qint64 kurus = std::llround(RoundDecimals((amount - double(whole)) * 100.0, 6));
    // Rounding can fill a whole unit: 4.999 leaves 99.9, which rounds to 100, so whole becomes 5
    // and the kuruş 0. Without the carry the text would name a hundred kuruş.
    if (kurus >= 100) {
        whole += kurus / 100;
        kurus %= 100;
    }
    // NumberToWords starts most texts with a blank, hence the trimming before the first letter is
    // raised. 12.5 ends as "On iki TL- elli KR".
    QString text = NumberToWords(whole) + " TL";
    if (kurus > 0)
        text += "-" + NumberToWords(kurus) + " KR";
    text = text.trimmed();
    if (!text.isEmpty())
        text[0] = text[0].toUpper();
    return text;
}

// nearbyint follows the current rounding mode, which is state of the whole thread, so it is saved
// and put back for other code. 0.125 with 2 digits scales to 12.5 and gives 0.12, where rounding
// halves up would give 0.13.
double RoundDecimals(double value, int digits)
{
    const double scale = std::pow(10.0, digits);
    const int mode = std::fegetround();
    std::fesetround(FE_TONEAREST);   // a half goes to the even neighbour
    const double r = std::nearbyint(value * scale);
    std::fesetround(mode);
    return r / scale;
}

// An invalid date stays invalid here and in the three functions below, since its year reads as 0
// and QDate has no year 0.
QDate FirstDayOfMonth(const QDate& d)
{
    return QDate(d.year(), d.month(), 1);
}

QDate FirstDayOfYear(const QDate& d)
{
    return QDate(d.year(), 1, 1);
}

QDate LastDayOfYear(const QDate& d)
{
    return QDate(d.year(), 12, 31);
}

// The length comes from the date itself, so February 2024 ends on the 29th.
QDate LastDayOfMonth(const QDate& d)
{
    return QDate(d.year(), d.month(), d.daysInMonth());
}

// --- Files --------------------------------------------------------------------------------

bool EnsureLanguageReportFile(const QString& fileName, const QString& folder)
{
    const QString lang = Program().LangCode.trimmed().toLower();
    if (lang.isEmpty() || lang == "tr")
        return true;
    const QString langFolder = AppPaths::Resolve(folder + "_" + lang);
    const QString target = AppPaths::FindFile(langFolder + "/" + fileName);
    // A file already in the language folder is left as it is, so a translated report is not
    // overwritten.
    if (QFileInfo::exists(target))
        return true;
    // For language "de" and folder "Reports" the source is "Reports_en" when the file is there,
    // otherwise "Reports". For "en" the first choice would be the file just found absent, so it
    // goes straight to "Reports".
    QString source;
    const QString english = AppPaths::FindFile(AppPaths::Resolve(folder + "_en") + "/" + fileName);
    if (lang != "en" && QFileInfo::exists(english))
        source = english;
    else
        source = AppPaths::FindFile(AppPaths::Resolve(folder) + "/" + fileName);
    if (!QFileInfo::exists(source))
        return false;
    // QFile::copy does not create folders, so the language folder has to exist first.
    QDir().mkpath(langFolder);
    return QFile::copy(source, langFolder + "/" + QFileInfo(fileName).fileName());
}

void WriteActionLog(const QString& fileName, const QString& text)
{
    try {
        QString name = fileName;
        // Both kinds of separator become dots, so "a/b.log" is written as "a.b.log" directly in
        // the Actions folder.
        name.replace('/', '.');
        name.replace('\\', '.');
        const QString folder = AppPaths::Resolve("Actions");
        QDir().mkpath(folder);
        TIniFile ini(AppPaths::FindFile(folder + "/" + name));
        // Lines written in the same second differ by the number in brackets; a number
        // already used that second is drawn again, so that no line replaces another.
        const QString stamp = QDateTime::currentDateTime().toString("dd.MM.yyyy HH:mm:ss");
        auto keyOf = [&stamp](int n) { return stamp + " (" + QString::number(n) + ")"; };
        QString key = keyOf(QRandomGenerator::global()->bounded(10, 99));
        // The upper bound of bounded() is excluded, leaving 89 numbers from 10 to 98. After 200
        // redraws the loop gives up on chance, and the next one counts up from 99 until a key is
        // free, so a busy second still ends with a unique key.
        for (int tries = 0; ini.ValueExists("Liste", key) && tries < 200; ++tries)
            key = keyOf(QRandomGenerator::global()->bounded(10, 99));
        for (int n = 99; ini.ValueExists("Liste", key); ++n)
            key = keyOf(n);
        // What a peer answered may repeat a password it was sent.
        ini.WriteString("Liste", key, MaskSecrets(text));
    } catch (...) {
        // The action log is a convenience: a failure must never stop the action.
    }
}

// --- Host and data ------------------------------------------------------------------------

bool HostNameAndAddress(QString& name, QString& address, QString& error)
{
    error.clear();
    // With two arguments this calls the other overload, not this function again.
    if (!HostNameAndAddress(name, address)) {
        error = "WSAENetDown";
        return false;
    }
    return true;
}

bool BalanceText(TDDSet* dataSet, const QString& debitField, const QString& creditField, QString& result)
{
    // Cleared before the checks, so a false return leaves no earlier text behind.
    result.clear();
    if (!dataSet || (FSDM && FSDM->DeletingItems))
        return false;
    // Remembered so that only a dataset opened here is closed again; one the caller had open stays
    // open.
    const bool wasOpen = dataSet->Active();
    if (!wasOpen)
        dataSet->Open();
    double sum = 0;
    // The position is taken after opening and before the loop moves the cursor.
    const qint64 mark = dataSet->Bookmark();
    dataSet->DisableControls();
    try {
        // The fields are looked up inside the try block, so an unknown name also passes through
        // the clean-up. Rows of 100 against 30 and 50 against 0 add up to 120.
        TField* debit = dataSet->FieldByName(debitField);
        TField* credit = creditField.isEmpty() ? nullptr : dataSet->FieldByName(creditField);
        for (dataSet->First(); !dataSet->Eof(); dataSet->Next())
            sum += debit->AsFloat() - (credit ? credit->AsFloat() : 0.0);
    } catch (...) {
        // The position is restored while the controls are still disabled, so that they do not
        // follow the move. The normal path below repeats the same order.
        if (dataSet->BookmarkValid(mark))
            dataSet->GotoBookmark(mark);
        dataSet->EnableControls();
        if (!wasOpen)
            dataSet->Close();
        throw;
    }
    if (dataSet->BookmarkValid(mark))
        dataSet->GotoBookmark(mark);
    dataSet->EnableControls();
    if (!wasOpen)
        dataSet->Close();
    result = "Bakiye : " + Format("%.2n", {sum});
    return true;
}

bool HasProperty(const QObject* object, const QString& propertyName)
{
    // indexOfProperty gives -1 for an unknown name. Inherited properties count, but dynamic ones
    // set at run time do not, as they are not in the meta-object.
    return object && object->metaObject()->indexOfProperty(propertyName.toLatin1().constData()) >= 0;
}
