#include "TSqlTranslator.h"

#include <QHash>
#include <QList>
#include <QRegularExpression>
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

// What an operand is known to be before the statement runs.
enum class Ty { Unknown, Text, Number };

struct Token {
    Tk kind = Tk::Space;
    QString text;
    int depth = 0;  // parenthesis depth before the token; for ')' the depth after it
    // Text written before and after the token by the rules that wrap an expression in a
    // call ('+' and date comparisons) without moving any token.
    QString pre;
    QString post;
    bool plusOp = false;     // a '+' operator, whatever text it was given
    Ty hint = Ty::Unknown;   // for a Synthetic token: the type of its value
};

using Tokens = QVector<Token>;

Token makeToken(Tk kind, const QString& text, int depth = 0)
{
    Token t;
    t.kind = kind;
    t.text = text;
    t.depth = depth;
    return t;
}

bool isWordChar(QChar c)
{
    return c.isLetterOrNumber() || c == u'_' || c == u'#' || c == u'$' || c == u'@';
}

Tokens tokenize(const QString& s)
{
    Tokens out;
    const int n = s.size();
    int i = 0;
    auto push = [&](Tk kind, int from, int to) { out.push_back(makeToken(kind, s.mid(from, to - from))); };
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
            // The server ends a line comment at a bare carriage return too; here only a
            // line feed does, so one is added lest the comment swallow the statement.
            if (i < n && s[i] == u'\r' && (i + 1 >= n || s[i + 1] != u'\n'))
                out.back().text += u'\n';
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
    t.pre.clear();
    t.post.clear();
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
        s += t[k].pre + t[k].text + t[k].post;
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
// What was written after the last token belongs to an enclosing expression and stays.
void collapse(Tokens& t, int from, int to, const QString& text, Ty hint = Ty::Unknown)
{
    const QString after = to > from ? t[to].post : QString();
    for (int k = from + 1; k <= to; ++k)
        drop(t[k]);
    t[from].kind = Tk::Synthetic;
    t[from].text = text;
    t[from].post += after;
    t[from].hint = hint;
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
    t.insert(index + 1, makeToken(Tk::Synthetic, text, depth));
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

// Styles in which T_DATETIME reads text: month first (1, 101, 10, 110), day first (3,
// 103, 4, 104, 5, 105), year first (2, 102, 11, 111, 112, 20, 120, 21, 121, 23, 126)
// and the time of day (8, 108).
bool dateInputStyle(int style)
{
    static const QSet<int> styles = {1, 101, 10, 110, 3, 103, 4, 104, 5, 105, 2, 102, 11, 111, 112,
                                     20, 120, 21, 121, 23, 126, 8, 108};
    return styles.contains(style);
}

// The kind of value a conversion to a type gives.
Ty typeClass(const QString& base)
{
    static const QSet<QString> text = {u"CHAR"_qs, u"NCHAR"_qs, u"VARCHAR"_qs, u"NVARCHAR"_qs, u"TEXT"_qs, u"NTEXT"_qs};
    static const QSet<QString> number = {u"INT"_qs, u"INTEGER"_qs, u"SMALLINT"_qs, u"TINYINT"_qs, u"BIGINT"_qs,
                                         u"FLOAT"_qs, u"REAL"_qs, u"DECIMAL"_qs, u"NUMERIC"_qs, u"MONEY"_qs,
                                         u"SMALLMONEY"_qs, u"BIT"_qs};
    const QString b = base.toUpper();
    return text.contains(b) ? Ty::Text : number.contains(b) ? Ty::Number : Ty::Unknown;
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
        // Text is read by the style (or as the server reads a literal) into the one
        // stored form; numbers count days from 1900-01-01 (T_DATETIME).
        if (!style)
            return u"T_DATETIME("_qs + x + u")"_qs;
        if (!dateInputStyle(*style))
            return std::nullopt;
        return u"T_DATETIME(%1, %2)"_qs.arg(x).arg(*style);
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
    // A date-time counts days since 1900-01-01, its time of day the fraction (T_FLOAT).
    if (b == u"FLOAT" || b == u"REAL") {
        if (style)
            return std::nullopt;
        return u"T_FLOAT("_qs + x + u")"_qs;
    }
    if (b == u"DECIMAL" || b == u"NUMERIC" || b == u"MONEY" || b == u"SMALLMONEY") {
        if (style)
            return std::nullopt;
        int scale = 0;
        if (b == u"MONEY" || b == u"SMALLMONEY")
            scale = 4;
        else if (type.args.size() >= 2)
            scale = type.args.at(1).toInt();
        return u"ROUND(T_FLOAT(%1), %2)"_qs.arg(x).arg(scale);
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
                collapse(t, i, close, *text, typeClass(type->base));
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
                collapse(t, i, close, *text, typeClass(type->base));
        }
    }
}

// ---------------------------------------------------------------------------------------
// '+' and comparisons with date literals: the server decides both by the operands' types,
// which the text does not always show. An additive chain (terms joined by '+' and '-')
// is parsed with the server's precedence; where both sides of a '+' are known to be text
// it becomes '||', where both are numbers it stays, and otherwise T_PLUS decides when the
// statement runs (text joins, NULL gives NULL, numbers add, a stored date-time plus a
// number adds days). A date literal compared with a value of unknown type is read by
// T_DATEARG when the value turns out to be a date-time.

const QSet<QString>& expressionKeywords()
{
    static const QSet<QString> words = {
        u"SELECT"_qs, u"FROM"_qs, u"WHERE"_qs, u"AND"_qs, u"OR"_qs, u"NOT"_qs, u"ON"_qs, u"AS"_qs, u"BY"_qs,
        u"ORDER"_qs, u"GROUP"_qs, u"HAVING"_qs, u"UNION"_qs, u"ALL"_qs, u"DISTINCT"_qs, u"TOP"_qs, u"INTO"_qs,
        u"VALUES"_qs, u"SET"_qs, u"UPDATE"_qs, u"INSERT"_qs, u"DELETE"_qs, u"WHEN"_qs, u"THEN"_qs, u"ELSE"_qs,
        u"CASE"_qs, u"END"_qs, u"BETWEEN"_qs, u"IN"_qs, u"IS"_qs, u"LIKE"_qs, u"EXISTS"_qs, u"JOIN"_qs,
        u"INNER"_qs, u"LEFT"_qs, u"RIGHT"_qs, u"OUTER"_qs, u"CROSS"_qs, u"FULL"_qs, u"LIMIT"_qs, u"ESCAPE"_qs,
        u"ASC"_qs, u"DESC"_qs, u"RETURN"_qs, u"IF"_qs, u"BEGIN"_qs, u"WITH"_qs, u"COLLATE"_qs, u"EXCEPT"_qs,
        u"INTERSECT"_qs, u"PRINT"_qs, u"DECLARE"_qs, u"EXEC"_qs, u"EXECUTE"_qs, u"OVER"_qs, u"NULL"_qs,
        u"WHILE"_qs, u"CREATE"_qs, u"ALTER"_qs, u"DROP"_qs, u"TABLE"_qs, u"VIEW"_qs, u"DEFAULT"_qs};
    return words;
}

// A keyword, where it cannot be an operand (LEFT and RIGHT are functions before '(').
bool isKeywordAt(const Tokens& t, int i)
{
    if (t[i].kind != Tk::Word)
        return false;
    if (isWord(t[i], u"LEFT") || isWord(t[i], u"RIGHT")) {
        const int n = nextSig(t, i);
        return n < 0 || t[n].kind != Tk::LParen;
    }
    return expressionKeywords().contains(t[i].text.toUpper());
}

bool endsOperand(const Tokens& t, int i)
{
    switch (t[i].kind) {
    case Tk::Number:
    case Tk::String:
    case Tk::Variable:
    case Tk::Quoted:
    case Tk::RParen: return true;
    // The wrapper that TOP puts around a member of a UNION ends in a SELECT keyword.
    case Tk::Synthetic: return !t[i].text.endsWith(u"SELECT");
    case Tk::Word: return isWord(t[i], u"END") || isWord(t[i], u"NULL") || !isKeywordAt(t, i);
    default: return false;
    }
}

bool isAdditive(const Token& k)
{
    return k.plusOp || (k.kind == Tk::Op && (k.text == u"+" || k.text == u"-"));
}

bool isMultiplicative(const Token& k)
{
    return k.kind == Tk::Op && (k.text == u"*" || k.text == u"/" || k.text == u"%");
}

// Operators at the level of '+' that this rule leaves alone (the chain is then kept as
// written), and anything else arithmetic.
bool isOtherArithmetic(const Token& k)
{
    return !k.plusOp && k.kind == Tk::Op
        && (k.text == u"&" || k.text == u"|" || k.text == u"^" || k.text == u"||" || k.text == u"~");
}

// A position where an expression begins: after a keyword, '(', ',', a comparison, or
// at the start.
bool startsExpression(const Tokens& t, int i)
{
    const int p = prevSig(t, i);
    if (p < 0)
        return true;
    const Token& k = t[p];
    if (k.kind == Tk::Dot || isAdditive(k) || isMultiplicative(k) || isOtherArithmetic(k))
        return false;
    return !endsOperand(t, p);
}

int matchCaseEnd(const Tokens& t, int i)
{
    int level = 0;
    for (int k = i; k < t.size(); ++k) {
        if (isWord(t[k], u"CASE"))
            ++level;
        else if (isWord(t[k], u"END") && --level == 0)
            return k;
    }
    return -1;
}

// A single-token argument's kind, for ISNULL(x, 0) and ISNULL(x, '').
Ty literalArgType(const Tokens& t, int from, int to)
{
    int only = -1;
    for (int k = from; k <= to; ++k) {
        if (!isSignificant(t[k]))
            continue;
        if (only >= 0)
            return Ty::Unknown;
        only = k;
    }
    if (only < 0)
        return Ty::Unknown;
    return t[only].kind == Tk::Number ? Ty::Number : t[only].kind == Tk::String ? Ty::Text : Ty::Unknown;
}

Ty callType(const Tokens& t, int name, int open, int close)
{
    static const QSet<QString> textFunctions = {
        u"LTRIM"_qs, u"RTRIM"_qs, u"UPPER"_qs, u"LOWER"_qs, u"SUBSTRING"_qs, u"SUBSTR"_qs, u"LEFT"_qs, u"RIGHT"_qs,
        u"T_LEFT"_qs, u"T_RIGHT"_qs, u"REPLACE"_qs, u"REPLICATE"_qs, u"SPACE"_qs, u"STR"_qs, u"CHAR"_qs,
        u"NCHAR"_qs, u"STUFF"_qs, u"REVERSE"_qs, u"QUOTENAME"_qs};
    static const QSet<QString> numberFunctions = {
        u"LEN"_qs, u"DATALENGTH"_qs, u"CHARINDEX"_qs, u"PATINDEX"_qs, u"ROUND"_qs, u"ABS"_qs, u"FLOOR"_qs,
        u"CEILING"_qs, u"YEAR"_qs, u"MONTH"_qs, u"DAY"_qs, u"DATEDIFF"_qs, u"DATEPART"_qs, u"COUNT"_qs,
        u"SUM"_qs, u"AVG"_qs, u"ASCII"_qs, u"UNICODE"_qs};
    const QString n = t[name].text.toUpper();
    if (textFunctions.contains(n))
        return Ty::Text;
    if (numberFunctions.contains(n))
        return Ty::Number;
    const auto args = splitArgs(t, open, close);
    if (n == u"CONVERT") {
        const auto type = parseType(t, args[0].first, args[0].second);
        return type ? typeClass(type->base) : Ty::Unknown;
    }
    if (n == u"CAST") {
        for (int k = close - 1; k > open; --k)
            if (t[k].depth == t[open].depth + 1 && isWord(t[k], u"AS")) {
                const auto type = parseType(t, k + 1, close - 1);
                return type ? typeClass(type->base) : Ty::Unknown;
            }
        return Ty::Unknown;
    }
    // The replacement's type: ISNULL gives its first argument's, which is the same where
    // the catalogue does not say otherwise (a number replacing a text column's NULL is
    // written as text by rewriteTypedColumns).
    if (n == u"ISNULL" || n == u"IFNULL" || n == u"COALESCE") {
        for (int a = 1; a < args.size(); ++a)
            if (const Ty ty = literalArgType(t, args[a].first, args[a].second); ty != Ty::Unknown)
                return ty;
    }
    return Ty::Unknown;
}

// Index of the last token of the operand that starts at i, or -1.
int parsePrimary(const Tokens& t, int i, Ty& ty)
{
    if (i < 0)
        return -1;
    const Token& k = t[i];
    switch (k.kind) {
    case Tk::Op:
        if (k.text == u"-" || k.text == u"+" || k.text == u"~") {
            const int end = parsePrimary(t, nextSig(t, i), ty);
            if (k.text != u"+")
                ty = Ty::Number;
            return end;
        }
        return -1;
    case Tk::Number: ty = Ty::Number; return i;
    case Tk::String: ty = Ty::Text; return i;
    case Tk::Variable: ty = Ty::Unknown; return i;
    case Tk::Synthetic: ty = k.hint; return i;
    case Tk::LParen: ty = Ty::Unknown; return matchParen(t, i);
    case Tk::Word:
        if (isWord(k, u"CASE")) {
            ty = Ty::Unknown;
            return matchCaseEnd(t, i);
        }
        if (isWord(k, u"NULL")) {
            ty = Ty::Unknown;
            return i;
        }
        if (isKeywordAt(t, i))
            return -1;
        [[fallthrough]];
    case Tk::Quoted: {
        int end = i;
        for (;;) {
            const int dot = nextSig(t, end);
            const int part = dot < 0 ? -1 : nextSig(t, dot);
            if (dot < 0 || t[dot].kind != Tk::Dot || part < 0 || !isIdentifier(t[part]))
                break;
            end = part;
        }
        const int open = nextSig(t, end);
        if (t[end].kind == Tk::Word && open >= 0 && t[open].kind == Tk::LParen) {
            const int close = matchParen(t, open);
            if (close < 0)
                return -1;
            ty = callType(t, end, open, close);
            return close;
        }
        ty = Ty::Unknown;
        return end;
    }
    default: return -1;
    }
}

// A term: operands joined by '*', '/' and '%'.
int parseTerm(const Tokens& t, int i, Ty& ty)
{
    int end = parsePrimary(t, i, ty);
    while (end >= 0) {
        const int op = nextSig(t, end);
        if (op < 0 || !isMultiplicative(t[op]))
            break;
        Ty next = Ty::Unknown;
        end = parsePrimary(t, nextSig(t, op), next);
        ty = Ty::Number;
    }
    return end;
}

struct Term {
    int first;
    int last;
    Ty ty;
};

// The additive chain that starts at i: its terms and the operators between them. False
// when it holds something this rule does not read.
bool parseChain(const Tokens& t, int i, QVector<Term>& terms, QVector<int>& ops)
{
    terms.clear();
    ops.clear();
    Ty ty = Ty::Unknown;
    int end = parseTerm(t, i, ty);
    if (end < 0)
        return false;
    terms.push_back({i, end, ty});
    for (;;) {
        const int op = nextSig(t, end);
        if (op < 0 || (!isAdditive(t[op]) && !isOtherArithmetic(t[op])))
            return true;
        if (isOtherArithmetic(t[op]))
            return false;
        const int start = nextSig(t, op);
        end = parseTerm(t, start, ty);
        if (end < 0)
            return false;
        ops.push_back(op);
        terms.push_back({start, end, ty});
    }
}

Ty combine(Ty left, bool plus, Ty right)
{
    if (left == Ty::Number && right == Ty::Number)
        return Ty::Number;
    if (plus && left == Ty::Text && right == Ty::Text)
        return Ty::Text;
    return Ty::Unknown;
}

void rewritePlus(Tokens& t)
{
    QVector<Term> terms;
    QVector<int> ops;
    for (int i = 0; i < t.size(); ++i) {
        if (!isSignificant(t[i]) || !startsExpression(t, i) || !parseChain(t, i, terms, ops))
            continue;
        Ty acc = terms[0].ty;
        int calls = 0;
        for (int k = 0; k < ops.size(); ++k) {
            Token& op = t[ops[k]];
            const Term& right = terms[k + 1];
            const bool plus = op.plusOp || op.text == u"+";
            const Ty next = combine(acc, plus, right.ty);
            if (plus) {
                op.plusOp = true;
                if (next == Ty::Text) {
                    op.text = u"||"_qs;
                } else if (next == Ty::Unknown) {
                    op.text = u","_qs;
                    t[right.last].post += u")"_qs;
                    ++calls;
                }
            }
            acc = next;
        }
        t[terms[0].first].pre.prepend(u"T_PLUS("_qs.repeated(calls));
    }
}

// A date or date-time literal in one of the forms users write ('yyyymmdd', 'dd.mm.yyyy',
// 'yyyy-mm-dd', each with an optional time); the stored form itself needs no reading.
bool isDateLiteral(const Token& k)
{
    if (k.kind != Tk::String)
        return false;
    static const QRegularExpression shape(
        uR"(^(?:\d{8}|\d{4}[-/.]\d{1,2}[-/.]\d{1,2}|\d{1,2}[-/.]\d{1,2}[-/.]\d{4})(?:[ T]\d{1,2}:\d{2}(?::\d{2}(?:\.\d{1,3})?)?)?$)"_qs);
    static const QRegularExpression stored(uR"(^\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}$)"_qs);
    QString inner = k.text.mid(1, k.text.size() - 2).trimmed();
    return shape.match(inner).hasMatch() && !stored.match(inner).hasMatch();
}

// A date literal that is a whole operand (nothing is added to or multiplied with it).
bool isLoneDateLiteral(const Tokens& t, int i)
{
    if (i < 0 || !isDateLiteral(t[i]))
        return false;
    const int n = nextSig(t, i);
    return n < 0 || (!isAdditive(t[n]) && !isMultiplicative(t[n]) && !isOtherArithmetic(t[n]));
}

bool isComparison(const Token& k)
{
    static const QSet<QString> ops = {u"="_qs, u"<"_qs, u">"_qs, u"<="_qs, u">="_qs, u"<>"_qs, u"!="_qs,
                                      u"!<"_qs, u"!>"_qs};
    return k.kind == Tk::Op && ops.contains(k.text);
}

// True when the expression at i is a column assignment of an UPDATE's SET list, where
// '=' compares nothing.
bool inSetList(const Tokens& t, int i)
{
    static const QSet<QString> clauses = {u"SET"_qs, u"WHERE"_qs, u"SELECT"_qs, u"FROM"_qs, u"ON"_qs,
                                          u"WHEN"_qs, u"HAVING"_qs, u"AND"_qs, u"OR"_qs, u"NOT"_qs,
                                          u"CASE"_qs, u"IF"_qs, u"THEN"_qs, u"ELSE"_qs, u"RETURN"_qs,
                                          u"JOIN"_qs, u"VALUES"_qs, u"BY"_qs};
    const int depth = t[i].depth;
    for (int k = i - 1; k >= 0; --k) {
        if (t[k].kind == Tk::LParen && t[k].depth < depth)
            return false;
        if (t[k].depth != depth || t[k].kind != Tk::Word)
            continue;
        if (clauses.contains(t[k].text.toUpper()))
            return isWord(t[k], u"SET");
    }
    return false;
}

// The chain's type when it is one term, or a '+' of texts or of numbers.
Ty chainType(const QVector<Term>& terms, const QVector<int>& ops, const Tokens& t)
{
    Ty acc = terms[0].ty;
    for (int k = 0; k < ops.size(); ++k)
        acc = combine(acc, t[ops[k]].plusOp || t[ops[k]].text == u"+", terms[k + 1].ty);
    return acc;
}

void readAsDate(Tokens& t, int literal, int from, int to)
{
    t[literal].pre = u"T_DATEARG("_qs + joinText(t, from, to).trimmed() + u", "_qs + t[literal].pre;
    t[literal].post += u")"_qs;
}

void rewriteDateComparisons(Tokens& t)
{
    QVector<Term> terms;
    QVector<int> ops;
    // From the end, so that a comparison inside an operand is settled before the operand
    // is copied into an outer one.
    for (int i = t.size() - 1; i >= 0; --i) {
        if (!isSignificant(t[i]) || !startsExpression(t, i) || !parseChain(t, i, terms, ops))
            continue;
        const int last = terms.last().last;
        const Ty ty = chainType(terms, ops, t);
        const bool leftIsLiteral = ops.isEmpty() && isLoneDateLiteral(t, i);
        int op = nextSig(t, last);
        if (op < 0)
            continue;
        if (isComparison(t[op])) {
            if (inSetList(t, i))
                continue;
            const int right = nextSig(t, op);
            if (ty == Ty::Unknown && isLoneDateLiteral(t, right)) {
                readAsDate(t, right, i, last);
            } else if (leftIsLiteral && right >= 0 && parseChain(t, right, terms, ops)
                       && chainType(terms, ops, t) == Ty::Unknown) {
                readAsDate(t, i, right, terms.last().last);
            }
            continue;
        }
        if (isWord(t[op], u"NOT"))
            op = nextSig(t, op);
        if (op < 0 || !isWord(t[op], u"BETWEEN") || ty != Ty::Unknown)
            continue;
        const int low = nextSig(t, op);
        QVector<Term> lowTerms;
        QVector<int> lowOps;
        if (low < 0 || !parseChain(t, low, lowTerms, lowOps))
            continue;
        const int andWord = nextSig(t, lowTerms.last().last);
        if (andWord < 0 || !isWord(t[andWord], u"AND"))
            continue;
        const int high = nextSig(t, andWord);
        if (isLoneDateLiteral(t, high))
            readAsDate(t, high, i, last);
        if (isLoneDateLiteral(t, low))
            readAsDate(t, low, i, last);
    }
}


// ---------------------------------------------------------------------------------------
// Rules that need a column's declared type, which the connection's catalogue gives: a
// number compared with a text column (the server compares numbers, and a text that is
// not one is an error), and a MONEY or DECIMAL column converted to text (the server keeps
// its scale: 12.50, not 12.5).

struct TableRef {
    QString table;
    QString alias;
};

// The tables a statement names after FROM (with the rest of its list), JOIN, UPDATE and
// INTO, each with its alias.
QList<TableRef> namedTables(const Tokens& t)
{
    QList<TableRef> out;
    for (int i = 0; i < t.size(); ++i) {
        if (!(isWord(t[i], u"FROM") || isWord(t[i], u"JOIN") || isWord(t[i], u"UPDATE") || isWord(t[i], u"INTO")))
            continue;
        const bool list = isWord(t[i], u"FROM");
        int k = nextSig(t, i);
        while (k >= 0 && isIdentifier(t[k]) && !isKeywordAt(t, k)) {
            int end = k;
            TableRef ref{dottedNameLast(t, k, &end), QString()};
            int a = nextSig(t, end);
            if (a >= 0 && isWord(t[a], u"AS"))
                a = nextSig(t, a);
            if (a >= 0 && isIdentifier(t[a]) && !isKeywordAt(t, a)) {
                ref.alias = identName(t[a]);
                end = a;
            }
            out << ref;
            const int comma = nextSig(t, end);
            if (!list || comma < 0 || t[comma].kind != Tk::Comma)
                break;
            k = nextSig(t, comma);
        }
    }
    return out;
}

// A column reference ("COL" or "Q.COL") that is a whole operand from first to last.
struct ColumnRef {
    int first = -1;
    int last = -1;
    QString qualifier;
    QString column;
};

std::optional<ColumnRef> columnRefEndingAt(const Tokens& t, int last)
{
    if (last < 0 || !isIdentifier(t[last]) || isKeywordAt(t, last))
        return std::nullopt;
    ColumnRef ref{last, last, QString(), identName(t[last])};
    const int dot = prevSig(t, last);
    if (dot >= 0 && t[dot].kind == Tk::Dot) {
        const int q = prevSig(t, dot);
        if (q < 0 || !isIdentifier(t[q]))
            return std::nullopt;
        ref.first = q;
        ref.qualifier = identName(t[q]);
        if (const int before = prevSig(t, q); before >= 0 && t[before].kind == Tk::Dot)
            return std::nullopt;   // a three-part name
    }
    const int before = prevSig(t, ref.first);
    if (before >= 0 && (isAdditive(t[before]) || isMultiplicative(t[before]) || isOtherArithmetic(t[before])))
        return std::nullopt;
    return ref;
}

std::optional<ColumnRef> columnRefStartingAt(const Tokens& t, int first)
{
    if (first < 0 || !isIdentifier(t[first]) || isKeywordAt(t, first))
        return std::nullopt;
    int last = first;
    const int dot = nextSig(t, first);
    if (dot >= 0 && t[dot].kind == Tk::Dot)
        last = nextSig(t, dot);
    if (last < 0 || !isIdentifier(t[last]))
        return std::nullopt;
    const int after = nextSig(t, last);
    if (after >= 0 && (t[after].kind == Tk::LParen || t[after].kind == Tk::Dot || isAdditive(t[after]) ||
                       isMultiplicative(t[after]) || isOtherArithmetic(t[after])))
        return std::nullopt;
    const auto ref = columnRefEndingAt(t, last);
    return ref && ref->first == first ? ref : std::nullopt;
}

QString declaredType(const ColumnRef& ref, const QList<TableRef>& tables, const TColumnTypeLookup& lookup)
{
    QStringList candidates;
    for (const TableRef& r : tables)
        if (ref.qualifier.isEmpty() || r.alias.compare(ref.qualifier, Qt::CaseInsensitive) == 0 ||
            (r.alias.isEmpty() && r.table.compare(ref.qualifier, Qt::CaseInsensitive) == 0))
            candidates << r.table;
    return candidates.isEmpty() ? QString() : lookup(candidates, ref.column).toUpper();
}

bool isTextType(const QString& declared)
{
    return (declared.contains(u"CHAR") || declared.contains(u"TEXT") || declared.contains(u"CLOB")) &&
           !declared.contains(u"DATE") && !declared.contains(u"TIME");
}

// The scale the server writes a MONEY or DECIMAL column's values with; nullopt for
// other types.
std::optional<int> fixedScale(const QString& declared)
{
    if (declared.startsWith(u"MONEY") || declared.startsWith(u"SMALLMONEY"))
        return 2;
    static const QRegularExpression decimal(uR"(^(?:DECIMAL|NUMERIC)\s*(?:\(\s*\d+\s*(?:,\s*(\d+)\s*)?\))?)"_qs);
    const auto m = decimal.match(declared);
    if (!m.hasMatch())
        return std::nullopt;
    return m.captured(1).isEmpty() ? 0 : m.captured(1).toInt();
}

// A number literal that is a whole operand; whole tells whether it has no fraction.
bool isLoneNumber(const Tokens& t, int i, bool* whole)
{
    if (i < 0 || t[i].kind != Tk::Number)
        return false;
    const int before = prevSig(t, i);
    const int after = nextSig(t, i);
    if (before >= 0 && (isAdditive(t[before]) || isMultiplicative(t[before]) || isOtherArithmetic(t[before])))
        return false;
    if (after >= 0 && (isAdditive(t[after]) || isMultiplicative(t[after]) || isOtherArithmetic(t[after])))
        return false;
    *whole = !t[i].text.contains(u'.') && !t[i].text.contains(u'e', Qt::CaseInsensitive);
    return true;
}

// used: set when a rewrite depended on the catalogue.
void rewriteTypedColumns(Tokens& t, const TColumnTypeLookup& lookup, bool& used)
{
    if (!lookup)
        return;
    const QList<TableRef> tables = namedTables(t);
    if (tables.isEmpty())
        return;
    // A text column compared with a number: T_NUM reads the text as the number's type.
    for (int op = 0; op < t.size(); ++op) {
        if (!isComparison(t[op]) || inSetList(t, op))
            continue;
        bool whole = false;
        std::optional<ColumnRef> ref;
        if (isLoneNumber(t, nextSig(t, op), &whole))
            ref = columnRefEndingAt(t, prevSig(t, op));
        else if (isLoneNumber(t, prevSig(t, op), &whole))
            ref = columnRefStartingAt(t, nextSig(t, op));
        if (!ref || !isTextType(declaredType(*ref, tables, lookup)))
            continue;
        used = true;
        t[ref->first].pre += u"T_NUM("_qs;
        t[ref->last].post.prepend(whole ? u", 1)"_qs : u", 0)"_qs);
    }
    // ISNULL gives its first argument's type: a number replacing a text column's NULL
    // is that number's text.
    for (int i = 0; i < t.size(); ++i) {
        if (!isWord(t[i], u"ISNULL"))
            continue;
        const int open = nextSig(t, i);
        const int close = open < 0 || t[open].kind != Tk::LParen ? -1 : matchParen(t, open);
        if (close < 0)
            continue;
        const auto args = splitArgs(t, open, close);
        if (args.size() != 2)
            continue;
        int last = args[0].second;
        while (last >= args[0].first && !isSignificant(t[last]))
            --last;
        int first = args[0].first;
        while (first <= last && !isSignificant(t[first]))
            ++first;
        const auto ref = columnRefEndingAt(t, last);
        int replacement = args[1].first;
        while (replacement <= args[1].second && !isSignificant(t[replacement]))
            ++replacement;
        bool whole = false;
        if (!ref || ref->first != first || replacement > args[1].second || nextSig(t, replacement) != close ||
            !isLoneNumber(t, replacement, &whole) || !isTextType(declaredType(*ref, tables, lookup)))
            continue;
        used = true;
        t[replacement].kind = Tk::String;
        t[replacement].text = u"'"_qs + t[replacement].text + u"'"_qs;
    }
    // A MONEY or DECIMAL column converted to text keeps its scale (T_FIXED).
    for (int i = 0; i < t.size(); ++i) {
        if (!isWord(t[i], u"CONVERT") && !isWord(t[i], u"CAST"))
            continue;
        const int open = nextSig(t, i);
        const int close = open < 0 || t[open].kind != Tk::LParen ? -1 : matchParen(t, open);
        if (close < 0)
            continue;
        std::optional<TypeSpec> type;
        int from = -1, to = -1;
        if (isWord(t[i], u"CONVERT")) {
            const auto args = splitArgs(t, open, close);
            if (args.size() != 2)
                continue;   // a style of its own writes money its own way
            type = parseType(t, args[0].first, args[0].second);
            from = args[1].first;
            to = args[1].second;
        } else {
            for (int k = close - 1; k > open; --k)
                if (t[k].depth == t[open].depth + 1 && isWord(t[k], u"AS")) {
                    type = parseType(t, k + 1, close - 1);
                    from = open + 1;
                    to = k - 1;
                    break;
                }
        }
        if (!type || typeClass(type->base) != Ty::Text)
            continue;
        while (from <= to && !isSignificant(t[from]))
            ++from;
        while (to >= from && !isSignificant(t[to]))
            --to;
        const auto ref = columnRefEndingAt(t, to);
        if (!ref || ref->first != from)
            continue;
        const auto scale = fixedScale(declaredType(*ref, tables, lookup));
        if (!scale)
            continue;
        used = true;
        t[ref->first].pre += u"T_FIXED("_qs;
        t[ref->last].post.prepend(u", %1)"_qs.arg(*scale));
    }
}

QString translate(const QString& tsql, const QString& ownDatabase, const TColumnTypeLookup& types, bool& usedTypes)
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
    rewriteTypedColumns(t, types, usedTypes);
    rewritePlus(t);
    rewriteFunctions(t);
    rewriteDateComparisons(t);

    bool any = false;
    QString out;
    for (int i = 0; i < t.size(); ++i) {
        const Token& tok = t[i];
        out += tok.pre + tok.text + tok.post;
        if (isSignificant(tok) && tok.kind != Tk::Semicolon)
            any = true;
    }
    return any ? out.trimmed() : QString();
}


// ---------------------------------------------------------------------------------------
// Which items of a SELECT list are date-time values on the server.

// The call at from (a word and its parentheses) and where it ends, or -1.
int callEnd(const Tokens& t, int from)
{
    const int open = nextSig(t, from);
    return open < 0 || t[open].kind != Tk::LParen ? -1 : matchParen(t, open);
}

// An expression from..to (significant ends) that gives a date-time: GETDATE(), DATEADD(),
// a conversion to DATETIME, each maybe with a number of days added or taken.
bool isDateTimeExpression(const Tokens& t, int from, int to)
{
    if (from < 0 || from > to || t[from].kind != Tk::Word)
        return false;
    const QString name = t[from].text.toUpper();
    const int close = callEnd(t, from);
    if (close < 0 || close > to)
        return false;
    bool dateTime = name == u"GETDATE" || name == u"GETUTCDATE" || name == u"DATEADD";
    if (name == u"CONVERT" || name == u"CAST") {
        const int open = nextSig(t, from);
        std::optional<TypeSpec> type;
        if (name == u"CONVERT") {
            const auto args = splitArgs(t, open, close);
            type = args.isEmpty() ? std::nullopt : parseType(t, args[0].first, args[0].second);
        } else {
            for (int k = close - 1; k > open && !type; --k)
                if (t[k].depth == t[open].depth + 1 && isWord(t[k], u"AS"))
                    type = parseType(t, k + 1, close - 1);
        }
        dateTime = type && (type->base == u"DATETIME" || type->base == u"SMALLDATETIME" || type->base == u"DATETIME2");
    }
    if (!dateTime)
        return false;
    if (close == to)
        return true;
    // "+ 1", "- 0.5": days added to the date-time.
    const int op = nextSig(t, close);
    const int num = op < 0 ? -1 : nextSig(t, op);
    return op >= 0 && t[op].kind == Tk::Op && (t[op].text == u"+" || t[op].text == u"-") && num == to &&
           t[num].kind == Tk::Number;
}

QList<int> selectDateTimeColumns(const Tokens& t)
{
    QList<int> out;
    int k = 0;
    while (k < t.size() && !isSignificant(t[k]))
        ++k;
    if (k >= t.size() || !isWord(t[k], u"SELECT"))
        return out;
    const int depth = t[k].depth;
    k = nextSig(t, k);
    if (k >= 0 && (isWord(t[k], u"DISTINCT") || isWord(t[k], u"ALL")))
        k = nextSig(t, k);
    if (k >= 0 && isWord(t[k], u"TOP")) {
        k = nextSig(t, k);
        if (k >= 0 && t[k].kind == Tk::LParen)
            k = matchParen(t, k);
        k = k < 0 ? -1 : nextSig(t, k);
        if (k >= 0 && isWord(t[k], u"PERCENT"))
            k = nextSig(t, k);
    }
    int item = 0;
    int first = k;
    for (int i = k; i >= 0 && i <= t.size(); ++i) {
        const bool end = i == t.size() || (t[i].depth == depth &&
                                           (isWord(t[i], u"FROM") || isWord(t[i], u"INTO") || isWord(t[i], u"UNION") ||
                                            isWord(t[i], u"WHERE") || isWord(t[i], u"ORDER") || t[i].kind == Tk::Semicolon));
        if (!end && !(t[i].kind == Tk::Comma && t[i].depth == depth))
            continue;
        int last = i - 1;
        while (last >= first && !isSignificant(t[last]))
            --last;
        int from = first;
        while (from <= last && !isSignificant(t[from]))
            ++from;
        // "ALIAS = expression", "expression AS ALIAS", "expression ALIAS"
        if (const int eq = nextSig(t, from); from <= last && eq >= 0 && eq < last && isIdentifier(t[from]) &&
                                             t[eq].kind == Tk::Op && t[eq].text == u"=")
            from = nextSig(t, eq);
        if (from < last && isIdentifier(t[last])) {
            const int before = prevSig(t, last);
            if (before >= from && isWord(t[before], u"AS"))
                last = prevSig(t, before);
            else if (before >= from && (t[before].kind == Tk::RParen || t[before].kind == Tk::Number))
                last = before;
        }
        if (isDateTimeExpression(t, from, last))
            out << item;
        ++item;
        if (end)
            break;
        first = i + 1;
    }
    return out;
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
    return toSqlite(tsql, ownDatabase, TColumnTypeLookup());
}

QString TSqlTranslator::toSqlite(const QString& tsql, const QString& ownDatabase, const TColumnTypeLookup& types)
{
    // A translation with the catalogue is kept apart from one without (which never
    // rewrites by type).
    QString key = ownDatabase.toUpper();
    key += QChar(types ? 0x1E : 0x1F);
    key += tsql;
    auto& c = cache();
    const auto found = c.constFind(key);
    if (found != c.constEnd())
        return found.value();
    bool usedTypes = false;
    bool askedTypes = false;
    const TColumnTypeLookup asking = types ? TColumnTypeLookup([&](const QStringList& tables, const QString& column) {
        askedTypes = true;
        return types(tables, column);
    })
                                           : TColumnTypeLookup();
    const QString result = translate(tsql, ownDatabase, asking, usedTypes);
    // A text whose translation read the catalogue's types is that database's own, as it
    // is now: not kept (a column's type may change, another file have the same name).
    // The connection keeps it for as long as its catalogue stays as it is.
    if (usedTypes || askedTypes)
        return result;
    if (c.size() >= kMaxCachedTexts)
        c.clear();
    c.insert(key, result);
    return result;
}

QList<int> TSqlTranslator::dateTimeColumns(const QString& tsql)
{
    return selectDateTimeColumns(tokenize(tsql));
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
