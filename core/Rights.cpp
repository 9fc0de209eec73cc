/*
 * Answers whether a rights code may do something on a form, from a cache filled on demand. A
 * lookup that misses the cache reads the form's USERD row, or falls back to the rights of the
 * session's user level, and stores the resulting set under a key of code and form. Later questions
 * about the same pair are answered from that set. Comparing secrets and computing a counter code
 * stand apart from this path.
 */
#include "Rights.h"

#include "DDSet.h"
#include "Abort.h"
#include "FSDM.h"
#include "Messages.h"
#include "ProgramValues.h"
#include "Settings.h"
#include "SqlHelpers.h"
#include "Translate.h"


#include <optional>

namespace {

// The rights of the form's row, or nothing when it has none or the query failed.
std::optional<QSet<int>> readRightsRow(const QString& code, const QString& form)
{
    // Must keep the order of TFormRight, since the position gives the right number: YENILE at
    // index 2 becomes 3, frYenile.
    static const char* const columns[] = {"LISTE", "EKLE", "YENILE", "SIL", "SEC",
                                          "COGALT", "YAZDIR", "RAPOR", "DETAY", "GORUNTULE"};
    if (Program().RightsFormColumn.trimmed().isEmpty())
        Program().RightsFormColumn = QStringLiteral(" FORM ");
    const QString sql =
        QStringLiteral("SELECT LISTE,EKLE,YENILE,SIL,SEC,COGALT,YAZDIR,RAPOR,DETAY,GORUNTULE FROM USERD WHERE KODU = ") +
        SqlQuote(code) + QStringLiteral(" AND ") + Program().RightsFormColumn + QStringLiteral(" = ") + SqlQuote(form);
    // A dataset of its own: the shared ones may hold their caller's rows. A failing
    // query has been reported by the runner and counts as no row.
    TDDSet rows;
    TDDSet* target = &rows;
    try {
        if (!OpenQueryInto(target, sql))
            return std::nullopt;
    } catch (const EAbort&) {
        return std::nullopt;
    }
    // A row with every flag off yields an empty set, which denies everything. That differs from
    // nullopt, which makes the caller use the level rights.
    QSet<int> rights;
    for (int i = 0; i < 10; ++i)
        if (rows.FieldByName(QString::fromLatin1(columns[i]))->AsBoolean())
            rights.insert(i + 1);
    return rights;
}

} // namespace

// Code "A-B" with form "C" gives "3:A-B-C", while "A" with "B-C" gives "1:A-B-C".
QString RightsCacheKey(const QString& code, const QString& form)
{
    // The length of the code in front keeps the split point of the two parts.
    return QString::number(code.size()) + u':' + code + u'-' + form;
}

// The tests add up, so level 3 yields 1, 2, 3 and 5 to 9. Right 10 is given by no level and can
// come only from a row.
QSet<int> LevelRights(int level)
{
    QSet<int> rights;
    if (level >= 1)
        rights << frListe;
    if (level >= 2)
        rights << frEkle << frSec << frCogalt << frYazdir << frRapor << frDetay;
    if (level >= 3)
        rights << frYenile;
    if (level >= 4)
        rights << frSil;
    return rights;
}

QSet<int> LevelMenuRights(int level)
{
    QSet<int> rights;
    if (level >= 1)
        for (int r = 1; r <= 9; ++r)
            rights << r;
    return rights;
}

QString RightsMenuFormName(const QString& caption)
{
    return caption + QStringLiteral(" MENU");
}

void LoadFormRights(const QString& code, const QString& form, const QString& right)
{
    auto& cache = RightsCache();
    const int level = Program().UserLevel;
    // Insert replaces an existing entry, so calling this again refreshes it. The fallback level is
    // the current session's, whatever code is asked about.
    cache.insert(RightsCacheKey(code, form), readRightsRow(code, form).value_or(LevelRights(level)));
    if (right.trimmed() == QStringLiteral("1")) {
        const QString menu = RightsMenuFormName(form);
        cache.insert(RightsCacheKey(code, menu), readRightsRow(code, menu).value_or(LevelMenuRights(level)));
    }
}

bool HasFormRight(const QString& code, const QString& form, const QString& right)
{
    bool ok = false;
    // Text that is not a number leaves ok false, and the answer is then no, although the form's
    // rights are still loaded.
    const int number = right.trimmed().toInt(&ok);
    const QString key = RightsCacheKey(code, form);
    auto& cache = RightsCache();
    auto it = cache.constFind(key);
    if (it == cache.constEnd()) {
        LoadFormRights(code, form, right);
        // Loading inserts into this same cache, so the entry must be looked up again; the earlier
        // iterator is the end marker.
        it = cache.constFind(key);
        if (it == cache.constEnd())
            return false;
    }
    return ok && it->contains(number);
}

bool HasListRight(const QString& code, const QString& form)
{
    return HasFormRight(code, form, QStringLiteral("1"));
}

bool HasEditRight(const QString& code, const QString& form)
{
    return HasFormRight(code, form, QStringLiteral("3"));
}

bool HasSelectRight(const QString& code, const QString& form)
{
    return HasFormRight(code, form, QStringLiteral("5"));
}

bool SecretEquals(const QString& a, const QString& b)
{
    const QByteArray x = a.toUtf8();
    const QByteArray y = b.toUtf8();
    // Every byte of the longer text is looked at whatever the lengths are.
    const qsizetype n = qMax(x.size(), y.size());
    // Seeding with the lengths matters because the shorter text is padded with zeros: "a" and "a"
    // plus a zero byte match in every position, but 1 ^ 2 = 3 keeps them different.
    unsigned diff = unsigned(x.size() ^ y.size());
    for (qsizetype i = 0; i < n; ++i) {
        const unsigned char cx = i < x.size() ? static_cast<unsigned char>(x[i]) : 0;
        const unsigned char cy = i < y.size() ? static_cast<unsigned char>(y[i]) : 0;
        // Differences are gathered with OR instead of returning at the first one, so the loop
        // always runs to the end.
        diff |= unsigned(cx ^ cy);
    }
    return diff == 0;
}

qint64 CounterCodeOf(int code)
{
    const QString constant =
        ReadSetting(QStringLiteral("Sistem"), QStringLiteral("Karsi Kod Sabiti"), QStringLiteral("1923"));
    // Widened before multiplying, so a large code cannot overflow int. With the constant at 1923,
    // code 100 gives 300 + 1923 = 2223.
    return qint64(code) * 3 + SqlNumber(constant);
}
