#pragma once
// Text for printers that take one byte per character in a DOS code page. Turkish
// letters must come out right on kitchen and receipt printers, so every character is
// mapped on its own: one character gives exactly one byte, and a character that the
// code page lacks gives "?" (never a transliteration, which would shift the columns
// of a layout). Control characters (NUL, ESC, SI, FF, ...) pass through unchanged.
#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <stdexcept>

// The code page raw print files are written in unless a setting names another.
inline constexpr const char* DefaultOemCodePage = "CP857";

class ECodePageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The text in the given code page (an iconv name such as "CP857" or "IBM857").
// Throws ECodePageError when the code page is unknown to iconv or not a one-byte one.
QByteArray ToCodePage(const QString& text, const QString& codePage = QString::fromLatin1(DefaultOemCodePage));

// True when iconv knows the code page.
bool IsKnownCodePage(const QString& codePage);

// Windows-1254 (ANSI Turkish), the code page of text files copied from Windows
// installations. The bytes the code page leaves undefined keep their C1 control value,
// so every byte survives a read and rewrite unchanged.
QString DecodeCp1254(QByteArrayView bytes);
// False (and out incomplete) when a character has no byte in Windows-1254.
bool EncodeCp1254(const QString& text, QByteArray& out);
