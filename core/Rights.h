#pragma once
// Rights of users and user groups on forms (table USERD) with their cache, and the
// password prompts that guard single operations.
//
// A rights row names a rights code (a group, or a user without a group), a form by its
// caption and the ten rights below. A form without a row gets the rights of the user's
// level. The answers are cached for the run; ClearRightsCache (Settings.h) forgets them.
#include <QSet>
#include <QString>

// Right numbers: the USERD columns in this order.
enum TFormRight {
    frListe = 1,      // open the form, list its records
    frEkle = 2,       // add
    frYenile = 3,     // change
    frSil = 4,        // delete
    frSec = 5,        // pick a record (selection mode)
    frCogalt = 6,     // clone
    frYazdir = 7,     // print
    frRapor = 8,      // reports
    frDetay = 9,      // detail records
    frGoruntule = 10  // view only
};

// The cache key of (rights code, form caption). The two parts are kept apart so that
// no code and caption pair can stand for another one ("A-B" + "C" is not "A" + "B-C").
QString RightsCacheKey(const QString& code, const QString& form);

// The form name of a form's menu entry in USERD: the caption and " MENU". The rights
// editor writes it and the checker reads it, so the two always name the same row.
QString RightsMenuFormName(const QString& caption);

// The rights a user level gives on a form without a rights row: level 1 {1}, 2 adds
// {2, 5, 6, 7, 8, 9}, 3 adds {3}, 4 adds {4}; level 0 none. The menu entry of a form
// gets {1..9} from level 1 on.
QSet<int> LevelRights(int level);
QSet<int> LevelMenuRights(int level);

// Whether the code holds the right (a number as text) on the form; loads and caches
// the form's rights on first use.
bool HasFormRight(const QString& code, const QString& form, const QString& right);
// Reads the form's row of USERD into the cache (the level rights without a row or when
// the query fails); for right "1" also the row of "<form> MENU".
void LoadFormRights(const QString& code, const QString& form, const QString& right);
bool HasListRight(const QString& code, const QString& form);     // right 1
bool HasEditRight(const QString& code, const QString& form);     // right 3
bool HasSelectRight(const QString& code, const QString& form);   // right 5

// Compares two secrets in time that does not depend on where they differ.
bool SecretEquals(const QString& a, const QString& b);

// Asking for an operation's or the system password, and for the counter code, are
// windows: PasswordDialogs.h of the forms library.
// The counter code of a security code: code * 3 + Sistem/"Karsi Kod Sabiti".
qint64 CounterCodeOf(int code);
