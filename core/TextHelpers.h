#pragma once
// Small text routines shared by the whole system.
#include <QString>

// The comparison key of a text: trimmed (every character up to a blank counts as
// blank), the Turkish letters replaced by their plain Latin letters (ç→c, ş→s, ı→i,
// İ→I, ğ→g, ü→u, ö→o and their capitals), every "&" removed and the letters a to z
// upper-cased (no other letter changes case). Dictionary keys, message keys, rights
// captions and relabel keys all use it, so existing rows depend on its exact result.
QString FoldTurkish(const QString& text);

// The letters a to z upper-cased, no other letter (as the Windows programs' upper case
// of report texts does it): keys compared without regard to the case of a to z.
QString UpperAsciiLetters(const QString& text);
