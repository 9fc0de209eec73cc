#pragma once
// The language dictionary: table LANGDICT of the setup database (FSDM->DBSetup).
//
// Entries are keyed by the Turkish text folded with FoldTurkish. Labels (type 0:
// captions and item lists) belong to one application (APPNAME, NULL for all) and are
// read into memory at login; a label the dictionary lacks is added as an empty row so
// that translators can find it. Messages (type 1) are shared by all applications and
// read on first use; a message the dictionary lacks comes back as its key.
//
// The language code (Program().LangCode) names the column that holds the translations.
// Because it becomes a column name in SQL, only a code listed in LANGCODE that is two
// or three letters is used; any other is refused with a message and the program goes
// on in Turkish. "TR" in any case, or no code, means Turkish: nothing is looked up.
//
// User-interface thread only; the caches are not locked.
#include <QString>
#include <functional>

// The application name of label entries by module code: 1 "ZENKORAV4", 8 "POS",
// 16 "VOREL", any other "".
QString LangAppName();

// The look-up itself. Translation off: the text. On: for a message (typed) the
// translation, or the key (FoldTurkish of the text) when there is none; for a label the
// translation, or "" when there is none (the first miss adds the empty row).
QString LangTranslate(const QString& text, bool typed);
// Reads the message rows of the key into the message cache; the translation, or the
// key itself when the dictionary has none (or the language is Turkish).
QString LangLookupTyped(const QString& key);
// At login, after the language is chosen: adds the language's column to LANGDICT when
// missing, loads the labels of this application and empties the message cache. A
// failure while loading rises with the last key read on a second line.
void LangLoadDictionary();
// Inserts the entry (key FoldTurkish(text)) unless it exists, and caches it.
void LangAddEntry(const QString& text, int type, const QString& translation);
// Inserts or updates the entry and replaces its cache entry.
void LangSetEntry(const QString& text, int type, const QString& translation);
// The key whose label translation is exactly the text; the text itself otherwise.
QString LangReverseLookup(const QString& text);

// The column of the current language in LANGDICT ("EN", ...), or "" when the language
// is Turkish or was refused. A refused code shows "Geçersiz dil kodu : <code> ..." once
// and switches translation off (LangCode "tr"). The check against LANGCODE runs once
// per code and setup connection (again after LangLoadDictionary).
QString LangColumn();

// Replaces the dictionary behind LangTranslate while translation is on, for tests that
// need a dictionary without a setup database. The function gets the text and whether it
// is a message, and answers as LangTranslate does. An empty function restores the
// dictionary.
using TLangTranslateOverride = std::function<QString(const QString& text, bool typed)>;
void SetLangTranslateOverride(TLangTranslateOverride lookup);
