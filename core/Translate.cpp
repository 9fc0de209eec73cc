#include "Translate.h"

#include "Format.h"
#include "ProgramValues.h"
#include "TextHelpers.h"

namespace {
TLangTranslateOverride& Override()
{
    static TLangTranslateOverride lookup;
    return lookup;
}
} // namespace

void SetLangTranslateOverride(TLangTranslateOverride lookup)
{
    Override() = std::move(lookup);
}

QString LangTranslate(const QString& text, bool typed)
{
    if (!Program().TranslateOn)
        return text;
    if (Override())
        return Override()(text, typed);
    // No dictionary is loaded: every look-up misses.
    return typed ? FoldTurkish(text) : QString();
}

QString TranslateText(const QString& text, int type)
{
    const QString result = LangTranslate(text, type == 1);
    if (result.trimmed().isEmpty())
        return text;
    return result;
}

QString TranslateFormat(const QString& format, const QVariantList& args, int type)
{
    return Format(TranslateText(format, type), args);
}

void LangTranslateForm(QWidget* form)
{
    if (!form || !Program().TranslateOn)
        return;
    // The walk over the form's captions comes with the dictionary.
}

QString LangReverseLookup(const QString& text)
{
    return text;
}
