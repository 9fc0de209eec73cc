/*
 * Builds comparison keys one UTF-16 unit at a time and without any locale, so a text gives the
 * same key whatever language the machine is set to.
 */
#include "TextHelpers.h"

namespace {

QChar FoldLetter(QChar c)
{
    switch (c.unicode()) {
    case u'ç': return u'c';
    case u'Ç': return u'C';
    case u'ş': return u's';
    case u'Ş': return u'S';
    case u'ı': return u'i';
    case u'İ': return u'I';
    case u'ğ': return u'g';
    case u'Ğ': return u'G';
    case u'ü': return u'u';
    case u'Ü': return u'U';
    case u'ö': return u'o';
    case u'Ö': return u'O';
    default: return c;
    }
}

} // namespace

QString FoldTurkish(const QString& text)
{
    // The trim of the original platform: everything at or below U+0020 at either end.
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text.at(begin).unicode() <= 0x20)
        ++begin;
    while (end > begin && text.at(end - 1).unicode() <= 0x20)
        --end;

    QString key;
    key.reserve(end - begin);
    for (qsizetype i = begin; i < end; ++i) {
        QChar c = FoldLetter(text.at(i));
        // The trim is already done here, so a blank behind a leading "&" stays in the key: "& Aç"
        // gives " AC".
        if (c == u'&')
            continue;
        // Runs on the folded letter, so "ş" goes by "s" to "S", while a letter such as "é" keeps
        // its case.
        if (c >= u'a' && c <= u'z')
            c = QChar(c.unicode() - (u'a' - u'A'));
        key.append(c);
    }
    return key;
}

QString UpperAsciiLetters(const QString& text)
{
    QString out = text;
    for (QChar& c : out)
        if (c >= u'a' && c <= u'z')
            c = QChar(c.unicode() - 32);
    return out;
}

QString StoredKey(const QString& name)
{
    return UpperAsciiLetters(name);
}
