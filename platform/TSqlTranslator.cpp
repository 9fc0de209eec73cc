#include "TSqlTranslator.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QVector>

#include <optional>

// The translator works on tokens, never on raw text, so that nothing inside a string
// literal, a quoted name or a comment is ever rewritten. Each rule marks the tokens it
// replaces; the output is the concatenation of the token texts.
//
// A dropped token becomes an empty Space token, so the indexes of the other tokens stay
// valid. A rule that needs a whole call rewritten (CONVERT, CAST, ...) puts the new text
// into the first token of the call and drops the others ("collapsing" the range).

namespace {

enum class Tk {
    Space,     // white space, or a dropped token (empty text)
    Comment,   // -- ... or /* ... */
    Word,      // identifier or keyword
    Variable,  // @name or @@name
    String,    // '...' or N'...'
    Quoted,    // [name] or "name"
    Number,
    LParen,
    RParen,
    Comma,
    Dot,
    Semicolon,
    Op,        // any other operator character(s)
    Synthetic  // text produced by a rule
};

struct Token {
    Tk kind;
    QString text;
    int depth = 0;  // parenthesis depth before the token; for ')' the depth after it
};

using Tokens = QVector<Token>;

bool isWordChar(QChar c)
{
    return c.isLetterOrNumber() || c == u'_' || c == u'#' || c == u'$' || c == u'@';
}

Tokens tokenize(const QString& s)
{
    Tokens out;
    const int n = s.size();
    int i = 0;
    auto push = [&](Tk kind, int from, int to) { out.push_back(Token{kind, s.mid(from, to - from)}); };
    while (i < n) {
        const QChar c = s[i];
        const int start = i;
        if (c.isSpace()) {
            while (i < n && s[i].isSpace())
                ++i;
            push(Tk::Space, start, i);
        } else if (c == u'-' && i + 1 < n && s[i + 1] == u'-') {
            while (i < n && s[i] != u'\n' && s[i] != u'\r')
                ++i;
            push(Tk::Comment, start, i);
        } else if (c == u'/' && i + 1 < n && s[i + 1] == u'*') {
            // Block comments nest on the server.
            int level = 0;
            while (i < n) {
                if (s[i] == u'/' && i + 1 < n && s[i + 1] == u'*') {
                    ++level;
                    i += 2;
                } else if (s[i] == u'*' && i + 1 < n && s[i + 1] == u'/') {
                    --level;
                    i += 2;
                    if (level == 0)
                        break;
                } else {
                    ++i;
                }
            }
            push(Tk::Comment, start, i);
        } else if (c == u'\'' || ((c == u'N' || c == u'n') && i + 1 < n && s[i + 1] == u'\'')) {
            i += (c == u'\'') ? 1 : 2;
            while (i < n) {
                if (s[i] == u'\'') {
                    if (i + 1 < n && s[i + 1] == u'\'') {
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                ++i;
            }
            push(Tk::String, start, i);
        } else if (c == u'[' || c == u'"') {
            const QChar close = (c == u'[') ? QChar(u']') : QChar(u'"');
            ++i;
            while (i < n) {
                if (s[i] == close) {
                    if (i + 1 < n && s[i + 1] == close) {
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                ++i;
            }
            push(Tk::Quoted, start, i);
        } else if (c == u'@') {
            ++i;
            if (i < n && s[i] == u'@')
                ++i;
            while (i < n && isWordChar(s[i]))
                ++i;
            push(Tk::Variable, start, i);
        } else if (c.isDigit() || (c == u'.' && i + 1 < n && s[i + 1].isDigit())) {
            if (c == u'0' && i + 1 < n && (s[i + 1] == u'x' || s[i + 1] == u'X')) {
                i += 2;
                while (i < n && (s[i].isDigit() || (s[i].toLower() >= u'a' && s[i].toLower() <= u'f')))
                    ++i;
            } else {
                while (i < n && s[i].isDigit())
                    ++i;
                if (i < n && s[i] == u'.') {
                    ++i;
                    while (i < n && s[i].isDigit())
                        ++i;
                }
                if (i < n && (s[i] == u'e' || s[i] == u'E')) {
                    int j = i + 1;
                    if (j < n && (s[j] == u'+' || s[j] == u'-'))
                        ++j;
                    if (j < n && s[j].isDigit()) {
                        i = j;
                        while (i < n && s[i].isDigit())
                            ++i;
                    }
                }
            }
            push(Tk::Number, start, i);
        } else if (c.isLetter() || c == u'_' || c == u'#') {
            while (i < n && isWordChar(s[i]))
                ++i;
            push(Tk::Word, start, i);
        } else if (c == u'(') {
            ++i;
            push(Tk::LParen, start, i);
        } else if (c == u')') {
            ++i;
            push(Tk::RParen, start, i);
        } else if (c == u',') {
            ++i;
            push(Tk::Comma, start, i);
        } else if (c == u'.') {
            ++i;
            push(Tk::Dot, start, i);
        } else if (c == u';') {
            ++i;
            push(Tk::Semicolon, start, i);
        } else {
            static const QStringList twoChar = {u"<="_qs, u">="_qs, u"<>"_qs, u"!="_qs, u"!<"_qs, u"!>"_qs, u"||"_qs};
            if (i + 1 < n && twoChar.contains(s.mid(i, 2)))
                i += 2;
            else
                ++i;
            push(Tk::Op, start, i);
        }
    }
    int depth = 0;
    for (Token& t : out) {
        if (t.kind == Tk::LParen) {
            t.depth = depth++;
        } else if (t.kind == Tk::RParen) {
            if (depth > 0)
                --depth;
            t.depth = depth;
        } else {
            t.depth = depth;
        }
    }
    return out;
}

bool isSignificant(const Token& t)
{
    return t.kind != Tk::Space && t.kind != Tk::Comment;
}

bool isWord(const Token& t, QStringView w)
{
    return t.kind == Tk::Word && t.text.compare(w, Qt::CaseInsensitive) == 0;
}

bool isIdentifier(const Token& t)
{
    return t.kind == Tk::Word || t.kind == Tk::Quoted;
}

// Name of an identifier token without its quoting.
QString identName(const Token& t)
{
    if (t.kind == Tk::Quoted) {
        const QChar q = t.text.front();
        const QChar close = (q == u'[') ? QChar(u']') : QChar(u'"');
        QString inner = t.text.mid(1);
        if (inner.endsWith(close))
            inner.chop(1);
        inner.replace(QString(2, close), QString(close));
        return inner;
    }
    return t.text;
}

QString quoteIdent(const QString& name)
{
    QString q = name;
    q.replace(u'"', u"\"\""_qs);
    return u'"' + q + u'"';
}

void drop(Token& t)
{
    t.kind = Tk::Space;
    t.text.clear();
}

// Drops tokens from..to (inclusive), leaving one blank between the neighbours: the
// first token becomes a blank when neither neighbour is one, and of two blank
// neighbours the second goes.
void dropRange(Tokens& t, int from, int to)
{
    for (int k = from; k <= to && k < t.size(); ++k)
        drop(t[k]);
    int before = from - 1;
    while (before >= 0 && t[before].text.isEmpty())
        --before;
    int after = to + 1;
    while (after < t.size() && t[after].text.isEmpty())
        ++after;
    const bool spaceBefore = before < 0 || t[before].kind == Tk::Space;
    const bool spaceAfter = after >= t.size() || t[after].kind == Tk::Space;
    if (spaceBefore && spaceAfter) {
        if (before >= 0 && after < t.size())
            drop(t[after]);
    } else if (!spaceBefore && !spaceAfter && from < t.size()) {
        t[from].text = u" "_qs;
    }
}

int nextSig(const Tokens& t, int i)
{
    for (int k = i + 1; k < t.size(); ++k)
        if (isSignificant(t[k]))
            return k;
    return -1;
}

int prevSig(const Tokens& t, int i)
{
    for (int k = i - 1; k >= 0; --k)
        if (isSignificant(t[k]))
            return k;
    return -1;
}

// Index of the ')' matching the '(' at open, or -1.
int matchParen(const Tokens& t, int open)
{
    int level = 0;
    for (int k = open; k < t.size(); ++k) {
        if (t[k].kind == Tk::LParen)
            ++level;
        else if (t[k].kind == Tk::RParen && --level == 0)
            return k;
    }
    return -1;
}

QString joinText(const Tokens& t, int from, int to)
{
    QString s;
    for (int k = from; k <= to; ++k)
        s += t[k].text;
    return s;
}

// Top-level argument ranges of a call whose parentheses are at open..close.
QList<QPair<int, int>> splitArgs(const Tokens& t, int open, int close)
{
    QList<QPair<int, int>> args;
    int level = 0;
    int start = open + 1;
    for (int k = open + 1; k < close; ++k) {
        if (t[k].kind == Tk::LParen)
            ++level;
        else if (t[k].kind == Tk::RParen)
            --level;
        else if (t[k].kind == Tk::Comma && level == 0) {
            args.append({start, k - 1});
            start = k + 1;
        }
    }
    args.append({start, close - 1});
    return args;
}

// Puts text into the first token of from..to and drops the rest.
void collapse(Tokens& t, int from, int to, const QString& text)
{
    for (int k = from + 1; k <= to; ++k)
        drop(t[k]);
    t[from].kind = Tk::Synthetic;
    t[from].text = text;
}

// ---------------------------------------------------------------------------------------
// Session options that have no meaning on SQLite: the statement becomes a no-op.

void dropSessionOptions(Tokens& t)
{
    static const QSet<QString> onOffOptions = {
        u"NOCOUNT"_qs, u"ANSI_NULLS"_qs, u"QUOTED_IDENTIFIER"_qs, u"ANSI_WARNINGS"_qs,
        u"ANSI_PADDING"_qs, u"ANSI_NULL_DFLT_ON"_qs, u"ARITHABORT"_qs, u"XACT_ABORT"_qs,
        u"CONCAT_NULL_YIELDS_NULL"_qs, u"NUMERIC_ROUNDABORT"_qs, u"IMPLICIT_TRANSACTIONS"_qs,
        u"DATEFORMAT"_qs, u"DATEFIRST"_qs, u"LANGUAGE"_qs, u"LOCK_TIMEOUT"_qs,
        u"DEADLOCK_PRIORITY"_qs};
    for (int i = 0; i < t.size(); ++i) {
        if (!isWord(t[i], u"SET"))
            continue;
        // Only at the start of a statement (so never the SET of an UPDATE).
        const int before = prevSig(t, i);
        if (before >= 0 && t[before].kind != Tk::Semicolon)
            continue;
        int k = nextSig(t, i);
        if (k < 0 || t[k].kind != Tk::Word)
            continue;
        int last = -1;
        if (isWord(t[k], u"TRANSACTION")) {
            const int a = nextSig(t, k);
            const int b = a < 0 ? -1 : nextSig(t, a);
            const int c = b < 0 ? -1 : nextSig(t, b);
            if (a < 0 || b < 0 || c < 0 || !isWord(t[a], u"ISOLATION") || !isWord(t[b], u"LEVEL"))
                continue;
            if (isWord(t[c], u"READ") || isWord(t[c], u"REPEATABLE")) {
                const int d = nextSig(t, c);
                if (d < 0 || t[d].kind != Tk::Word)
                    continue;
                last = d;
            } else if (isWord(t[c], u"SERIALIZABLE") || isWord(t[c], u"SNAPSHOT")) {
                last = c;
            } else {
                continue;
            }
        } else {
            // One option or a comma list of them, then one value.
            int opt = k;
            bool ok = true;
            for (;;) {
                if (t[opt].kind != Tk::Word || !onOffOptions.contains(t[opt].text.toUpper())) {
                    ok = false;
                    break;
                }
                const int after = nextSig(t, opt);
                if (after >= 0 && t[after].kind == Tk::Comma) {
                    opt = nextSig(t, after);
                    if (opt < 0) {
                        ok = false;
                        break;
                    }
                    continue;
                }
                if (after < 0) {
                    ok = false;
                    break;
                }
                int value = after;
                if (t[value].kind == Tk::Op && t[value].text == u"-") {  // DEADLOCK_PRIORITY -5
                    value = nextSig(t, value);
                    if (value < 0) {
                        ok = false;
                        break;
                    }
                }
                const Tk vk = t[value].kind;
                if (vk != Tk::Word && vk != Tk::Number && vk != Tk::Variable && vk != Tk::String
                    && vk != Tk::Quoted) {
                    ok = false;
                    break;
                }
                last = value;
                break;
            }
            if (!ok)
                continue;
        }
        const int semi = nextSig(t, last);
        if (semi >= 0 && t[semi].kind == Tk::Semicolon)
            last = semi;
        dropRange(t, i, last);
        i = last;
    }
}

// ---------------------------------------------------------------------------------------
// Table hints and index options.

const QSet<QString>& tableHints()
{
    static const QSet<QString> hints = {
        u"NOLOCK"_qs, u"READUNCOMMITTED"_qs, u"READCOMMITTED"_qs, u"READCOMMITTEDLOCK"_qs,
        u"REPEATABLEREAD"_qs, u"SERIALIZABLE"_qs, u"HOLDLOCK"_qs, u"ROWLOCK"_qs, u"PAGLOCK"_qs,
        u"TABLOCK"_qs, u"TABLOCKX"_qs, u"UPDLOCK"_qs, u"XLOCK"_qs, u"READPAST"_qs, u"NOWAIT"_qs,
        u"INDEX"_qs, u"FORCESEEK"_qs, u"FORCESCAN"_qs, u"NOEXPAND"_qs, u"SNAPSHOT"_qs,
        u"KEEPIDENTITY"_qs, u"KEEPDEFAULTS"_qs, u"IGNORE_CONSTRAINTS"_qs, u"IGNORE_TRIGGERS"_qs,
        u"FASTFIRSTROW"_qs};
    return hints;
}

const QSet<QString>& indexOptions()
{
    static const QSet<QString> options = {
        u"IGNORE_DUP_KEY"_qs, u"PAD_INDEX"_qs, u"FILLFACTOR"_qs, u"STATISTICS_NORECOMPUTE"_qs,
        u"ALLOW_ROW_LOCKS"_qs, u"ALLOW_PAGE_LOCKS"_qs, u"SORT_IN_TEMPDB"_qs, u"DROP_EXISTING"_qs,
        u"ONLINE"_qs, u"DATA_COMPRESSION"_qs, u"OPTIMIZE_FOR_SEQUENTIAL_KEY"_qs};
    return options;
}

void dropTableHints(Tokens& t)
{
    for (int i = 0; i < t.size(); ++i) {
        if (isWord(t[i], u"WITH")) {
            const int open = nextSig(t, i);
            if (open < 0 || t[open].kind != Tk::LParen)
                continue;
            const int first = nextSig(t, open);
            if (first < 0 || t[first].kind != Tk::Word)
                continue;
            const QString w = t[first].text.toUpper();
            if (!tableHints().contains(w) && !indexOptions().contains(w))
                continue;
            const int close = matchParen(t, open);
            if (close < 0)
                continue;
            dropRange(t, i, close);
            i = close;
        } else if (t[i].kind == Tk::LParen) {
            // A bare hint list straight after a table name: FROM SAYACLAR (NOLOCK)
            const int before = prevSig(t, i);
            if (before < 0 || !isIdentifier(t[before]))
                continue;
            const int close = matchParen(t, i);
            if (close < 0)
                continue;
            bool allHints = true;
            bool any = false;
            for (int k = i + 1; k < close; ++k) {
                if (!isSignificant(t[k]) || t[k].kind == Tk::Comma)
                    continue;
                if (t[k].kind != Tk::Word || !tableHints().contains(t[k].text.toUpper())
                    || isWord(t[k], u"INDEX")) {
                    allHints = false;
                    break;
                }
                any = true;
            }
            if (!allHints || !any)
                continue;
            dropRange(t, i, close);
            i = close;
        }
    }
}

// ---------------------------------------------------------------------------------------
// SELECT TOP n → LIMIT n at the end of that SELECT's own level.

bool isSetOperator(const Token& t)
{
    return isWord(t, u"UNION") || isWord(t, u"EXCEPT") || isWord(t, u"INTERSECT");
}

void insertAfter(Tokens& t, int index, const QString& text, int depth)
{
    t.insert(index + 1, Token{Tk::Synthetic, text, depth});
}

void topToLimit(Tokens& t)
{
    for (int i = 0; i < t.size(); ++i) {
        if (!isWord(t[i], u"SELECT"))
            continue;
        const int depth = t[i].depth;
        int k = nextSig(t, i);
        if (k >= 0 && (isWord(t[k], u"DISTINCT") || isWord(t[k], u"ALL")))
            k = nextSig(t, k);
        if (k < 0 || !isWord(t[k], u"TOP"))
            continue;
        const int topIndex = k;
        const int valueIndex = nextSig(t, topIndex);
        if (valueIndex < 0)
            continue;
        int topEnd = valueIndex;
        QString limit;
        if (t[valueIndex].kind == Tk::LParen) {
            topEnd = matchParen(t, valueIndex);
            if (topEnd < 0)
                continue;
            limit = joinText(t, valueIndex, topEnd);
        } else if (t[valueIndex].kind == Tk::Number || t[valueIndex].kind == Tk::Variable) {
            limit = t[valueIndex].text;
        } else {
            continue;
        }
        const int after = nextSig(t, topEnd);
        if (after >= 0 && isWord(t[after], u"PERCENT")) {
            QString digits = limit;
            digits.remove(u'(').remove(u')');
            bool ok = false;
            const double percent = digits.trimmed().toDouble(&ok);
            if (ok && percent >= 100.0)  // a view's "TOP 100 PERCENT": all rows
                dropRange(t, topIndex, after);
            continue;  // other percentages have no SQLite form: leave them to fail loudly
        }
        if (after >= 0 && isWord(t[after], u"WITH")) {
            const int ties = nextSig(t, after);
            if (ties >= 0 && isWord(t[ties], u"TIES"))
                continue;
        }

        // A member of UNION/EXCEPT/INTERSECT cannot carry its own LIMIT on SQLite: it is
        // wrapped in a subquery. ORDER BY after the last member belongs to the whole set.
        const int before = prevSig(t, i);
        bool laterMember = false;
        if (before >= 0) {
            const int b2 = isWord(t[before], u"ALL") ? prevSig(t, before) : before;
            laterMember = b2 >= 0 && isSetOperator(t[b2]);
        }
        int lastSig = topEnd;
        bool endsAtSetOperator = false;
        for (int m = topEnd + 1; m < t.size(); ++m) {
            const Token& tok = t[m];
            if (tok.kind == Tk::RParen && tok.depth < depth)
                break;
            if (tok.depth == depth) {
                if (tok.kind == Tk::Semicolon)
                    break;
                if (isSetOperator(tok)) {
                    endsAtSetOperator = true;
                    break;
                }
                if (laterMember && isWord(tok, u"ORDER"))
                    break;
            }
            if (isSignificant(tok))
                lastSig = m;
        }
        dropRange(t, topIndex, topEnd);
        if (laterMember || endsAtSetOperator) {
            t[i].kind = Tk::Synthetic;
            t[i].text = u"SELECT * FROM (SELECT"_qs;
            insertAfter(t, lastSig, u" LIMIT "_qs + limit + u")"_qs, depth);
        } else {
            insertAfter(t, lastSig, u" LIMIT "_qs + limit, depth);
        }
    }
}

// ---------------------------------------------------------------------------------------
// Names: dbo, cross-database names, ON [PRIMARY], brackets.

void rewriteNames(Tokens& t, const QString& ownDatabase)
{
    auto isDbo = [](const Token& tok) {
        return isIdentifier(tok) && identName(tok).compare(u"dbo", Qt::CaseInsensitive) == 0;
    };
    for (int i = 0; i < t.size(); ++i) {
        if (!isIdentifier(t[i]))
            continue;
        if (i > 0 && t[i - 1].kind == Tk::Dot)
            continue;  // not the first part of a name
        // X..T  and  X.dbo.T
        if (i + 3 < t.size() && t[i + 1].kind == Tk::Dot) {
            int tableIndex = -1;
            if (t[i + 2].kind == Tk::Dot && isIdentifier(t[i + 3]))
                tableIndex = i + 3;
            else if (i + 4 < t.size() && isDbo(t[i + 2]) && t[i + 3].kind == Tk::Dot && isIdentifier(t[i + 4]))
                tableIndex = i + 4;
            if (tableIndex > 0) {
                const bool own = !ownDatabase.isEmpty()
                    && identName(t[i]).compare(ownDatabase, Qt::CaseInsensitive) == 0;
                if (own) {
                    for (int k = i; k < tableIndex; ++k)
                        drop(t[k]);
                } else {
                    for (int k = i + 2; k < tableIndex; ++k)
                        drop(t[k]);
                }
                i = tableIndex - 1;
                continue;
            }
        }
        // dbo.T
        if (isDbo(t[i]) && i + 2 < t.size() && t[i + 1].kind == Tk::Dot && isIdentifier(t[i + 2])) {
            drop(t[i]);
            drop(t[i + 1]);
            i += 1;
            continue;
        }
        // ON [PRIMARY], TEXTIMAGE_ON [PRIMARY]
        if (isWord(t[i], u"ON") || isWord(t[i], u"TEXTIMAGE_ON")) {
            const int k = nextSig(t, i);
            if (k >= 0 && t[k].kind == Tk::Quoted && identName(t[k]).compare(u"PRIMARY", Qt::CaseInsensitive) == 0) {
                dropRange(t, i, k);
                i = k;
            }
        }
    }
    // Bracketed names stay bracketed: SQLite reads them as names only, whereas an unknown
    // name in double quotes would silently become a text literal. A bracketed name with
    // an escaped ']' has no bracket form there and is written in double quotes.
    for (Token& tok : t)
        if (tok.kind == Tk::Quoted && tok.text.startsWith(u'[') && tok.text.contains(u"]]"_qs))
            tok.text = quoteIdent(identName(tok));
}

void stripNationalPrefix(Tokens& t)
{
    for (Token& tok : t)
        if (tok.kind == Tk::String && (tok.text.startsWith(u'N') || tok.text.startsWith(u'n')))
            tok.text.remove(0, 1);
}

// ---------------------------------------------------------------------------------------
// Data changes.

// Tables whose unique index ignores duplicate keys on the server: an insert of an
// existing key is silently skipped there, so it must be on SQLite too.
const QSet<QString>& ignoreDupKeyTables()
{
    static const QSet<QString> tables = {u"LANGDICT"_qs};
    return tables;
}

// Last part of the dotted name that starts at index; end receives its last token.
QString dottedNameLast(const Tokens& t, int index, int* end)
{
    QString last;
    int k = index;
    while (k >= 0 && isIdentifier(t[k])) {
        last = identName(t[k]);
        *end = k;
        const int dot = nextSig(t, k);
        if (dot < 0 || t[dot].kind != Tk::Dot)
            break;
        k = nextSig(t, dot);
    }
    return last;
}

QString dottedNameFull(const Tokens& t, int index, int* end)
{
    QStringList parts;
    int k = index;
    while (k >= 0 && isIdentifier(t[k])) {
        parts << identName(t[k]).toUpper();
        *end = k;
        const int dot = nextSig(t, k);
        if (dot < 0 || t[dot].kind != Tk::Dot)
            break;
        k = nextSig(t, dot);
    }
    return parts.join(u'.');
}

void rewriteDataChanges(Tokens& t)
{
    for (int i = 0; i < t.size(); ++i) {
        if (isWord(t[i], u"INSERT")) {
            int k = nextSig(t, i);
            if (k < 0)
                continue;
            if (isIdentifier(t[k]) && !isWord(t[k], u"INTO") && !isWord(t[k], u"OR") && !isWord(t[k], u"ON")) {
                t[i].text += u" INTO"_qs;  // the server allows INSERT without INTO
            } else if (isWord(t[k], u"INTO")) {
                k = nextSig(t, k);
            } else {
                continue;
            }
            int end = -1;
            if (k >= 0 && ignoreDupKeyTables().contains(dottedNameLast(t, k, &end).toUpper()))
                t[i].text.replace(0, 6, u"INSERT OR IGNORE"_qs);
        } else if (isWord(t[i], u"UPDATE")) {
            // UPDATE T SET ... FROM T WHERE ...: the FROM names the target itself, which on
            // SQLite would join a second copy of the table.
            const int nameStart = nextSig(t, i);
            if (nameStart < 0 || !isIdentifier(t[nameStart]))
                continue;
            int nameEnd = -1;
            const QString target = dottedNameFull(t, nameStart, &nameEnd);
            const int depth = t[i].depth;
            for (int m = nameEnd + 1; m < t.size(); ++m) {
                const Token& tok = t[m];
                if ((tok.kind == Tk::RParen && tok.depth < depth) || (tok.kind == Tk::Semicolon && tok.depth == depth))
                    break;
                if (tok.depth != depth || !isWord(tok, u"FROM"))
                    continue;
                const int fromName = nextSig(t, m);
                if (fromName < 0 || !isIdentifier(t[fromName]))
                    break;
                int fromEnd = -1;
                if (dottedNameFull(t, fromName, &fromEnd) != target)
                    break;
                const int after = nextSig(t, fromEnd);
                if (after < 0 || isWord(t[after], u"WHERE") || t[after].kind == Tk::Semicolon
                    || (t[after].kind == Tk::RParen && t[after].depth < depth))
                    dropRange(t, m, fromEnd);
                break;
            }
        }
    }
}

// ---------------------------------------------------------------------------------------
// Expressions.

void rewriteIdentity(Tokens& t)
{
    for (int i = 0; i < t.size(); ++i) {
        if (t[i].kind == Tk::Variable && t[i].text.compare(u"@@IDENTITY", Qt::CaseInsensitive) == 0) {
            t[i].kind = Tk::Synthetic;
            t[i].text = u"last_insert_rowid()"_qs;
        } else if (isWord(t[i], u"SCOPE_IDENTITY") || isWord(t[i], u"IDENT_CURRENT")) {
            const int open = nextSig(t, i);
            if (open < 0 || t[open].kind != Tk::LParen)
                continue;
            const int close = matchParen(t, open);
            if (close < 0)
                continue;
            collapse(t, i, close, u"last_insert_rowid()"_qs);
            i = close;
        }
    }
}

// GETDATE() - 1: the server adds days to a date-time; on SQLite the text would be
// turned into a number.
void rewriteGetDateArithmetic(Tokens& t)
{
    for (int i = 0; i < t.size(); ++i) {
        if (!isWord(t[i], u"GETDATE") && !isWord(t[i], u"GETUTCDATE"))
            continue;
        const int open = nextSig(t, i);
        const int close = open < 0 ? -1 : nextSig(t, open);
        if (open < 0 || close < 0 || t[open].kind != Tk::LParen || t[close].kind != Tk::RParen)
            continue;
        const int op = nextSig(t, close);
        if (op < 0 || t[op].kind != Tk::Op || (t[op].text != u"+" && t[op].text != u"-"))
            continue;
        const int num = nextSig(t, op);
        if (num < 0 || t[num].kind != Tk::Number)
            continue;
        const int follow = nextSig(t, num);
        if (follow >= 0 && t[follow].kind == Tk::Op
            && (t[follow].text == u"*" || t[follow].text == u"/" || t[follow].text == u"%"))
            continue;
        bool ok = false;
        const double days = t[num].text.toDouble(&ok);
        if (!ok)
            continue;
        const double sign = t[op].text == u"-" ? -1.0 : 1.0;
        const QString call = t[i].text.toUpper() + u"()"_qs;
        QString text;
        if (days == static_cast<qint64>(days))
            text = u"DATEADD('day', %1, %2)"_qs.arg(static_cast<qint64>(sign * days)).arg(call);
        else
            text = u"DATEADD('second', %1, %2)"_qs.arg(qRound64(sign * days * 86400.0)).arg(call);
        collapse(t, i, num, text);
        i = num;
    }
}

struct TypeSpec {
    QString base;      // upper case, e.g. NVARCHAR
    QStringList args;  // e.g. {"10"} or {"18","2"} or {"MAX"}
};

std::optional<TypeSpec> parseType(const Tokens& t, int from, int to)
{
    int k = from;
    while (k <= to && !isSignificant(t[k]))
        ++k;
    if (k > to || t[k].kind != Tk::Word)
        return std::nullopt;
    TypeSpec spec;
    spec.base = t[k].text.toUpper();
    int m = k + 1;
    while (m <= to && !isSignificant(t[m]))
        ++m;
    if (m <= to) {
        if (t[m].kind != Tk::LParen)
            return std::nullopt;
        const int close = matchParen(t, m);
        if (close < 0 || close > to)
            return std::nullopt;
        for (int a = m + 1; a < close; ++a) {
            if (t[a].kind == Tk::Number || t[a].kind == Tk::Word)
                spec.args << t[a].text.toUpper();
            else if (isSignificant(t[a]) && t[a].kind != Tk::Comma)
                return std::nullopt;
        }
        for (int a = close + 1; a <= to; ++a)
            if (isSignificant(t[a]))
                return std::nullopt;
    }
    return spec;
}

// strftime formats of the server's date styles (date-time to text).
std::optional<QString> dateStyleFormat(int style)
{
    switch (style) {
    case 101: return u"%m/%d/%Y"_qs;
    case 102: return u"%Y.%m.%d"_qs;
    case 103: return u"%d/%m/%Y"_qs;
    case 104: return u"%d.%m.%Y"_qs;
    case 105: return u"%d-%m-%Y"_qs;
    case 8:
    case 108: return u"%H:%M:%S"_qs;
    case 110: return u"%m-%d-%Y"_qs;
    case 111: return u"%Y/%m/%d"_qs;
    case 112: return u"%Y%m%d"_qs;
    case 20:
    case 120: return u"%Y-%m-%d %H:%M:%S"_qs;
    case 21:
    case 25:
    case 121: return u"%Y-%m-%d %H:%M:%f"_qs;
    case 23: return u"%Y-%m-%d"_qs;
    // Stored values carry no milliseconds, and the server leaves out a zero fraction here.
    case 126: return u"%Y-%m-%dT%H:%M:%S"_qs;
    default: return std::nullopt;
    }
}

// Length of the text that strftime gives for format.
int formattedLength(const QString& format)
{
    int n = 0;
    for (qsizetype i = 0; i < format.size(); ++i) {
        if (format[i] == u'%' && i + 1 < format.size()) {
            const QChar f = format[++i];
            n += f == u'Y' ? 4 : f == u'f' ? 6 : 2;
        } else {
            ++n;
        }
    }
    return n;
}

bool isIsoStyle(int style)
{
    return style == 20 || style == 21 || style == 23 || style == 120 || style == 121 || style == 126;
}

// SQLite text for a conversion of x to type, or nullopt when there is none (the call is
// then left as written, so that it fails instead of giving a wrong result).
std::optional<QString> conversion(const TypeSpec& type, const QString& x, std::optional<int> style)
{
    const QString& b = type.base;
    if (b == u"DATETIME" || b == u"SMALLDATETIME" || b == u"DATETIME2") {
        if (style && !isIsoStyle(*style))
            return std::nullopt;
        return u"("_qs + x + u")"_qs;
    }
    if (b == u"DATE") {
        if (style && !isIsoStyle(*style))
            return std::nullopt;
        return u"date("_qs + x + u")"_qs;
    }
    if (b == u"TIME") {
        if (style)
            return std::nullopt;
        return u"time("_qs + x + u")"_qs;
    }
    if (b == u"INT" || b == u"INTEGER" || b == u"SMALLINT" || b == u"TINYINT" || b == u"BIGINT") {
        if (style)
            return std::nullopt;
        return u"CAST("_qs + x + u" AS INTEGER)"_qs;
    }
    if (b == u"FLOAT" || b == u"REAL") {
        if (style)
            return std::nullopt;
        return u"CAST("_qs + x + u" AS REAL)"_qs;
    }
    if (b == u"DECIMAL" || b == u"NUMERIC" || b == u"MONEY" || b == u"SMALLMONEY") {
        if (style)
            return std::nullopt;
        int scale = 0;
        if (b == u"MONEY" || b == u"SMALLMONEY")
            scale = 4;
        else if (type.args.size() >= 2)
            scale = type.args.at(1).toInt();
        return u"ROUND(CAST(%1 AS REAL), %2)"_qs.arg(x).arg(scale);
    }
    const bool fixed = b == u"CHAR" || b == u"NCHAR";
    if (fixed || b == u"VARCHAR" || b == u"NVARCHAR" || b == u"TEXT" || b == u"NTEXT") {
        const bool unbounded = b == u"TEXT" || b == u"NTEXT" || (!type.args.isEmpty() && type.args.first() == u"MAX");
        // Without a length the server cuts at 30 characters; nothing here relies on
        // that cut, so the text is left whole.
        const bool noLength = type.args.isEmpty();
        int length = 0;
        if (!unbounded && !noLength) {
            bool ok = false;
            length = type.args.first().toInt(&ok);
            if (!ok || length <= 0)
                return std::nullopt;
        }
        if (style) {
            const auto format = dateStyleFormat(*style);
            if (!format)
                return std::nullopt;
            const QString text = u"strftime('"_qs + *format + u"', "_qs + x + u")"_qs;
            if (unbounded || noLength || length >= formattedLength(*format))
                return text;
            return u"substr(%1, 1, %2)"_qs.arg(text).arg(length);
        }
        const QString text = u"CAST("_qs + x + u" AS TEXT)"_qs;
        if (unbounded || noLength)
            return text;
        if (fixed)  // fixed-length text is padded with blanks
            return u"substr(%1 || '%2', 1, %3)"_qs.arg(text, QString(length, u' ')).arg(length);
        return u"substr(%1, 1, %2)"_qs.arg(text).arg(length);
    }
    return std::nullopt;
}

const QSet<QString>& dateParts()
{
    static const QSet<QString> parts = {
        u"YEAR"_qs, u"YY"_qs, u"YYYY"_qs, u"QUARTER"_qs, u"QQ"_qs, u"Q"_qs, u"MONTH"_qs, u"MM"_qs,
        u"M"_qs, u"DAYOFYEAR"_qs, u"DY"_qs, u"Y"_qs, u"DAY"_qs, u"DD"_qs, u"D"_qs, u"WEEK"_qs,
        u"WK"_qs, u"WW"_qs, u"WEEKDAY"_qs, u"DW"_qs, u"W"_qs, u"HOUR"_qs, u"HH"_qs, u"MINUTE"_qs,
        u"MI"_qs, u"N"_qs, u"SECOND"_qs, u"SS"_qs, u"S"_qs, u"MILLISECOND"_qs, u"MS"_qs};
    return parts;
}

void rewriteFunctions(Tokens& t)
{
    // From the end, so that a call nested in another call's arguments is rewritten first.
    for (int i = t.size() - 1; i >= 0; --i) {
        if (t[i].kind != Tk::Word)
            continue;
        if (i > 0 && t[i - 1].kind == Tk::Dot)
            continue;
        const int open = nextSig(t, i);
        if (open < 0 || t[open].kind != Tk::LParen)
            continue;
        const QString name = t[i].text.toUpper();
        if (name == u"ISNULL") {
            t[i].text = u"IFNULL"_qs;
        } else if (name == u"SUBSTRING") {
            t[i].text = u"substr"_qs;
        } else if (name == u"LEFT") {
            t[i].text = u"T_LEFT"_qs;  // LEFT and RIGHT are join keywords on SQLite
        } else if (name == u"RIGHT") {
            t[i].text = u"T_RIGHT"_qs;
        } else if (name == u"DATEADD" || name == u"DATEDIFF" || name == u"DATEPART") {
            const int part = nextSig(t, open);
            const int comma = part < 0 ? -1 : nextSig(t, part);
            if (part >= 0 && comma >= 0 && t[part].kind == Tk::Word && t[comma].kind == Tk::Comma
                && dateParts().contains(t[part].text.toUpper())) {
                t[part].kind = Tk::Synthetic;
                t[part].text = u"'"_qs + t[part].text.toLower() + u"'"_qs;
            }
        } else if (name == u"CONVERT") {
            const int close = matchParen(t, open);
            if (close < 0)
                continue;
            const auto args = splitArgs(t, open, close);
            if (args.size() < 2 || args.size() > 3)
                continue;
            const auto type = parseType(t, args[0].first, args[0].second);
            if (!type)
                continue;
            std::optional<int> style;
            if (args.size() == 3) {
                bool ok = false;
                const int value = joinText(t, args[2].first, args[2].second).trimmed().toInt(&ok);
                if (!ok)
                    continue;
                style = value;
            }
            const auto text = conversion(*type, joinText(t, args[1].first, args[1].second).trimmed(), style);
            if (text)
                collapse(t, i, close, *text);
        } else if (name == u"CAST") {
            const int close = matchParen(t, open);
            if (close < 0)
                continue;
            int as = -1;
            for (int k = close - 1; k > open; --k) {
                if (t[k].depth == t[open].depth + 1 && isWord(t[k], u"AS")) {
                    as = k;
                    break;
                }
            }
            if (as < 0)
                continue;
            const auto type = parseType(t, as + 1, close - 1);
            if (!type)
                continue;
            const auto text = conversion(*type, joinText(t, open + 1, as - 1).trimmed(), std::nullopt);
            if (text)
                collapse(t, i, close, *text);
        }
    }
}

QString translate(const QString& tsql, const QString& ownDatabase)
{
    Tokens t = tokenize(tsql);
    dropSessionOptions(t);
    dropTableHints(t);
    topToLimit(t);
    rewriteNames(t, ownDatabase);
    stripNationalPrefix(t);
    rewriteDataChanges(t);
    rewriteIdentity(t);
    rewriteGetDateArithmetic(t);
    rewriteFunctions(t);

    bool any = false;
    QString out;
    for (const Token& tok : t) {
        out += tok.text;
        if (isSignificant(tok) && tok.kind != Tk::Semicolon)
            any = true;
    }
    return any ? out.trimmed() : QString();
}

// Texts built with literal values change with every call (a bill number, a date); the
// cache is emptied when it grows past this so that a long-running program stays small.
constexpr int kMaxCachedTexts = 4096;

QHash<QString, QString>& cache()
{
    static QHash<QString, QString> c;
    return c;
}

bool startsCreateTrigger(const Tokens& t, int from)
{
    int k = from;
    while (k < t.size() && !isSignificant(t[k]))
        ++k;
    if (k >= t.size() || !isWord(t[k], u"CREATE"))
        return false;
    k = nextSig(t, k);
    if (k >= 0 && (isWord(t[k], u"TEMP") || isWord(t[k], u"TEMPORARY")))
        k = nextSig(t, k);
    return k >= 0 && isWord(t[k], u"TRIGGER");
}

bool lineBreakBefore(const Tokens& t, int i)
{
    if (i == 0)
        return true;
    const Token& prev = t[i - 1];
    return prev.kind == Tk::Space && (prev.text.contains(u'\n') || prev.text.contains(u'\r'));
}

bool lineBreakAfter(const Tokens& t, int i)
{
    if (i + 1 >= t.size())
        return true;
    const Token& next = t[i + 1];
    if (next.kind == Tk::Comment && next.text.startsWith(u"--"))
        return i + 2 >= t.size() || (t[i + 2].kind == Tk::Space && (t[i + 2].text.contains(u'\n') || t[i + 2].text.contains(u'\r')));
    return next.kind == Tk::Space && (next.text.contains(u'\n') || next.text.contains(u'\r'));
}

}  // namespace

QString TSqlTranslator::toSqlite(const QString& tsql, const QString& ownDatabase)
{
    QString key = ownDatabase.toUpper();
    key += QChar(0x1F);
    key += tsql;
    auto& c = cache();
    const auto found = c.constFind(key);
    if (found != c.constEnd())
        return found.value();
    const QString result = translate(tsql, ownDatabase);
    if (c.size() >= kMaxCachedTexts)
        c.clear();
    c.insert(key, result);
    return result;
}

QStringList TSqlTranslator::splitBatch(const QString& sql)
{
    const Tokens t = tokenize(sql);
    QStringList statements;
    QString current;
    bool currentSignificant = false;
    bool inTrigger = false;
    int blockDepth = 0;  // BEGIN/CASE ... END inside a trigger body
    auto finish = [&] {
        if (currentSignificant)
            statements << current.trimmed();
        current.clear();
        currentSignificant = false;
        inTrigger = false;
        blockDepth = 0;
    };
    for (int i = 0; i < t.size(); ++i) {
        const Token& tok = t[i];
        if (!currentSignificant && isSignificant(tok))
            inTrigger = startsCreateTrigger(t, i);
        if (tok.kind == Tk::Semicolon && tok.depth == 0 && blockDepth == 0) {
            finish();
            continue;
        }
        if (isWord(tok, u"GO") && tok.depth == 0 && lineBreakBefore(t, i) && lineBreakAfter(t, i)) {
            finish();
            continue;
        }
        if (inTrigger) {
            if (isWord(tok, u"BEGIN") || isWord(tok, u"CASE"))
                ++blockDepth;
            else if (isWord(tok, u"END") && blockDepth > 0)
                --blockDepth;
        }
        current += tok.text;
        if (isSignificant(tok))
            currentSignificant = true;
    }
    finish();
    return statements;
}

void TSqlTranslator::clearCache()
{
    cache().clear();
}
