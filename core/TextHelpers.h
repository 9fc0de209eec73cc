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

// The form in which the suite stores the keys it upper-cases (form names in FORMLAR and
// FORMDETAY, constants sections, design columns): the letters a to z upper-cased, as
// the suite's programs have always written them. The database compares text by Turkish
// rules, where "i" pairs with "İ" and not with "I", so a name as written ("FConfig")
// never finds its key ("FCONFIG"): every statement that looks such a key up passes the
// name through this routine, on either engine.
QString StoredKey(const QString& name);
