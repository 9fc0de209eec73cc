/*
 * Turns the text of a Pascal-like expression into a tree of TFrxExpr nodes and computes that
 * tree's value as a QVariant. TFrxLexer holds one token of lookahead, and the Parse functions pull
 * tokens from it, one function for each level of precedence. FrxEvaluate then walks the tree, asks
 * the caller's IFrxEvalContext about names, functions and objects, and hands operators to Binary
 * and the remaining calls to the Builtins table. Word operators and function names are put in
 * upper case while parsing, and the later lookups depend on that. Errors found while scanning,
 * parsing or evaluating are thrown as EFrxError.
 */
#include "FrxExpression.h"

#include "FrxLexer.h"
#include "FrxObjects.h"

#include <QDateTime>
#include <QHash>

#include <cmath>
#include <functional>

// ---------------------------------------------------------------------------------
// Lexer

TFrxLexer::TFrxLexer(const QString& text, qsizetype start, int line) : m_text(text), m_pos(start), m_line(line)
{
    // Loads the first token at once, so Peek() can be used straight after construction; a text of
    // blanks and comments leaves the end token there.
    Scan();
}

// Hands out the current token and scans the one behind it. An error in that next token is
// therefore thrown here: taking the 1 of "1 'abc" already fails on the unclosed text.
TFrxToken TFrxLexer::Take()
{
    TFrxToken t = m_tok;
    Scan();
    return t;
}

// Moves on to text behind a stretch that the caller has read by itself, as ParsePrimary does for
// <...>. The lookahead is replaced, and the line has to be passed in because Scan never saw the
// line breaks in between.
void TFrxLexer::Seek(qsizetype pos, int line)
{
    m_pos = pos;
    m_line = line;
    Scan();
}

// Throws with the place of the current, not yet taken token, so callers check with Peek() first
// and take the token only once it fits. At most the first 200 characters of the source are quoted.
void TFrxLexer::Fail(const QString& what) const
{
    throw EFrxError(QStringLiteral("%1 (satır %2, \"%3\" konumunda): %4")
                        .arg(what)
                        .arg(m_tok.Line)
                        .arg(m_tok.Type == TFrxToken::End ? QStringLiteral("son") : m_text.mid(m_tok.Start, m_tok.Stop - m_tok.Start))
                        .arg(m_text.left(200)));
}

// Reads one token from m_pos into m_tok and leaves m_pos just behind it. Start and Stop mark the
// token's slice of the source with its quotes, while Text holds a string's content without them;
// the parser cuts node texts out of the source with these positions.
void TFrxLexer::Scan()
{
    const qsizetype n = m_text.size();
    // Blanks and comments.
    for (;;) {
        while (m_pos < n && m_text[m_pos].isSpace()) {
            if (m_text[m_pos] == QLatin1Char('\n'))
                ++m_line;
            ++m_pos;
        }
        // Stops on the line break without passing it, so that the blank loop counts that line. The
        // `continue` is needed because more blanks or another comment may follow.
        if (m_pos + 1 < n && m_text[m_pos] == QLatin1Char('/') && m_text[m_pos + 1] == QLatin1Char('/')) {
            while (m_pos < n && m_text[m_pos] != QLatin1Char('\n'))
                ++m_pos;
            continue;
        }
        // The first '}' ends the comment, as these don't nest. One that is never closed runs to
        // the end of the text and yields the end token, not an error.
        if (m_pos < n && m_text[m_pos] == QLatin1Char('{')) {
            const qsizetype end = m_text.indexOf(QLatin1Char('}'), m_pos);
            m_line += int(m_text.mid(m_pos, (end < 0 ? n : end) - m_pos).count(QLatin1Char('\n')));
            m_pos = end < 0 ? n : end + 1;
            continue;
        }
        // The search for the end begins behind the "(*", so that the star of "(*)" can't serve as
        // the closing one as well. This has to be tested before the symbols, which would give "("
        // and "*" separately.
        if (m_pos + 1 < n && m_text[m_pos] == QLatin1Char('(') && m_text[m_pos + 1] == QLatin1Char('*')) {
            const qsizetype end = m_text.indexOf(QLatin1String("*)"), m_pos + 2);
            m_line += int(m_text.mid(m_pos, (end < 0 ? n : end) - m_pos).count(QLatin1Char('\n')));
            m_pos = end < 0 ? n : end + 2;
            continue;
        }
        break;
    }
    // Starts from a fresh token so that no Value of the previous one stays behind. The end of the
    // text sets no Type below and relies on a default TFrxToken being of type End.
    m_tok = TFrxToken();
    m_tok.Start = m_pos;
    m_tok.Line = m_line;
    if (m_pos >= n) {
        m_tok.Stop = m_pos;
        return;
    }
    const QChar c = m_text[m_pos];
    // '#' may stand inside a name but can't begin one: Line# is a single identifier, while #13
    // starts a string.
    auto identChar = [](QChar ch) { return ch.isLetterOrNumber() || ch == QLatin1Char('_') || ch == QLatin1Char('#'); };
    if (c.isLetter() || c == QLatin1Char('_')) {
        qsizetype e = m_pos;
        while (e < n && identChar(m_text[e]))
            ++e;
        m_tok.Type = TFrxToken::Ident;
        m_tok.Text = m_text.mid(m_pos, e - m_pos);
        m_pos = e;
    } else if (c.isDigit() || (c == QLatin1Char('$') && m_pos + 1 < n && isxdigit(m_text[m_pos + 1].toLatin1()))) {
        qsizetype e = m_pos;
        // Hexadecimal: $FF gets the Value 255 and keeps its '$' in Text. A '$' with no hex digit
        // behind it doesn't come here and ends up as a symbol.
        if (c == QLatin1Char('$')) {
            ++e;
            while (e < n && isxdigit(m_text[e].toLatin1()))
                ++e;
            m_tok.Value = m_text.mid(m_pos + 1, e - m_pos - 1).toLongLong(nullptr, 16);
        } else {
            while (e < n && m_text[e].isDigit())
                ++e;
            bool real = false;
            // A point belongs to the number only when a digit follows. That keeps 1..9 apart as 1,
            // two points and 9, which the ranges in sets need, while 1.5 is one number.
            if (e + 1 < n && m_text[e] == QLatin1Char('.') && m_text[e + 1].isDigit()) {
                real = true;
                ++e;
                while (e < n && m_text[e].isDigit())
                    ++e;
            }
            if (e < n && (m_text[e] == QLatin1Char('e') || m_text[e] == QLatin1Char('E'))) {
                // Looks ahead with k and moves e only when the exponent has a digit, so 2e-3 is
                // one number, but 2e is the number 2 followed by the name e.
                qsizetype k = e + 1;
                if (k < n && (m_text[k] == QLatin1Char('+') || m_text[k] == QLatin1Char('-')))
                    ++k;
                if (k < n && m_text[k].isDigit()) {
                    real = true;
                    e = k;
                    while (e < n && m_text[e].isDigit())
                        ++e;
                }
            }
            const QString s = m_text.mid(m_pos, e - m_pos);
            bool ok = false;
            const qlonglong i = s.toLongLong(&ok);
            // Whole numbers stay 64-bit integers and the rest become doubles: 5 is an integer, 5.0
            // a double. Digits too long for 64 bits, such as 9223372036854775808, also fall back
            // to a double. The type chosen here later decides between integer and real arithmetic.
            m_tok.Value = (real || !ok) ? QVariant(s.toDouble()) : QVariant(i);
        }
        m_tok.Type = TFrxToken::Number;
        m_tok.Text = m_text.mid(m_pos, e - m_pos);
        m_pos = e;
    } else if (c == QLatin1Char('\'') || c == QLatin1Char('#')) {
        // 'it''s' #13#10 'next' : one string.
        QString value;
        qsizetype e = m_pos;
        // Joins quoted pieces and character codes that touch each other, as in 'a'#13'b'; a blank
        // between two pieces ends the token.
        while (e < n && (m_text[e] == QLatin1Char('\'') || m_text[e] == QLatin1Char('#'))) {
            if (m_text[e] == QLatin1Char('#')) {
                qsizetype k = e + 1;
                while (k < n && m_text[k].isDigit())
                    ++k;
                if (k == e + 1) {
                    m_pos = e;
                    m_tok.Stop = e + 1;
                    Fail(QStringLiteral("Karakter kodu bekleniyor"));
                }
                // For #65, e is at the '#' and k behind the 5, so the slice is "65" and the
                // character 'A' is added.
                value += QChar(m_text.mid(e + 1, k - e - 1).toInt());
                e = k;
            } else {
                qsizetype k = e + 1;
                for (;;) {
                    if (k >= n) {
                        m_tok.Stop = n;
                        Fail(QStringLiteral("Kapatılmamış metin"));
                    }
                    if (m_text[k] == QLatin1Char('\'')) {
                        // Two quotes in a row stand for one in the value, so 'it''s' gives it's. A
                        // single quote leaves the loop with k still on it, and e then moves one
                        // past it.
                        if (k + 1 < n && m_text[k + 1] == QLatin1Char('\'')) {
                            value += QLatin1Char('\'');
                            k += 2;
                            continue;
                        }
                        break;
                    }
                    value += m_text[k++];
                }
                e = k + 1;
            }
        }
        m_tok.Type = TFrxToken::String;
        m_tok.Text = value;
        m_tok.Value = value;
        m_pos = e;
    } else if (c == QLatin1Char('"')) {
        // A name in double quotes has no escapes and ends at the next '"'. It is a String token
        // too: behind a '.' the parser takes it as a part of the path, in an operand's first place
        // as a text constant.
        const qsizetype end = m_text.indexOf(QLatin1Char('"'), m_pos + 1);
        if (end < 0) {
            m_tok.Stop = n;
            Fail(QStringLiteral("Kapatılmamış ad"));
        }
        m_tok.Type = TFrxToken::String;
        m_tok.Text = m_text.mid(m_pos + 1, end - m_pos - 1);
        m_tok.Value = m_tok.Text;
        m_pos = end + 1;
    } else {
        // Two points aren't in this list, so a range arrives at the parser as two '.' symbols. A
        // character the lexer doesn't know becomes a symbol of its own, and the parser complains
        // about it where it doesn't fit.
        static const char* two[] = {":=", "<=", ">=", "<>"};
        m_tok.Type = TFrxToken::Symbol;
        m_tok.Text = QString(c);
        for (const char* t : two)
            if (m_pos + 1 < n && m_text[m_pos] == QLatin1Char(t[0]) && m_text[m_pos + 1] == QLatin1Char(t[1]))
                m_tok.Text = QLatin1String(t);
        m_pos += m_tok.Text.size();
    }
    m_tok.Stop = m_pos;
}

// ---------------------------------------------------------------------------------
// Parser

namespace {

// Declared ahead because arguments, indices, parentheses and sets lead from ParsePrimary back to
// the loosest level.
PFrxExpr ParseExpr(TFrxLexer& lex);

// Makes a node whose Text is the trimmed source between the two positions. Where a construct is
// longer than its first token, the callers set Text again once they know its end.
std::shared_ptr<TFrxExpr> Node(TFrxExpr::TKind kind, const TFrxLexer& lex, qsizetype start, qsizetype stop)
{
    auto e = std::make_shared<TFrxExpr>();
    e->Kind = kind;
    e->Text = lex.Source().mid(start, stop - start).trimmed();
    return e;
}

// A '.' that is the name's next part, not the first of a range's "..".
bool NamePartFollows(const TFrxLexer& lex)
{
    // The lexer holds a single token, so the character behind the point is looked up in the
    // source: "a.b" goes on, "a..b" doesn't. A point at the very end counts as a name part, which
    // lets the caller report the missing name.
    const TFrxToken& t = lex.Peek();
    return t.Is(".") && (t.Stop >= lex.Source().size() || lex.Source()[t.Stop] != QLatin1Char('.'));
}

// The ".Field.Field" after an element or a pointer's target; returns where it stops.
qsizetype ParseFields(TFrxLexer& lex, TFrxExpr& e, qsizetype stop)
{
    // Takes identifiers only, unlike the path loop in ParsePrimary, which accepts quoted names as
    // well. With no field behind, stop comes back unchanged.
    while (NamePartFollows(lex)) {
        lex.Take();
        const TFrxToken part = lex.Take();
        if (part.Type != TFrxToken::Ident)
            lex.Fail(QStringLiteral("'.' sonrasında ad bekleniyor"));
        e.Parts << part.Text;
        stop = part.Stop;
    }
    return stop;
}

// "(a, b)" after a function's or method's name (the "(" taken); returns where it stops.
qsizetype ParseArguments(TFrxLexer& lex, TFrxExpr& e)
{
    // "()" leaves Args empty. After a comma another expression is required, so "(a, )" fails
    // inside ParseExpr because ")" is no value.
    if (!lex.Peek().Is(")")) {
        for (;;) {
            e.Args << ParseExpr(lex);
            if (!lex.Peek().Is(","))
                break;
            lex.Take();
        }
    }
    if (!lex.Peek().Is(")"))
        lex.Fail(QStringLiteral("')' bekleniyor"));
    return lex.Take().Stop;
}

// Reads one operand: a constant, a name with whatever is attached to it, a parenthesis, a
// <reference> or a [set]. While a name grows, stop follows the end of its last piece, so that Text
// can be cut from the source exactly. Tokens that can't begin an operand, the end among them,
// reach the Fail at the bottom.
PFrxExpr ParsePrimary(TFrxLexer& lex)
{
    const TFrxToken t = lex.Peek();
    switch (t.Type) {
    case TFrxToken::Number:
    case TFrxToken::String: {
        lex.Take();
        auto e = Node(TFrxExpr::Const, lex, t.Start, t.Stop);
        e->Value = t.Value;
        return e;
    }
    case TFrxToken::Ident: {
        lex.Take();
        // Only a following name makes this the special call; otherwise the word is an ordinary
        // identifier. The call is named "inherited Name", with a blank in it, so it can't match a
        // key of Builtins. A call without parentheses is accepted and has no Args.
        if (t.IsWord("inherited") && lex.Peek().Type == TFrxToken::Ident) {
            // A script method calling its base class's: inherited Name(args).
            const TFrxToken name = lex.Take();
            auto e = Node(TFrxExpr::Call, lex, t.Start, name.Stop);
            e->Parts = {t.Text, name.Text};
            e->Name = QStringLiteral("inherited %1").arg(name.Text);
            e->UpperName = e->Name.toUpper();
            if (lex.Peek().Is("(")) {
                lex.Take();
                e->Text = lex.Source().mid(t.Start, ParseArguments(lex, *e) - t.Start);
            }
            return e;
        }
        auto e = Node(TFrxExpr::Path, lex, t.Start, t.Stop);
        e->Parts << t.Text;
        qsizetype stop = t.Stop;
        if (lex.Peek().Is("(")) {
            lex.Take();
            e->Kind = TFrxExpr::Call;
            e->Name = t.Text;
            e->UpperName = t.Text.toUpper();
            // A plain function call keeps its name in Name and UpperName and has no Parts, while a
            // method call keeps the whole path in Parts.
            e->Parts.clear();
            stop = ParseArguments(lex, *e);
            if (NamePartFollows(lex)) {
                // A member of what a call gives: TKalem(Liste[i]).Adet
                e->Text = lex.Source().mid(t.Start, stop - t.Start);
                // The call becomes Args[0] of an Index node that has no indices.
                // TKalem(Liste[i]).Adet thus has one argument and the Parts {Adet}, and evaluation
                // goes from the call's value directly to the fields.
                auto member = Node(TFrxExpr::Index, lex, t.Start, stop);
                member->Args << e;
                stop = ParseFields(lex, *member, stop);
                member->Text = lex.Source().mid(t.Start, stop - t.Start);
                return member;
            }
        } else {
            // Collects the dotted path, where quoted parts are allowed: frDB."FIELD" gives the
            // Parts frDB and FIELD.
            while (NamePartFollows(lex)) {
                lex.Take();
                const TFrxToken part = lex.Take();
                if (part.Type != TFrxToken::Ident && part.Type != TFrxToken::String)
                    lex.Fail(QStringLiteral("'.' sonrasında ad bekleniyor"));
                e->Parts << part.Text;
                stop = part.Stop;
            }
            if (lex.Peek().Is("(") && e->Parts.size() > 1) {
                // An object's method: List.Add('x'). Parts keep the object's path and the method.
                lex.Take();
                e->Kind = TFrxExpr::Call;
                e->Name = e->Parts.join(QLatin1Char('.'));
                e->UpperName = e->Name.toUpper();
                e->Text = lex.Source().mid(t.Start, ParseArguments(lex, *e) - t.Start);
                return e;
            }
            if (lex.Peek().Is("^")) {
                // What a pointer leads to: P^, P^.Field
                e->Text = lex.Source().mid(t.Start, stop - t.Start);
                // For P^.Field the node has the Op "^", P as its argument and Field in Parts. The
                // Take() among the arguments of ParseFields runs before that function starts, so
                // it already looks at the token behind the "^".
                auto deref = Node(TFrxExpr::Unary, lex, t.Start, stop);
                deref->Op = QStringLiteral("^");
                deref->Args << e;
                stop = ParseFields(lex, *deref, lex.Take().Stop);
                deref->Text = lex.Source().mid(t.Start, stop - t.Start);
                return deref;
            }
            if (lex.Peek().Is("[")) {
                // An array's element: A[i], A[i, j], A[i][j], then perhaps .Field.
                e->Text = lex.Source().mid(t.Start, stop - t.Start);
                // A[i, j] and A[i][j] build the same node, with the Args A, i and j, so evaluation
                // needn't tell them apart. The fields behind the last bracket go into Parts.
                auto index = Node(TFrxExpr::Index, lex, t.Start, stop);
                index->Args << e;
                while (lex.Peek().Is("[")) {
                    lex.Take();
                    for (;;) {
                        index->Args << ParseExpr(lex);
                        if (!lex.Peek().Is(","))
                            break;
                        lex.Take();
                    }
                    if (!lex.Peek().Is("]"))
                        lex.Fail(QStringLiteral("']' bekleniyor"));
                    stop = lex.Take().Stop;
                }
                stop = ParseFields(lex, *index, stop);
                index->Text = lex.Source().mid(t.Start, stop - t.Start);
                return index;
            }
        }
        e->Text = lex.Source().mid(t.Start, stop - t.Start);
        return e;
    }
    case TFrxToken::Symbol:
        if (t.Is("(")) {
            lex.Take();
            // The shape of the tree already records the grouping, so the inner node is returned as
            // it is, without a node for the parentheses.
            PFrxExpr inner = ParseExpr(lex);
            if (!lex.Peek().Is(")"))
                lex.Fail(QStringLiteral("')' bekleniyor"));
            lex.Take();
            return inner;
        }
        if (t.Is("<")) {
            // <frDB."FIELD">, <Line#>: a reference; the text up to the closing '>' is a path.
            const QString& src = lex.Source();
            qsizetype k = t.Stop;
            QChar quote;
            int line = t.Line;
            for (; k < src.size(); ++k) {
                const QChar c = src[k];
                if (c == QLatin1Char('\n'))
                    ++line;
                // Inside quotes a '>' belongs to the name, and only the same kind of quote ends
                // the quoted stretch.
                if (!quote.isNull()) {
                    if (c == quote)
                        quote = QChar();
                } else if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
                    quote = c;
                } else if (c == QLatin1Char('>')) {
                    break;
                }
            }
            if (k >= src.size())
                lex.Fail(QStringLiteral("'>' bekleniyor"));
            // The slice gets a lexer of its own and must be one complete expression; a reference
            // holding only blanks throws the error for an empty expression.
            PFrxExpr inner = FrxParseExpression(src.mid(t.Stop, k - t.Stop));
            // Continues behind the '>' with the line counted in the loop above, which keeps the
            // line numbers of later messages right.
            lex.Seek(k + 1, line);
            return inner;
        }
        if (t.Is("[")) {
            lex.Take();
            auto e = Node(TFrxExpr::Set, lex, t.Start, t.Stop);
            if (!lex.Peek().Is("]")) {
                for (;;) {
                    PFrxExpr member = ParseExpr(lex);
                    // A point left over behind a member can only begin a range, since a name takes
                    // a single point followed by a part for itself. The range becomes a Binary
                    // node with the Op "..", which the Set case of FrxEvaluate expands and Binary
                    // doesn't know.
                    if (lex.Peek().Is(".")) {
                        // a range of members: 'a'..'z', 1..9
                        lex.Take();
                        if (!lex.Take().Is("."))
                            lex.Fail(QStringLiteral("'..' bekleniyor"));
                        auto range = std::make_shared<TFrxExpr>();
                        range->Kind = TFrxExpr::Binary;
                        range->Op = QStringLiteral("..");
                        range->Args << member << ParseExpr(lex);
                        range->Text = member->Text + QStringLiteral("..") + range->Args[1]->Text;
                        member = range;
                    }
                    e->Args << member;
                    if (!lex.Peek().Is(","))
                        break;
                    lex.Take();
                }
            }
            if (!lex.Peek().Is("]"))
                lex.Fail(QStringLiteral("']' bekleniyor"));
            lex.Take();
            return e;
        }
        break;
    case TFrxToken::End:
        break;
    }
    // Fail ends in a throw, so no return follows it.
    lex.Fail(QStringLiteral("Değer bekleniyor"));
}

// Handles the signs, "not" and "@", which bind tighter than the binary operators: -2 * 3 is (-2) *
// 3 and "not a = b" is (not a) = b. Signs and "not" call this function again, so they can be
// stacked as in "not not x"; "@" takes just a primary.
PFrxExpr ParseFactor(TFrxLexer& lex)
{
    const TFrxToken t = lex.Peek();
    if (t.Is("@")) {
        lex.Take();
        auto e = Node(TFrxExpr::Unary, lex, t.Start, t.Stop);
        e->Op = QStringLiteral("@");
        e->Args << ParsePrimary(lex);
        e->Text = QLatin1Char('@') + e->Args[0]->Text;
        return e;
    }
    if (t.IsWord("not") || t.Is("-") || t.Is("+")) {
        lex.Take();
        PFrxExpr operand = ParseFactor(lex);
        // A leading plus changes nothing and leaves no node, so +'abc' is still the text.
        if (t.Is("+"))
            return operand;
        auto e = Node(TFrxExpr::Unary, lex, t.Start, t.Stop);
        // Op is the fixed spelling that FrxEvaluate compares with, whatever the case in the
        // source; Text keeps the author's spelling.
        e->Op = t.Type == TFrxToken::Ident ? QStringLiteral("NOT") : QStringLiteral("-");
        e->Args << operand;
        e->Text = t.Text + QLatin1Char(' ') + operand->Text;
        return e;
    }
    return ParsePrimary(lex);
}

// One level of precedence: isOp picks the operators of this level and next reads an operand from
// the tighter one. The result so far becomes the left operand each time round, which groups from
// the left: 10 - 3 - 2 becomes (10 - 3) - 2, so 5 and not 9.
template <typename IsOp, typename Next>
PFrxExpr ParseBinary(TFrxLexer& lex, IsOp isOp, Next next)
{
    PFrxExpr left = next(lex);
    for (;;) {
        const TFrxToken t = lex.Peek();
        if (!isOp(t))
            return left;
        lex.Take();
        PFrxExpr right = next(lex);
        auto e = std::make_shared<TFrxExpr>();
        e->Kind = TFrxExpr::Binary;
        // Binary compares with "DIV", "AND" and the like, so word operators have to be in upper
        // case here.
        e->Op = t.Type == TFrxToken::Ident ? t.Text.toUpper() : t.Text;
        e->Args << left << right;
        e->Text = left->Text + QLatin1Char(' ') + t.Text + QLatin1Char(' ') + right->Text;
        left = e;
    }
}

// The tightest binary level. As in Pascal, "and" stands beside "*", so a = 1 and b = 2 groups as
// (a = (1 and b)) = 2; comparisons joined by "and" need parentheses.
PFrxExpr ParseTerm(TFrxLexer& lex)
{
    return ParseBinary(
        lex,
        [](const TFrxToken& t) {
            return t.Is("*") || t.Is("/") || t.IsWord("div") || t.IsWord("mod") || t.IsWord("and") || t.IsWord("shl")
                   || t.IsWord("shr");
        },
        ParseFactor);
}

// "or" and "xor" share the level of "+" and "-", so "a or b and c" reads as a or (b and c).
PFrxExpr ParseSimple(TFrxLexer& lex)
{
    return ParseBinary(
        lex, [](const TFrxToken& t) { return t.Is("+") || t.Is("-") || t.IsWord("or") || t.IsWord("xor"); }, ParseTerm);
}

// The loosest level and the entry for every nested expression. Comparisons and "in" come after all
// arithmetic: a + 1 < b * 2 compares two finished results.
PFrxExpr ParseExpr(TFrxLexer& lex)
{
    return ParseBinary(
        lex,
        [](const TFrxToken& t) {
            return t.Is("=") || t.Is("<>") || t.Is("<") || t.Is(">") || t.Is("<=") || t.Is(">=") || t.IsWord("in");
        },
        ParseSimple);
}

} // namespace

// Parses one expression at the lexer's present place and leaves the first token that can't
// continue it as the lookahead. What may follow is the caller's business, so an expression can be
// read out of a longer text.
PFrxExpr FrxParseExpressionAt(TFrxLexer& lex)
{
    return ParseExpr(lex);
}

// Parses a text that has to be one expression from beginning to end. Nothing but blanks and
// comments is an error, and so is any token left over, as the b in "a b".
PFrxExpr FrxParseExpression(const QString& text)
{
    TFrxLexer lex(text);
    if (lex.Peek().Type == TFrxToken::End)
        throw EFrxError(QStringLiteral("Boş ifade"));
    PFrxExpr e = ParseExpr(lex);
    if (lex.Peek().Type != TFrxToken::End)
        lex.Fail(QStringLiteral("İfadeden sonra beklenmeyen metin"));
    return e;
}

// ---------------------------------------------------------------------------------
// Values

bool FrxIsNumber(const QVariant& v)
{
    // Booleans don't count as numbers here; Num and Compare admit them separately. QMetaType::Char
    // is C++'s char, whereas a QChar belongs to the texts in IsString.
    switch (v.typeId()) {
    case QMetaType::Int: case QMetaType::UInt: case QMetaType::LongLong: case QMetaType::ULongLong:
    case QMetaType::Double: case QMetaType::Float: case QMetaType::Short: case QMetaType::UShort:
    case QMetaType::Long: case QMetaType::ULong: case QMetaType::Char: case QMetaType::UChar:
        return true;
    default:
        return false;
    }
}

namespace {

bool IsInt(const QVariant& v)
{
    return FrxIsNumber(v) && v.typeId() != QMetaType::Double && v.typeId() != QMetaType::Float;
}

// Covers the variant without any type, which nil and NULL evaluate to, as well as a typed one that
// holds no value, such as a database field can give.
bool IsNull(const QVariant& v)
{
    return !v.isValid() || v.isNull();
}

bool IsString(const QVariant& v)
{
    return v.typeId() == QMetaType::QString || v.typeId() == QMetaType::QByteArray || v.typeId() == QMetaType::QChar;
}

bool IsDate(const QVariant& v)
{
    return v.typeId() == QMetaType::QDate || v.typeId() == QMetaType::QDateTime || v.typeId() == QMetaType::QTime;
}

// Dates as a count of days, with the time of day as the fraction. A date alone counts from
// midnight. A time alone is put on 1899-12-30, day zero of the TDateTime count, so that only its
// fraction remains: 18:00 is 0.75.
double DateNumber(const QVariant& v)
{
    if (v.typeId() == QMetaType::QDate)
        return FrxDateTimeToNumber(QDateTime(v.toDate(), QTime(0, 0)));
    if (v.typeId() == QMetaType::QTime)
        return FrxDateTimeToNumber(QDateTime(QDate(1899, 12, 30), v.toTime()));
    return FrxDateTimeToNumber(v.toDateTime());
}

// A text that reads as a number ('12', '1.5', '1,5') in numeric arithmetic.
bool TextNumber(const QVariant& v, double& d)
{
    // Tries the text with a decimal point first and only then with its commas turned into points.
    // '1,5' becomes 1.5, but '1.234,5' becomes "1.234.5" and is refused. An empty text is no
    // number, and d may be used only when true comes back.
    QString s = v.toString().trimmed();
    if (s.isEmpty())
        return false;
    bool ok = false;
    d = s.toDouble(&ok);
    if (!ok)
        d = s.replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
    return ok;
}

// Builds the message from the type names of both operands. It never returns, which is why Num can
// end with a call to it.
[[noreturn]] void Mismatch(const QString& op, const QVariant& a, const QVariant& b)
{
    throw EFrxError(QStringLiteral("Tür uyuşmazlığı: %1 %2 %3")
                        .arg(QString::fromLatin1(a.typeName() ? a.typeName() : "null"), op,
                             QString::fromLatin1(b.typeName() ? b.typeName() : "null")));
}

// The one place where a value becomes a double: NULL counts as 0, a boolean as 0 or 1, a date as
// its number of days, and a text must read as a number. The op and other parameters serve the
// error message only.
double Num(const QVariant& v, const QString& op, const QVariant& other)
{
    if (IsNull(v))
        return 0;
    if (FrxIsNumber(v) || v.typeId() == QMetaType::Bool)
        return v.toDouble();
    if (IsDate(v))
        return DateNumber(v);
    double d = 0;
    if (IsString(v) && TextNumber(v, d))
        return d;
    Mismatch(op, v, other);
}

// Integers are passed on directly, since a detour through double would lose digits above 2^53.
// Other values go through Num and are rounded with halves away from zero, so 2.5 becomes 3 and
// -2.5 becomes -3.
qint64 Int(const QVariant& v, const QString& op, const QVariant& other)
{
    if (IsInt(v) || v.typeId() == QMetaType::Bool)
        return v.toLongLong();
    return qint64(std::llround(Num(v, op, other)));
}

// Returns an integer only when asked to and while the value is below 9e18, a little under the
// limit of 64 bits; converting a larger double to qint64 would be undefined.
QVariant NumberResult(double d, bool integral)
{
    if (integral && std::fabs(d) < 9e18)
        return QVariant(qint64(d));
    return QVariant(d);
}

// Orders two values as -1, 0 or 1, and the order of the tests matters: dates first, then numbers,
// then a number against a text that reads as one, and finally plain text, case-sensitively. NULL
// equals NULL, counts as 0 beside a number or date, and as an empty text beside a text.
int Compare(const QVariant& a, const QVariant& b)
{
    auto cmp = [](auto x, auto y) { return x < y ? -1 : (x > y ? 1 : 0); };
    if (IsNull(a) && IsNull(b))
        return 0;
    if (IsDate(a) || IsDate(b)) {
        if ((IsDate(a) || FrxIsNumber(a) || IsNull(a)) && (IsDate(b) || FrxIsNumber(b) || IsNull(b)))
            return cmp(IsNull(a) ? 0.0 : (IsDate(a) ? DateNumber(a) : a.toDouble()),
                       IsNull(b) ? 0.0 : (IsDate(b) ? DateNumber(b) : b.toDouble()));
    }
    const bool an = FrxIsNumber(a) || a.typeId() == QMetaType::Bool, bn = FrxIsNumber(b) || b.typeId() == QMetaType::Bool;
    if ((an || IsNull(a)) && (bn || IsNull(b)))
        return cmp(IsNull(a) ? 0.0 : a.toDouble(), IsNull(b) ? 0.0 : b.toDouble());
    if (an || bn) {
        // A number against a text compares as numbers: '10' is greater than 9, though as text it
        // would be smaller. A number against a text such as 'abc' has no order and throws.
        double d = 0;
        if (an && IsString(b) && TextNumber(b, d))
            return cmp(a.toDouble(), d);
        if (bn && IsString(a) && TextNumber(a, d))
            return cmp(d, b.toDouble());
        if (!IsNull(a) && !IsNull(b))
            Mismatch(QStringLiteral("compared with"), a, b);
    }
    return cmp(a.toString(), b.toString());
}

bool IsRef(const QVariant& v)
{
    return v.userType() == qMetaTypeId<TFrxRef>();
}

bool SetHas(const QVariantList& set, const QVariant& v);

// Sets as lists of their members: + union, - difference, * intersection, = <> equal,
// <= >= contained. False when `op` is none of these.
bool SetOperation(const QString& op, const QVariantList& a, const QVariantList& b, QVariant& result)
{
    // True when each member of x is also in y, so an empty x is within any set.
    auto within = [](const QVariantList& x, const QVariantList& y) {
        for (const QVariant& m : x)
            if (!SetHas(y, m))
                return false;
        return true;
    };
    QVariantList out;
    if (op == QLatin1String("+")) {
        // Keeps the order of a and appends what is new: [1, 2] + [2, 3] gives [1, 2, 3].
        out = a;
        for (const QVariant& m : b)
            if (!SetHas(out, m))
                out << m;
    } else if (op == QLatin1String("-") || op == QLatin1String("*")) {
        // One loop for both operators: "*" keeps the members that b has, "-" those it lacks. For
        // [1, 2, 3] - [2], the 2 is found in b and dropped, while 1 and 3 stay.
        for (const QVariant& m : a)
            if (SetHas(b, m) == (op == QLatin1String("*")))
                out << m;
    } else if (op == QLatin1String("=") || op == QLatin1String("<>")) {
        // Equal means that each set is within the other, so the order of the members doesn't
        // matter; "<>" turns the answer round.
        result = (within(a, b) && within(b, a)) == (op == QLatin1String("="));
        return true;
    } else if (op == QLatin1String("<=") || op == QLatin1String(">=")) {
        result = op == QLatin1String("<=") ? within(a, b) : within(b, a);
        return true;
    } else {
        return false;
    }
    result = out;
    return true;
}

// Applies a binary operator to two values already computed; stopping early for "and" and "or" is
// up to FrxEvaluate. The kinds of the operands are tested from the special to the general: sets,
// then references, then each operator's own rules. An op that is a word must come in upper case.
QVariant Binary(const QString& op, const QVariant& a, const QVariant& b)
{
    // When SetOperation doesn't know the operator, such as IN, the rules below go on with the two
    // lists.
    if (a.typeId() == QMetaType::QVariantList && b.typeId() == QMetaType::QVariantList) {
        QVariant r;
        if (SetOperation(op, a.toList(), b.toList(), r))
            return r;
    }
    if ((IsRef(a) || IsRef(b)) && (op == QLatin1String("=") || op == QLatin1String("<>"))) {
        // References are the same when they lead to the same place; nil is none.
        const bool same = IsRef(a) && IsRef(b) ? a.value<TFrxRef>() == b.value<TFrxRef>() : false;
        return same == (op == QLatin1String("="));
    }
    if (op == QLatin1String("+")) {
        if (IsString(a) || IsString(b)) {
            double x = 0, y = 0;
            const bool aNum = FrxIsNumber(a), bNum = FrxIsNumber(b);
            // A text is added as a number only beside a real number: '5' + 2 is 7, as a double.
            // 'No ' + 2 joins to 'No 2', and '5' + '2' are two texts and join to '52'.
            if ((aNum && IsString(b) && TextNumber(b, y)) || (bNum && IsString(a) && TextNumber(a, x)))
                return NumberResult(Num(a, op, b) + Num(b, op, a), IsInt(a) && IsInt(b));
            return a.toString() + b.toString();
        }
        // Adding a number to a date moves it by that many days, 0.5 being twelve hours. This has
        // to come before the plain sum, where Num would turn the date into a number and the result
        // would no longer be a date.
        if (IsDate(a) && (FrxIsNumber(b) || IsNull(b)))
            return FrxNumberToDateTime(DateNumber(a) + Num(b, op, a));
        if (IsDate(b) && FrxIsNumber(a))
            return FrxNumberToDateTime(DateNumber(b) + Num(a, op, b));
        // Two integers give an integer, with NULL counting as 0; one real operand makes the result
        // a double. "-" and "*" follow the same rule.
        if ((IsInt(a) || IsNull(a)) && (IsInt(b) || IsNull(b)))
            return QVariant(Int(a, op, b) + Int(b, op, a));
        return Num(a, op, b) + Num(b, op, a);
    }
    if (op == QLatin1String("-")) {
        // The difference of two dates is a number of days, with a fraction for the hours; a date
        // less a number is again a date.
        if (IsDate(a) && IsDate(b))
            return DateNumber(a) - DateNumber(b);
        if (IsDate(a))
            return FrxNumberToDateTime(DateNumber(a) - Num(b, op, a));
        if ((IsInt(a) || IsNull(a)) && (IsInt(b) || IsNull(b)))
            return QVariant(Int(a, op, b) - Int(b, op, a));
        return Num(a, op, b) - Num(b, op, a);
    }
    if (op == QLatin1String("*")) {
        if ((IsInt(a) || IsNull(a)) && (IsInt(b) || IsNull(b)))
            return QVariant(Int(a, op, b) * Int(b, op, a));
        return Num(a, op, b) * Num(b, op, a);
    }
    if (op == QLatin1String("/")) {
        // "/" gives a double even for two integers, so 7 / 2 is 3.5. The divisor is checked after
        // conversion, so NULL, False and '0' raise the division error too.
        const double d = Num(b, op, a);
        if (d == 0)
            throw EFrxError(QStringLiteral("Sıfıra bölme"));
        return Num(a, op, b) / d;
    }
    if (op == QLatin1String("DIV") || op == QLatin1String("MOD")) {
        // Both operands are made whole before dividing, so 7.6 div 2 is 8 div 2, that is 4. As C++
        // divides, the quotient is cut towards zero and the remainder takes the sign of the left
        // side: -7 div 2 is -3 and -7 mod 2 is -1.
        const qint64 d = Int(b, op, a);
        if (d == 0)
            throw EFrxError(QStringLiteral("Sıfıra bölme"));
        const qint64 n = Int(a, op, b);
        return QVariant(op == QLatin1String("DIV") ? n / d : n % d);
    }
    if (op == QLatin1String("AND") || op == QLatin1String("OR") || op == QLatin1String("XOR")) {
        // Two integers combine bit by bit, so 6 and 3 is 2. With any other pair both sides are
        // read as truth values and the result is a boolean.
        if (IsInt(a) && IsInt(b)) {
            const qint64 x = a.toLongLong(), y = b.toLongLong();
            return QVariant(op == QLatin1String("AND") ? (x & y) : op == QLatin1String("OR") ? (x | y) : (x ^ y));
        }
        const bool x = FrxToBool(a), y = FrxToBool(b);
        return op == QLatin1String("AND") ? (x && y) : op == QLatin1String("OR") ? (x || y) : (x != y);
    }
    if (op == QLatin1String("SHL"))
        return QVariant(Int(a, op, b) << Int(b, op, a));
    if (op == QLatin1String("SHR"))
        return QVariant(Int(a, op, b) >> Int(b, op, a));
    if (op == QLatin1String("IN")) {
        // A list is searched for the member. A set of flag names has become a bit mask, so there a
        // common bit decides: fsBold in [fsBold, fsItalic] is 1 & 3, which isn't 0.
        if (b.typeId() == QMetaType::QVariantList)
            return SetHas(b.toList(), a);
        return QVariant((Int(b, op, a) & Int(a, op, b)) != 0);  // a flag in a flag mask
    }
    // The six comparisons share one result of Compare and so agree about NULL, dates and numeric
    // texts.
    const int c = Compare(a, b);
    if (op == QLatin1String("="))
        return c == 0;
    if (op == QLatin1String("<>"))
        return c != 0;
    if (op == QLatin1String("<"))
        return c < 0;
    if (op == QLatin1String(">"))
        return c > 0;
    if (op == QLatin1String("<="))
        return c <= 0;
    if (op == QLatin1String(">="))
        return c >= 0;
    throw EFrxError(QStringLiteral("Bilinmeyen işleç %1").arg(op));
}

// Membership goes by Compare, so 1 and 1.0 are the same member. It also means that looking for a
// number among texts that don't read as numbers throws, as comparing the two would.
bool SetHas(const QVariantList& set, const QVariant& v)
{
    for (const QVariant& m : set)
        if (Compare(v, m) == 0)
            return true;
    return false;
}

QString Str(const QVariant& v, IFrxEvalContext& ctx)
{
    return FrxValueToText(v, ctx.FormatSettings());
}

// Brings a value to a point in time: a date at midnight, a time on day zero, a number as a count
// of days. Anything else is read as text. NULL and an empty text match no format and throw, which
// is why FormatDateArg sorts them out beforehand.
QDateTime ToDateTime(const QVariant& v)
{
    if (v.typeId() == QMetaType::QDate)
        return QDateTime(v.toDate(), QTime(0, 0));
    if (v.typeId() == QMetaType::QTime)
        return QDateTime(QDate(1899, 12, 30), v.toTime());
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime();
    if (FrxIsNumber(v))
        return FrxNumberToDateTime(v.toDouble());
    const QString s = v.toString().trimmed();
    // fromString needs the whole text to fit, so the forms with seconds, without them and without
    // a time each have an entry. A text with a date alone gives midnight.
    for (const char* f : {"dd.MM.yyyy HH:mm:ss", "dd.MM.yyyy HH:mm", "dd.MM.yyyy", "yyyy-MM-dd HH:mm:ss", "yyyy-MM-dd"}) {
        const QDateTime dt = QDateTime::fromString(s, QLatin1String(f));
        if (dt.isValid())
            return dt;
    }
    throw EFrxError(QStringLiteral("'%1' bir tarih değil").arg(s));
}

using TBuiltin = std::function<QVariant(const TFrxExpr&, IFrxEvalContext&)>;

// Computes an argument at the moment a built-in asks for it, and again if asked twice, so the
// built-ins fetch each one once. A missing argument throws with the function's name.
QVariant Arg(const TFrxExpr& call, int i, IFrxEvalContext& ctx)
{
    if (i >= call.Args.size())
        throw EFrxError(QStringLiteral("%1 için bağımsız değişken eksik").arg(call.Name));
    return FrxEvaluate(*call.Args[i], ctx);
}

// A date argument formatted as text. A NULL (an empty date field) prints as nothing and
// the report goes on; the layout's warnings say so once.
QVariant FormatDateArg(const TFrxExpr& call, int i, IFrxEvalContext& ctx, const QString& mask)
{
    // A text of blanks counts as an empty date like NULL; any other text that is no date still
    // throws in ToDateTime.
    const QVariant v = Arg(call, i, ctx);
    if (v.isNull() || !v.isValid() || (v.typeId() == QMetaType::QString && v.toString().trimmed().isEmpty())) {
        ctx.Note(QStringLiteral("%1 was given an empty (NULL) date; it prints empty.").arg(call.Name));
        return QString();
    }
    return FrxFormatDateTime(mask, ToDateTime(v), ctx.FormatSettings());
}

// The table is filled once, at the first use, and its keys are in upper case to match UpperName.
// An entry gets the call with its arguments unevaluated, so it decides what is computed and when.
const QHash<QString, TBuiltin>& Builtins()
{
    static const QHash<QString, TBuiltin> table = [] {
        QHash<QString, TBuiltin> t;
        // Only the chosen branch is evaluated, so IIF(x = 0, 0, 10 / x) doesn't divide when x is
        // 0.
        t[QStringLiteral("IIF")] = [](const TFrxExpr& c, IFrxEvalContext& x) {
            return FrxToBool(Arg(c, 0, x)) ? Arg(c, 1, x) : Arg(c, 2, x);
        };
        t[QStringLiteral("FORMATFLOAT")] = [](const TFrxExpr& c, IFrxEvalContext& x) -> QVariant {
            return FrxFormatFloat(Arg(c, 0, x).toString(), FrxToDouble(Arg(c, 1, x)), x.FormatSettings());
        };
        t[QStringLiteral("FORMATDATETIME")] = [](const TFrxExpr& c, IFrxEvalContext& x) -> QVariant {
            return FormatDateArg(c, 1, x, Arg(c, 0, x).toString());
        };
        t[QStringLiteral("FORMAT")] = [](const TFrxExpr& c, IFrxEvalContext& x) -> QVariant {
            // The values usually come in brackets, as in Format('%d', [5]). The brackets evaluate
            // to a list, and its first member is what the pattern gets; an empty list gives NULL.
            QVariant v = Arg(c, 1, x);
            if (v.typeId() == QMetaType::QVariantList)
                v = v.toList().value(0);
            return FrxFormatPattern(Arg(c, 0, x).toString(), v, x.FormatSettings());
        };
        t[QStringLiteral("INTTOSTR")] = [](const TFrxExpr& c, IFrxEvalContext& x) -> QVariant {
            return QString::number(Int(Arg(c, 0, x), c.Name, QVariant()));
        };
        t[QStringLiteral("FLOATTOSTR")] = [](const TFrxExpr& c, IFrxEvalContext& x) -> QVariant {
            return FrxFloatToStr(FrxToDouble(Arg(c, 0, x)), x.FormatSettings());
        };
        t[QStringLiteral("VARTOSTR")] = [](const TFrxExpr& c, IFrxEvalContext& x) -> QVariant { return Str(Arg(c, 0, x), x); };
        t[QStringLiteral("STRTOINT")] = [](const TFrxExpr& c, IFrxEvalContext& x) -> QVariant {
            bool ok = false;
            const QString s = Arg(c, 0, x).toString().trimmed();
            const qint64 n = s.toLongLong(&ok);
            if (!ok)
                throw EFrxError(QStringLiteral("'%1' geçerli bir tam sayı değil").arg(s));
            return n;
        };
        t[QStringLiteral("STRTOFLOAT")] = [](const TFrxExpr& c, IFrxEvalContext& x) -> QVariant {
            double d = 0;
            const QVariant v = Arg(c, 0, x);
            if (!TextNumber(v, d))
                throw EFrxError(QStringLiteral("'%1' geçerli bir ondalık sayı değil").arg(v.toString()));
            return d;
        };
        t[QStringLiteral("DATETOSTR")] = [](const TFrxExpr& c, IFrxEvalContext& x) -> QVariant {
            return FormatDateArg(c, 0, x, x.FormatSettings().ShortDateFormat);
        };
        t[QStringLiteral("TIMETOSTR")] = [](const TFrxExpr& c, IFrxEvalContext& x) -> QVariant {
            return FormatDateArg(c, 0, x, x.FormatSettings().LongTimeFormat);
        };
        t[QStringLiteral("DATETIMETOSTR")] = [](const TFrxExpr& c, IFrxEvalContext& x) -> QVariant {
            return FormatDateArg(c, 0, x, QStringLiteral("c"));
        };
        t[QStringLiteral("COPY")] = [](const TFrxExpr& c, IFrxEvalContext& x) -> QVariant {
            const QString s = Str(Arg(c, 0, x), x);
            // Positions count from 1, and a start below 1 is moved up to 1. Copy('Report', 2, 3)
            // becomes mid(1, 3), which is 'epo'. Without a count the rest of the text is taken,
            // and a count beyond the end is cut off by mid().
            const qint64 from = qMax<qint64>(1, Int(Arg(c, 1, x), c.Name, QVariant()));
            const qint64 count = c.Args.size() > 2 ? Int(Arg(c, 2, x), c.Name, QVariant()) : s.size();
            return count <= 0 ? QString() : s.mid(from - 1, count);
        };
        t[QStringLiteral("LENGTH")] = [](const TFrxExpr& c, IFrxEvalContext& x) -> QVariant {
            const QVariant v = Arg(c, 0, x);
            if (v.userType() == qMetaTypeId<TFrxArray>())
                return qint64(v.value<TFrxArray>().Items.size());
            return qint64(Str(v, x).size());
        };
        // An array's first and last index; a text's are 1 and its length.
        t[QStringLiteral("LOW")] = [](const TFrxExpr& c, IFrxEvalContext& x) -> QVariant {
            const QVariant v = Arg(c, 0, x);
            return v.userType() == qMetaTypeId<TFrxArray>() ? v.value<TFrxArray>().Low : qint64(1);
        };
        t[QStringLiteral("HIGH")] = [](const TFrxExpr& c, IFrxEvalContext& x) -> QVariant {
            const QVariant v = Arg(c, 0, x);
            if (v.userType() == qMetaTypeId<TFrxArray>()) {
                const TFrxArray a = v.value<TFrxArray>();
                // An array with Low 0 and five items gives 4. For an empty one the result is Low -
                // 1, so a loop from Low to High has no turns.
                return a.Low + a.Items.size() - 1;
            }
            return qint64(Str(v, x).size());
        };
        // The text looked for is the first argument. indexOf counts from 0 and gives -1 for
        // nothing found, so adding 1 yields positions from 1 and 0 for "not there": Pos('b',
        // 'abc') is 2.
        t[QStringLiteral("POS")] = [](const TFrxExpr& c, IFrxEvalContext& x) -> QVariant {
            return qint64(Str(Arg(c, 1, x), x).indexOf(Str(Arg(c, 0, x), x)) + 1);
        };
        // Turkish casing pairs i with İ and ı with I, which QString's own toUpper() doesn't do.
        // Function and constant names are looked up with the plain toUpper() instead, so that
        // "iif" still becomes "IIF".
        t[QStringLiteral("UPPERCASE")] = [](const TFrxExpr& c, IFrxEvalContext& x) -> QVariant {
            return QLocale(QLocale::Turkish).toUpper(Str(Arg(c, 0, x), x));
        };
        t[QStringLiteral("LOWERCASE")] = [](const TFrxExpr& c, IFrxEvalContext& x) -> QVariant {
            return QLocale(QLocale::Turkish).toLower(Str(Arg(c, 0, x), x));
        };
        t[QStringLiteral("TRIM")] = [](const TFrxExpr& c, IFrxEvalContext& x) -> QVariant { return Str(Arg(c, 0, x), x).trimmed(); };
        t[QStringLiteral("QUOTEDSTR")] = [](const TFrxExpr& c, IFrxEvalContext& x) -> QVariant {
            return QLatin1Char('\'') + Str(Arg(c, 0, x), x).replace(QLatin1Char('\''), QStringLiteral("''")) + QLatin1Char('\'');
        };
        // Which way a half goes depends on the floating-point rounding mode, by default to the
        // even neighbour: 2.5 gives 2 and 3.5 gives 4. Int(), used where an integer is expected,
        // would make 3 of that 2.5.
        t[QStringLiteral("ROUND")] = [](const TFrxExpr& c, IFrxEvalContext& x) -> QVariant {
            // Banker's rounding, as the layouts' Round does.
            return qint64(std::nearbyint(FrxToDouble(Arg(c, 0, x))));
        };
        t[QStringLiteral("TRUNC")] = [](const TFrxExpr& c, IFrxEvalContext& x) -> QVariant {
            return qint64(std::trunc(FrxToDouble(Arg(c, 0, x))));
        };
        // Cuts towards zero like Trunc but keeps the result a double; Frac is what this leaves
        // over and has the same sign, so -2.75 splits into -2 and -0.75.
        t[QStringLiteral("INT")] = [](const TFrxExpr& c, IFrxEvalContext& x) -> QVariant {
            return std::trunc(FrxToDouble(Arg(c, 0, x)));
        };
        t[QStringLiteral("FRAC")] = [](const TFrxExpr& c, IFrxEvalContext& x) -> QVariant {
            const double d = FrxToDouble(Arg(c, 0, x));
            return d - std::trunc(d);
        };
        t[QStringLiteral("ABS")] = [](const TFrxExpr& c, IFrxEvalContext& x) -> QVariant {
            const QVariant v = Arg(c, 0, x);
            return IsInt(v) ? QVariant(qAbs(v.toLongLong())) : QVariant(std::fabs(FrxToDouble(v)));
        };
        // Compare orders the arguments, so dates and texts work as well as numbers. The chosen
        // argument comes back with its own type, and on a tie it is the first.
        t[QStringLiteral("MIN")] = [](const TFrxExpr& c, IFrxEvalContext& x) -> QVariant {
            const QVariant a = Arg(c, 0, x), b = Arg(c, 1, x);
            return Compare(a, b) <= 0 ? a : b;
        };
        t[QStringLiteral("MAX")] = [](const TFrxExpr& c, IFrxEvalContext& x) -> QVariant {
            const QVariant a = Arg(c, 0, x), b = Arg(c, 1, x);
            return Compare(a, b) >= 0 ? a : b;
        };
        t[QStringLiteral("CHR")] = [](const TFrxExpr& c, IFrxEvalContext& x) -> QVariant {
            return QString(QChar(char16_t(Int(Arg(c, 0, x), c.Name, QVariant()))));
        };
        t[QStringLiteral("ORD")] = [](const TFrxExpr& c, IFrxEvalContext& x) -> QVariant {
            const QString s = Str(Arg(c, 0, x), x);
            return qint64(s.isEmpty() ? 0 : s[0].unicode());
        };
        t[QStringLiteral("NOW")] = [](const TFrxExpr&, IFrxEvalContext&) -> QVariant { return QDateTime::currentDateTime(); };
        t[QStringLiteral("DATE")] = [](const TFrxExpr&, IFrxEvalContext&) -> QVariant { return QDate::currentDate(); };
        t[QStringLiteral("TIME")] = [](const TFrxExpr&, IFrxEvalContext&) -> QVariant { return QTime::currentTime(); };
        // More of the script library's text routines.
        t[QStringLiteral("TRIMLEFT")] = [](const TFrxExpr& c, IFrxEvalContext& x) -> QVariant {
            const QString s = Str(Arg(c, 0, x), x);
            qsizetype i = 0;
            while (i < s.size() && s[i].isSpace())
                ++i;
            return s.mid(i);
        };
        t[QStringLiteral("TRIMRIGHT")] = [](const TFrxExpr& c, IFrxEvalContext& x) -> QVariant {
            QString s = Str(Arg(c, 0, x), x);
            while (!s.isEmpty() && s.back().isSpace())
                s.chop(1);
            return s;
        };
        t[QStringLiteral("ANSIUPPERCASE")] = t[QStringLiteral("UPPERCASE")];
        t[QStringLiteral("ANSILOWERCASE")] = t[QStringLiteral("LOWERCASE")];
        // nil evaluates to an invalid variant, so Assigned(nil) is false. The argument is only
        // looked at; a pointer isn't followed.
        t[QStringLiteral("ASSIGNED")] = [](const TFrxExpr& c, IFrxEvalContext& x) -> QVariant {
            const QVariant v = Arg(c, 0, x);
            return v.isValid() && !v.isNull();
        };
        // Both texts are put in Turkish capitals before comparing, so 'i' equals 'İ' but not 'I'.
        // Only the sign of the result carries meaning: negative, 0 or positive for before, equal
        // and after.
        t[QStringLiteral("COMPARETEXT")] = [](const TFrxExpr& c, IFrxEvalContext& x) -> QVariant {
            const QLocale tr(QLocale::Turkish);
            return qint64(tr.toUpper(Str(Arg(c, 0, x), x)).compare(tr.toUpper(Str(Arg(c, 1, x), x))));
        };
        // StringReplace(S, Old, New, Flags): Flags a set of rfReplaceAll and rfIgnoreCase.
        t[QStringLiteral("STRINGREPLACE")] = [](const TFrxExpr& c, IFrxEvalContext& x) -> QVariant {
            QString s = Str(Arg(c, 0, x), x);
            const QString from = Str(Arg(c, 1, x), x), to = Str(Arg(c, 2, x), x);
            QString flags;
            // The flags are read from the tree and never evaluated, as their names aren't in
            // FrxConstant. [rfReplaceAll, rfIgnoreCase] gives the text "RFREPLACEALL RFIGNORECASE
            // ", and a single flag without brackets is taken as well.
            if (c.Args.size() > 3)
                for (const PFrxExpr& f : c.Args[3]->Kind == TFrxExpr::Set ? c.Args[3]->Args : QList<PFrxExpr>{c.Args[3]})
                    flags += f->Parts.join(QLatin1Char('.')).toUpper() + QLatin1Char(' ');
            const Qt::CaseSensitivity cs = flags.contains(QLatin1String("RFIGNORECASE")) ? Qt::CaseInsensitive : Qt::CaseSensitive;
            // QString::replace with an empty search text would insert the new text around each
            // character.
            if (from.isEmpty())
                return s;
            if (flags.contains(QLatin1String("RFREPLACEALL")))
                return s.replace(from, to, cs);
            // Without rfReplaceAll only the first occurrence is changed.
            const qsizetype at = s.indexOf(from, 0, cs);
            return at < 0 ? s : s.replace(at, from.size(), to);
        };
        t[QStringLiteral("SQRT")] = [](const TFrxExpr& c, IFrxEvalContext& x) -> QVariant {
            const double d = FrxToDouble(Arg(c, 0, x));
            if (d < 0)
                throw EFrxError(QStringLiteral("Negatif sayının karekökü"));
            return std::sqrt(d);
        };
        t[QStringLiteral("VALIDINT")] = [](const TFrxExpr& c, IFrxEvalContext& x) -> QVariant {
            bool ok = false;
            Str(Arg(c, 0, x), x).trimmed().toLongLong(&ok);
            return ok;
        };
        // Uses the same TextNumber as StrToFloat, so a text for which this is true is one that
        // StrToFloat converts.
        t[QStringLiteral("VALIDFLOAT")] = [](const TFrxExpr& c, IFrxEvalContext& x) -> QVariant {
            double d = 0;
            return TextNumber(Arg(c, 0, x), d);
        };
        // Date routines.
        t[QStringLiteral("STRTODATE")] = [](const TFrxExpr& c, IFrxEvalContext& x) -> QVariant {
            return QVariant(ToDateTime(Arg(c, 0, x)).date());
        };
        t[QStringLiteral("STRTODATETIME")] = [](const TFrxExpr& c, IFrxEvalContext& x) -> QVariant { return ToDateTime(Arg(c, 0, x)); };
        t[QStringLiteral("ENCODEDATE")] = [](const TFrxExpr& c, IFrxEvalContext& x) -> QVariant {
            // The arguments are year, month and day, with fractions cut off. An impossible date
            // such as 31 February throws here; otherwise an invalid QDate would travel on as a
            // value.
            const QDate d(int(FrxToDouble(Arg(c, 0, x))), int(FrxToDouble(Arg(c, 1, x))), int(FrxToDouble(Arg(c, 2, x))));
            if (!d.isValid())
                throw EFrxError(QStringLiteral("%1: geçerli bir tarih değil").arg(c.Text));
            return d;
        };
        t[QStringLiteral("YEAROF")] = [](const TFrxExpr& c, IFrxEvalContext& x) -> QVariant {
            return qint64(ToDateTime(Arg(c, 0, x)).date().year());
        };
        t[QStringLiteral("MONTHOF")] = [](const TFrxExpr& c, IFrxEvalContext& x) -> QVariant {
            return qint64(ToDateTime(Arg(c, 0, x)).date().month());
        };
        t[QStringLiteral("DAYOF")] = [](const TFrxExpr& c, IFrxEvalContext& x) -> QVariant {
            return qint64(ToDateTime(Arg(c, 0, x)).date().day());
        };
        // Sunday 1 to Saturday 7, as the script library counts.
        t[QStringLiteral("DAYOFWEEK")] = [](const TFrxExpr& c, IFrxEvalContext& x) -> QVariant {
            // Qt counts Monday as 1 and Sunday as 7. Sunday becomes 7 % 7 + 1 = 1 and Saturday 6 %
            // 7 + 1 = 7.
            return qint64(ToDateTime(Arg(c, 0, x)).date().dayOfWeek() % 7 + 1);
        };
        t[QStringLiteral("INCMONTH")] = [](const TFrxExpr& c, IFrxEvalContext& x) -> QVariant {
            const QDateTime d = ToDateTime(Arg(c, 0, x));
            const int n = c.Args.size() > 1 ? int(FrxToDouble(Arg(c, 1, x))) : 1;
            // addMonths moves to the last day when the target month is shorter, so 31 January plus
            // one month is the end of February. The time of day is kept, and a negative count goes
            // back.
            return QDateTime(d.date().addMonths(n), d.time());
        };
        t[QStringLiteral("INCDAY")] = [](const TFrxExpr& c, IFrxEvalContext& x) -> QVariant {
            const QDateTime d = ToDateTime(Arg(c, 0, x));
            const int n = c.Args.size() > 1 ? int(FrxToDouble(Arg(c, 1, x))) : 1;
            return QDateTime(d.date().addDays(n), d.time());
        };
        t[QStringLiteral("DAYSINMONTH")] = [](const TFrxExpr& c, IFrxEvalContext& x) -> QVariant {
            // The first of the month is there just to form a date; a month outside 1 to 12 makes
            // it invalid, and daysInMonth() then gives 0.
            return qint64(QDate(int(FrxToDouble(Arg(c, 0, x))), int(FrxToDouble(Arg(c, 1, x))), 1).daysInMonth());
        };
        t[QStringLiteral("ISLEAPYEAR")] = [](const TFrxExpr& c, IFrxEvalContext& x) -> QVariant {
            return QDate::isLeapYear(int(FrxToDouble(Arg(c, 0, x))));
        };
        return t;
    }();
    return table;
}

} // namespace

// NULL and blank text are false and a number is true unless it is 0. A text may be True or False
// in any case or read as a number, so '0' is false and '2' true; any other text throws and isn't
// guessed at.
bool FrxToBool(const QVariant& v)
{
    if (IsNull(v))
        return false;
    if (v.typeId() == QMetaType::Bool)
        return v.toBool();
    if (FrxIsNumber(v))
        return v.toDouble() != 0;
    const QString s = v.toString().trimmed();
    if (s.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0)
        return true;
    if (s.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0 || s.isEmpty())
        return false;
    double d = 0;
    if (TextNumber(v, d))
        return d != 0;
    throw EFrxError(QStringLiteral("'%1' geçerli bir mantıksal değer değil").arg(s));
}

// Converts by the rules of Num; "number" merely takes the operator's place in the mismatch
// message.
double FrxToDouble(const QVariant& v)
{
    return Num(v, QStringLiteral("number"), QVariant());
}

// Looks a name up whatever its case. The return value tells whether the name is known, which value
// can't: NULL and NIL are found and still give an invalid variant. When the name is unknown, value
// isn't touched.
bool FrxConstant(const QString& name, QVariant& value)
{
    static const QHash<QString, QVariant> constants = [] {
        QHash<QString, QVariant> c;
        c[QStringLiteral("TRUE")] = true;
        c[QStringLiteral("FALSE")] = false;
        c[QStringLiteral("NULL")] = QVariant();
        c[QStringLiteral("NIL")] = QVariant();
        // The style and frame flags are separate bits, so a set of them can be merged into one
        // mask: fsBold and fsItalic together are 3.
        c[QStringLiteral("FSBOLD")] = qint64(1);
        c[QStringLiteral("FSITALIC")] = qint64(2);
        c[QStringLiteral("FSUNDERLINE")] = qint64(4);
        c[QStringLiteral("FSSTRIKEOUT")] = qint64(8);
        c[QStringLiteral("FTLEFT")] = qint64(1);
        c[QStringLiteral("FTRIGHT")] = qint64(2);
        c[QStringLiteral("FTTOP")] = qint64(4);
        c[QStringLiteral("FTBOTTOM")] = qint64(8);
        // The alignment and orientation names that follow stand for themselves in their usual
        // spelling: any casing of haleft gives the text "haLeft".
        c[QStringLiteral("CLNONE")] = qint64(FrxColorNone);
        // Enumerations that properties hold as their names.
        for (const char* n : {"haLeft", "haRight", "haCenter", "haBlock", "vaTop", "vaCenter", "vaBottom", "poPortrait", "poLandscape"})
            c[QString::fromLatin1(n).toUpper()] = QString::fromLatin1(n);
        // The numbers come from the colour converters, so a colour's value isn't written down a
        // second time here.
        for (const char* n : {"clBlack", "clMaroon", "clGreen", "clOlive", "clNavy", "clPurple", "clTeal", "clGray", "clSilver",
                              "clRed", "clLime", "clYellow", "clBlue", "clFuchsia", "clAqua", "clWhite"})
            c[QString::fromLatin1(n).toUpper()] = FrxColorToValue(FrxColorFromValue(QLatin1String(n))).toLongLong();
        return c;
    }();
    const auto it = constants.constFind(name.toUpper());
    if (it == constants.constEnd())
        return false;
    value = *it;
    return true;
}

// Takes one step into an array or a text; more dimensions are reached by calling it once for each
// index. A fractional index is cut, so 2.9 means 2.
QVariant FrxElement(const QVariant& container, const QVariant& index)
{
    const qint64 i = qint64(FrxToDouble(index));
    if (container.userType() == qMetaTypeId<TFrxArray>()) {
        const TFrxArray a = container.value<TFrxArray>();
        // Indices count from the array's own Low: with Low 1 and three items 1 to 3 are valid, and
        // index 2 reads Items[1].
        if (i < a.Low || i - a.Low >= a.Items.size())
            throw EFrxError(QStringLiteral("Dizi sırası %1 sınırların dışında (%2..%3)").arg(i).arg(a.Low).arg(a.Low + a.Items.size() - 1));
        return a.Items[qsizetype(i - a.Low)];
    }
    const QString text = container.toString();
    // Whatever isn't an array is indexed as text, with characters counted from 1: 'abc'[2] is 'b',
    // and 0 is out of range.
    if (i < 1 || i > text.size())
        throw EFrxError(QStringLiteral("Karakter sırası %1 sınırların dışında (1..%2)").arg(i).arg(text.size()));
    return QString(text[qsizetype(i - 1)]);
}

bool FrxField(const QVariant& record, const QString& field, QVariant& value)
{
    if (record.typeId() != QMetaType::QVariantMap)
        return false;
    // A copy of the map is taken before value is written, because FrxEvaluate passes the same
    // variable as record and as value. The field name is looked up in upper case, so a record's
    // keys must be stored that way.
    const QVariantMap map = record.toMap();
    const auto it = map.constFind(field.toUpper());
    if (it == map.constEnd())
        return false;
    value = *it;
    return true;
}

// Offers the operators to callers outside with the same rules that expressions follow; words must
// be given as the parser writes them, "DIV" and not "div".
QVariant FrxBinary(const QString& op, const QVariant& a, const QVariant& b)
{
    return Binary(op, a, b);
}

// Computes a node by computing the children it needs. Names and calls are put to the context, and
// errors from below pass through unchanged.
QVariant FrxEvaluate(const TFrxExpr& e, IFrxEvalContext& ctx)
{
    switch (e.Kind) {
    case TFrxExpr::Const:
        return e.Value;
    case TFrxExpr::Path: {
        QVariant v;
        // The order of the lookups decides what a name means: the constants first, so a field
        // called True can't hide the constant, then the context's path, its functions, the
        // built-ins, and finally its Undefined().
        if (e.Parts.size() == 1 && FrxConstant(e.Parts[0], v))
            return v;
        if (ctx.ResolvePath(e.Parts, v))
            return v;
        if (e.Parts.size() == 1) {
            // A function called without parentheses (Date, GetRecordId).
            TFrxExpr call;
            // The call made up here has no arguments, so a built-in that needs one throws from
            // Arg, while Date or Now simply work.
            call.Kind = TFrxExpr::Call;
            call.Name = e.Parts[0];
            call.UpperName = call.Name.toUpper();
            call.Text = e.Text;
            if (ctx.CallFunction(call, ctx, v))
                return v;
            if (auto it = Builtins().constFind(call.UpperName); it != Builtins().constEnd())
                return (*it)(call, ctx);
            // Gives the context a last chance to supply a value for a single unknown name; names
            // of several parts go on to the error.
            if (ctx.Undefined(e.Parts[0], v))
                return v;
        }
        throw EFrxError(QStringLiteral("Tanımsız değişken veya alan: %1").arg(e.Text));
    }
    case TFrxExpr::Unary: {
        if (e.Op == QLatin1String("@")) {
            QVariant pointer;
            // The operand goes to the context as a tree and isn't evaluated, since an address
            // needs the place and not the value in it.
            if (!ctx.AddressOf(*e.Args[0], pointer))
                throw EFrxError(QStringLiteral("%1: yalnızca betiğin değişkenlerinin adresi alınabilir").arg(e.Text));
            return pointer;
        }
        if (e.Op == QLatin1String("^")) {
            const QVariant pointer = FrxEvaluate(*e.Args[0], ctx);
            QVariant v;
            // nil is caught before Dereference so that it gets a message of its own, apart from
            // the one for a value that is no pointer.
            if (!pointer.isValid())
                throw EFrxError(QStringLiteral("%1: nil bir işaretçinin gösterdiği okunamaz").arg(e.Text));
            if (!ctx.Dereference(pointer, v))
                throw EFrxError(QStringLiteral("%1: %2 bir işaretçi değil").arg(e.Text, e.Args[0]->Text));
            // Each turn replaces v by the field found in it, so P^.A.B goes from the record to A
            // and from there to B.
            for (const QString& field : e.Parts)
                if (!FrxField(v, field, v))
                    throw EFrxError(QStringLiteral("%1 içinde %2 alanı yok").arg(e.Text, field));
            return v;
        }
        const QVariant v = FrxEvaluate(*e.Args[0], ctx);
        // On an integer "not" flips the bits, so not 0 is -1; on other values it negates the truth
        // value.
        if (e.Op == QLatin1String("NOT"))
            return IsInt(v) ? QVariant(~v.toLongLong()) : QVariant(!FrxToBool(v));
        if (IsInt(v))
            return QVariant(-v.toLongLong());
        // A negated integer stays an integer above; the rest goes through Num, so -'5' is -5 as a
        // double and a text that is no number throws.
        return -Num(v, e.Op, QVariant());
    }
    case TFrxExpr::Binary: {
        const QVariant a = FrxEvaluate(*e.Args[0], ctx);
        // and/or on booleans stop early, so that "(x <> 0) and (y / x > 1)" is safe.
        if (a.typeId() == QMetaType::Bool) {
            if (e.Op == QLatin1String("AND") && !a.toBool())
                return false;
            if (e.Op == QLatin1String("OR") && a.toBool())
                return true;
        }
        // Both sides are computed when the left one isn't a boolean: an integer may need the
        // bitwise form, which depends on the right side too.
        return Binary(e.Op, a, FrxEvaluate(*e.Args[1], ctx));
    }
    case TFrxExpr::Call: {
        QVariant v;
        // The context is asked before the table, so a function it provides takes precedence over a
        // built-in of the same name.
        if (ctx.CallFunction(e, ctx, v))
            return v;
        if (auto it = Builtins().constFind(e.UpperName); it != Builtins().constEnd())
            return (*it)(e, ctx);
        throw EFrxError(QStringLiteral("Bilinmeyen işlev: %1").arg(e.Name));
    }
    case TFrxExpr::Index: {
        QVariant v;
        QVariantList indices;
        // Args[0] is the container and the indices start at 1. For a member of a call's result
        // there are none, and the list stays empty.
        for (qsizetype i = 1; i < e.Args.size(); ++i)
            indices << FrxEvaluate(*e.Args[i], ctx);
        // A path is first offered to the context with all its indices at once, as an indexed
        // property may not exist as a value to be fetched. Only when the context declines is the
        // container computed and entered one index at a time.
        if (e.Args[0]->Kind == TFrxExpr::Path && ctx.IndexedProperty(e.Args[0]->Parts, indices, v)) {
        } else {
            v = FrxEvaluate(*e.Args[0], ctx);
            for (const QVariant& index : indices)
                v = FrxElement(v, index);
        }
        for (qsizetype i = 0; i < e.Parts.size(); ++i) {
            const QString& field = e.Parts[i];
            // Tries the value as a record, then as an object of the context. When v is instead a
            // text naming a report object, the remaining parts are resolved in one go: with
            // "Memo1" and the fields Font and Size the path is Memo1, Font, Size, and the loop
            // ends there.
            if (FrxField(v, field, v) || ctx.ObjectMember(v, field, v))
                continue;
            // The report's object a value names (TfrxMemoView(Sender).Font.Size).
            if (v.typeId() == QMetaType::QString && ctx.ReportObject(v.toString())
                && ctx.ResolvePath(QStringList{v.toString()} + e.Parts.mid(i), v))
                return v;
            throw EFrxError(QStringLiteral("%1 içinde %2 alanı yok").arg(e.Text, field));
        }
        return v;
    }
    case TFrxExpr::Set: {
        // A set of small numbers ([fsBold, fsItalic]) is their bit mask; other members
        // make a list for "in".
        // A set of the layouts' flag names ([fsBold, fsItalic]) is their bit mask; other
        // members (a script's enumeration, numbers, characters, ranges) make a list.
        qint64 mask = 0;
        QVariantList list;
        // An empty set isn't a mask but an empty list. Both forms are built side by side, because
        // a later member can still rule the mask out: [fsBold, fsItalic] gives 3, but [fsBold, 5]
        // gives the list 1, 5.
        bool flags = !e.Args.isEmpty();
        for (const PFrxExpr& m : e.Args) {
            QVariant c;
            flags = flags && m->Kind == TFrxExpr::Path && m->Parts.size() == 1 && FrxConstant(m->Parts[0], c) && IsInt(c);
            if (m->Kind == TFrxExpr::Binary && m->Op == QLatin1String("..")) {
                const QVariant lo = FrxEvaluate(*m->Args[0], ctx), hi = FrxEvaluate(*m->Args[1], ctx);
                // Two single characters span their codes, so 'a'..'c' adds a, b and c; other
                // bounds are taken as integers. A range that runs backwards adds nothing.
                const bool chars = IsString(lo) && IsString(hi) && lo.toString().size() == 1 && hi.toString().size() == 1;
                const qint64 from = chars ? lo.toString()[0].unicode() : Int(lo, m->Op, hi);
                const qint64 to = chars ? hi.toString()[0].unicode() : Int(hi, m->Op, lo);
                // Checked before the loop fills the list. 0..65535 has exactly 65536 members and
                // passes, 0..65536 throws.
                if (to - from >= 65536)
                    throw EFrxError(QStringLiteral("%1: bir kümede en çok 65536 öğe olur").arg(m->Text));
                for (qint64 k = from; k <= to; ++k) {
                    const QVariant member = chars ? QVariant(QString(QChar(char16_t(k)))) : QVariant(k);
                    if (!SetHas(list, member))
                        list << member;
                }
                continue;
            }
            const QVariant v = FrxEvaluate(*m, ctx);
            if (flags)
                mask |= v.toLongLong();
            // Repeated members are stored once, so [1, 2, 1] is the list 1, 2.
            if (!SetHas(list, v))
                list << v;
        }
        if (flags)
            return mask;
        return list;
    }
    }
    // Each case above returns or throws, so only a Kind without a case gets here, and its value is
    // NULL.
    return QVariant();
}
