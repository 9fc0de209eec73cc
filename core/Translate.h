#pragma once
// The translation entry points every form and message uses. The system's texts are
// Turkish; while the interface language is another one (Program().TranslateOn), texts
// are looked up in the language dictionary: type 0 labels (captions, item lists),
// type 1 messages. With the language "tr" nothing is looked up and every text stays
// as it is.
#include <QString>
#include <QVariantList>
#include <functional>

class QWidget;

// The look-up itself. Off: the text. On: the translation of the text's key; for a
// label without one the empty text, for a message without one the key itself
// (FoldTurkish of the text).
QString LangTranslate(const QString& text, bool typed);

// LangTranslate of the text (type 1 = message); an empty or blank result gives the
// text itself.
QString TranslateText(const QString& text, int type = 0);
// TranslateText of the format, then Format with the arguments (inserted once, so a
// "%" inside an argument is shown unchanged).
QString TranslateFormat(const QString& format, const QVariantList& args, int type = 0);
// Translates the visible texts of a form in place. Nothing happens while translation
// is off.
void LangTranslateForm(QWidget* form);
// The key whose label translation is the text; the text itself when there is none.
QString LangReverseLookup(const QString& text);

// Replaces the dictionary behind LangTranslate while translation is on, for tests that
// need a dictionary without a setup database. The function gets the text and whether it
// is a message, and answers as LangTranslate does. An empty function restores the
// dictionary.
using TLangTranslateOverride = std::function<QString(const QString& text, bool typed)>;
void SetLangTranslateOverride(TLangTranslateOverride lookup);
